#pragma once
// The user's standing instructions for the model and a small task list,
// kept as pretty-printed JSON in `model_notes.json` of the application data
// directory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::model_notes {

struct ModelTask {
  std::string id;
  std::string text;
  bool done = false;
  std::string created_at;
};

struct ModelNotes {
  std::string context;
  std::vector<ModelTask> tasks;
};

inline constexpr const char* MODEL_NOTES_FILE = "model_notes.json";

std::filesystem::path model_notes_path(const std::filesystem::path& app_data_dir);

// Every member required, each of the right JSON type; a member given twice
// is refused; other members are ignored.
Result<ModelNotes> parse_model_notes(std::string_view text);
// One task from an already parsed JSON value (the interface's list).
std::optional<ModelTask> model_task_from_json(const nlohmann::json& value);

// The notes a save request describes: each element of `tasks` that is a
// complete task is kept, in order; the others are dropped silently.
ModelNotes model_notes_from_request(std::string context, const nlohmann::json& tasks);

// The file form: two-space indentation, members in record order, no line
// feed after the closing brace.
std::string format_model_notes(const ModelNotes& notes);
// The interface's form: a JSON object with sorted keys.
nlohmann::json model_notes_to_json(const ModelNotes& notes);

// The notes in `app_data_dir`: empty notes when the file is missing or does
// not parse; an error "Failed to read model notes: {}" when it cannot be
// read as UTF-8 text.
Result<ModelNotes> load_model_notes(const std::filesystem::path& app_data_dir);

// Replaces the whole file; the folder is not created. Saves run one at a
// time, the last one winning. On failure the old file stays as it was and
// the error is "Failed to save model notes: {}".
Status save_model_notes(const std::filesystem::path& app_data_dir, const ModelNotes& notes);

}  // namespace lumra::model_notes
