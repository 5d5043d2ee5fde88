#pragma once
// The library commands over documents, notes, settings, presentations,
// spreadsheets, projects and their task lists, conversations, research
// history, feedback and reward records, the tool audit and model notes,
// and the storage and health figures.
#include "dispatch/dispatcher.h"

namespace lumra::workspace {

// Puts every command of this module into the dispatcher's table.
void register_workspace_commands(dispatch::CommandTable& table);

// One family each; register_workspace_commands calls them all.
void register_document_commands(dispatch::CommandTable& table);
void register_note_commands(dispatch::CommandTable& table);
void register_settings_commands(dispatch::CommandTable& table);
void register_presentation_commands(dispatch::CommandTable& table);
void register_spreadsheet_commands(dispatch::CommandTable& table);
void register_project_commands(dispatch::CommandTable& table);
void register_conversation_commands(dispatch::CommandTable& table);
void register_research_commands(dispatch::CommandTable& table);
void register_feedback_commands(dispatch::CommandTable& table);
void register_tool_audit_commands(dispatch::CommandTable& table);
void register_model_notes_commands(dispatch::CommandTable& table);
void register_system_info_commands(dispatch::CommandTable& table);

}  // namespace lumra::workspace
