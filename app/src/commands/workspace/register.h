#pragma once
// The library commands over documents, notes, settings, presentations,
// spreadsheets, projects and their task lists, conversations, research
// history, feedback and reward records, the tool audit and model notes,
// and the storage and health figures.
#include "lib/dispatcher.h"

namespace lumra::workspace {

// Puts every command of this module into the dispatcher's table.
void register_workspace_commands(lib::CommandTable& table);

// One family each; register_workspace_commands calls them all.
void register_document_commands(lib::CommandTable& table);
void register_note_commands(lib::CommandTable& table);
void register_settings_commands(lib::CommandTable& table);
void register_presentation_commands(lib::CommandTable& table);
void register_spreadsheet_commands(lib::CommandTable& table);
void register_project_commands(lib::CommandTable& table);
void register_conversation_commands(lib::CommandTable& table);
void register_research_commands(lib::CommandTable& table);
void register_feedback_commands(lib::CommandTable& table);
void register_tool_audit_commands(lib::CommandTable& table);
void register_model_notes_commands(lib::CommandTable& table);
void register_system_info_commands(lib::CommandTable& table);

}  // namespace lumra::workspace
