/*
 * Turns the notes between their record, file and interface forms, and loads and saves the file.
 * Loading passes the bytes through a UTF-8 check, a bounded parse, a scan for repeated members and
 * a type check of each member. Text that fails after the UTF-8 check gives empty notes, while
 * bytes that cannot be read or are not UTF-8 give an error. A file is accepted whole or not at
 * all, whereas a save request loses only its incomplete tasks. Saves in this process share one
 * lock; loads take none and rely on each write being whole.
 */
#include "model_notes/model_notes.h"

#include "common/bounded_json.h"
#include "common/text.h"
#include "platform/write_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>

namespace lumra::model_notes {

namespace {

using json = nlohmann::json;

// Finds a record member given twice: nlohmann keeps only the last one,
// which would let a damaged file pass for a valid one. Members the records
// do not have are ignored, duplicated or not.
bool has_duplicate_members(std::string_view text) {
  // The place of an open object or array in the notes, which decides the member names that count
  // there. Under Other no name does.
  enum class Role { Other, Notes, TaskList, Task };
  struct Level {
    Role role;
    // A value's start event does not name its member, so the key seen just before is kept to
    // recognise the "tasks" array.
    std::string last_key;
    std::set<std::string> keys;
  };
  std::vector<Level> stack;
  bool duplicate = false;
  auto child_role = [&](bool object) {
    // Called before the new level is pushed, so the top of the stack is still the parent; an empty
    // stack means the root.
    if (stack.empty()) return object ? Role::Notes : Role::Other;
    const Level& parent = stack.back();
    if (!object && parent.role == Role::Notes && parent.last_key == "tasks") return Role::TaskList;
    // Only objects directly in the task list are tasks. In "tasks": [[{...}]] the inner array is
    // Other, and so is the object in it.
    if (object && parent.role == Role::TaskList) return Role::Task;
    return Role::Other;
  };
  json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        stack.push_back({child_role(true), "", {}});
        break;
      case json::parse_event_t::array_start:
        stack.push_back({child_role(false), "", {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case json::parse_event_t::key: {
        if (stack.empty()) break;
        Level& level = stack.back();
        level.last_key = parsed.get<std::string>();
        const bool known =
            (level.role == Role::Notes && (level.last_key == "context" || level.last_key == "tasks")) ||
            (level.role == Role::Task && (level.last_key == "id" || level.last_key == "text" ||
                                          level.last_key == "done" || level.last_key == "created_at"));
        // insert reports false for a name already in this level's set. Each object has its own
        // set, so two tasks may both have an "id".
        if (known && !level.keys.insert(level.last_key).second) duplicate = true;
        break;
      }
      default:
        break;
    }
    // False would make the parser discard the element; this callback only watches.
    return true;
  };
  // With exceptions off, malformed text gives a discarded value instead of a throw. The result is
  // not needed, only the flag set by the callback.
  const json ignored = json::parse(text, check, false);
  (void)ignored;
  return duplicate;
}

// Copies a member only when its JSON type fits `T`, with no conversion: the number 5 is not taken
// as text. On false, `into` keeps its value.
template <class T>
bool read_member(const json& object, const char* key, T& into) {
  auto it = object.find(key);
  if (it == object.end()) return false;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
  } else {
    if (!it->is_string()) return false;
  }
  into = it->get<T>();
  return true;
}

using platform::os_error;

}  // namespace

std::filesystem::path model_notes_path(const std::filesystem::path& app_data_dir) {
  return app_data_dir / MODEL_NOTES_FILE;
}

std::optional<ModelTask> model_task_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  ModelTask task;
  if (!read_member(value, "id", task.id) || !read_member(value, "text", task.text) ||
      !read_member(value, "done", task.done) || !read_member(value, "created_at", task.created_at))
    return std::nullopt;
  return task;
}

Result<ModelNotes> parse_model_notes(std::string_view text) {
  auto parsed = common::parse_bounded(text);
  if (!parsed) return fail("model notes are not valid JSON");
  const json& value = parsed.value;
  if (!value.is_object()) return fail("model notes are not a JSON object");
  // Works on the raw text, because `value` has already lost the earlier of two equal members. It
  // comes after the bounded parse, so text nested too deeply is refused first.
  if (has_duplicate_members(text)) return fail("model notes have a member given twice");
  ModelNotes notes;
  if (!read_member(value, "context", notes.context)) return fail("model notes lack a text context");
  auto tasks = value.find("tasks");
  if (tasks == value.end() || !tasks->is_array()) return fail("model notes lack a task list");
  for (const json& element : *tasks) {
    auto task = model_task_from_json(element);
    // One bad task refuses the whole file, so a caller never gets a shortened list that looks
    // complete.
    if (!task) return fail("model notes hold a task that is not complete");
    notes.tasks.push_back(std::move(*task));
  }
  return notes;
}

ModelNotes model_notes_from_request(std::string context, const json& tasks) {
  ModelNotes notes{std::move(context), {}};
  // Anything but an array counts as no tasks; the context is still kept.
  if (!tasks.is_array()) return notes;
  for (const json& element : tasks)
    if (auto task = model_task_from_json(element)) notes.tasks.push_back(std::move(*task));
  return notes;
}

std::string format_model_notes(const ModelNotes& notes) {
  // ordered_json keeps insertion order, so the assignments below fix the order of members in the
  // file.
  nlohmann::ordered_json out;
  out["context"] = notes.context;
  // Created even without tasks: the file then holds [], and parse_model_notes refuses notes that
  // lack the list.
  out["tasks"] = nlohmann::ordered_json::array();
  for (const ModelTask& task : notes.tasks) {
    nlohmann::ordered_json t;
    t["id"] = task.id;
    t["text"] = task.text;
    t["done"] = task.done;
    t["created_at"] = task.created_at;
    out["tasks"].push_back(std::move(t));
  }
  return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

json model_notes_to_json(const ModelNotes& notes) {
  // Plain nlohmann::json sorts its keys, so the order of assignment does not show here.
  json out = json::object();
  out["context"] = notes.context;
  out["tasks"] = json::array();
  for (const ModelTask& task : notes.tasks) {
    out["tasks"].push_back(
        {{"id", task.id}, {"text", task.text}, {"done", task.done}, {"created_at", task.created_at}});
  }
  return out;
}

Result<ModelNotes> load_model_notes(const std::filesystem::path& app_data_dir) {
  const std::filesystem::path path = model_notes_path(app_data_dir);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || ec) return ModelNotes{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Failed to read model notes: " + os_error(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("Failed to read model notes: " + os_error(errno));
  // Checked before parsing, so that a wrong encoding is reported as an error and not turned into
  // empty notes like other damage.
  if (!text::is_valid_utf8(text)) return fail("Failed to read model notes: stream did not contain valid UTF-8");
  auto notes = parse_model_notes(text);
  if (!notes) return ModelNotes{};
  return notes;
}

Status save_model_notes(const std::filesystem::path& app_data_dir, const ModelNotes& notes) {
  const std::filesystem::path path = model_notes_path(app_data_dir);
  // Formatted before the lock is taken, so other saves wait only for the write.
  const std::string text = format_model_notes(notes);
  // One save at a time, so the file ends as the last save to take the
  // lock wrote it; each write is whole, so readers and a crash see the old
  // or the new notes, never a mix.
  static std::mutex saving;
  // One mutex for all folders, held until return, so the write is finished before the next save
  // starts.
  std::lock_guard guard(saving);
  auto written = platform::write_file_whole(path, text);
  if (!written) return fail("Failed to save model notes: " + written.error());
  return {};
}

}  // namespace lumra::model_notes
