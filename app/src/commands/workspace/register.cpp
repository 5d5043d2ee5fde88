/*
 * Fills one command table by calling the register function of each family in turn; a new family
 * has to be added to this list to become part of the module.
 */
#include "commands/workspace/register.h"

namespace lumra::workspace {

void register_workspace_commands(dispatch::CommandTable& table) {
  register_document_commands(table);
  register_note_commands(table);
  register_presentation_commands(table);
  register_spreadsheet_commands(table);
  register_project_commands(table);
  register_conversation_commands(table);
  register_research_commands(table);
  register_feedback_commands(table);
  register_tool_audit_commands(table);
  register_settings_commands(table);
  register_model_notes_commands(table);
  register_system_info_commands(table);
}

}  // namespace lumra::workspace
