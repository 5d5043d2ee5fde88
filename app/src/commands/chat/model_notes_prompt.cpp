/*
 * Renders the user's notes as prompt text, with empty text standing for both failed loading and
 * nothing to say.
 */
#include "commands/chat/model_notes_prompt.h"

namespace lumra::chat {

std::string render_model_notes(const model_notes::ModelNotes& notes) {
  if (notes.context.empty() && notes.tasks.empty()) return "";
  std::string out = "\n--- USER INSTRUCTIONS ---";
  if (!notes.context.empty()) {
    // The heading has no line feed of its own; this one, or the one before "### Active Tasks",
    // ends its line.
    out += '\n';
    out += notes.context;
    out += '\n';
  }
  if (!notes.tasks.empty()) {
    out += "\n### Active Tasks\n";
    for (const model_notes::ModelTask& task : notes.tasks) {
      // A finished task reads "[DONE] Buy milk — t1", with the id last.
      out += task.done ? "[DONE]" : "[PENDING]";
      out += ' ';
      out += task.text;
      out += " \u2014 ";
      out += task.id;
      out += '\n';
    }
  }
  return out;
}

std::string load_model_notes_for_prompt(const std::filesystem::path& app_data_dir) {
  const auto notes = model_notes::load_model_notes(app_data_dir);
  if (!notes) return "";
  return render_model_notes(*notes);
}

}  // namespace lumra::chat
