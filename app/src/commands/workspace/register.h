#pragma once
// The library commands over documents, notes, settings, presentations,
// spreadsheets, projects and their task lists.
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

}  // namespace lumra::workspace
