#pragma once
// The user's model notes rendered as a section of the built-in system
// prompt.
#include <filesystem>
#include <string>

#include "model_notes/model_notes.h"

namespace lumra::chat {

// "\n--- USER INSTRUCTIONS ---", the context and the active tasks; empty
// when there is nothing to say.
std::string render_model_notes(const model_notes::ModelNotes& notes);

// The section for the notes file in `app_data_dir`; any failure (missing
// file, unreadable, damaged) gives the empty text, silently.
std::string load_model_notes_for_prompt(const std::filesystem::path& app_data_dir);

}  // namespace lumra::chat
