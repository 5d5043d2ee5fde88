// The project tools: the list of projects and a project's task list.
#include "commands/tools/project_tools.h"

#include <ctime>

#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "common/text.h"
#include "project_tasks/project_tasks.h"
#include "scopes/scopes.h"

namespace lumra::tools {
namespace {

constexpr std::size_t kProjectsListed = 30;
constexpr std::size_t kDescriptionChars = 60;
constexpr std::size_t kTasksListed = 100;

bool is_done(const Json& item) {
  if (!item.is_object()) return false;
  auto done = item.find("done");
  // The type is checked before the read because get<bool> throws on other types. A `done` of 1 or
  // "true" therefore counts as open.
  return done != item.end() && done->is_boolean() && done->get<bool>();
}

std::string text_or_empty(const Json& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string task_line(std::size_t position, const Json& item, const std::string& today) {
  const std::string text = text_or_empty(item, "text");
  // A priority that is missing or not a string reads as medium.
  std::string priority = "medium";
  if (auto it = item.find("priority"); it != item.end() && it->is_string()) priority = it->get<std::string>();
  const bool done = is_done(item);
  std::string line = std::to_string(position) + ". [" + (done ? "done" : "open") + "] " + text +
                     " (priority: " + priority + ")";
  if (const std::string deadline = text_or_empty(item, "deadline"); !deadline.empty()) {
    line += " — deadline " + deadline;
    // The due status is left off finished tasks, so a done item is never called overdue.
    if (!done) line += " (" + task_due_status(deadline, today) + ")";
  }
  return line + "\n";
}

}  // namespace

std::string task_due_status(std::string_view deadline, std::string_view today) {
  // Byte order equals date order only because both texts put year, month and day first to last
  // with leading zeros: "09" sorts before "10", while an unpadded "9" would sort after it.
  const int order = deadline.compare(today);
  return order < 0 ? "OVERDUE" : order == 0 ? "DUE TODAY" : "upcoming";
}

std::size_t count_open_tasks(const Json& tasks) {
  std::size_t open = 0;
  if (tasks.is_array()) {
    // Each item adds 1 when it is not done and 0 otherwise; a value that is not an array counts 0.
    for (const auto& item : tasks) open += !is_done(item);
  }
  return open;
}

std::string local_date(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so calls on different threads do not share a result
  // as they would with localtime.
  localtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  return buffer;
}

ToolOutcome tool_list_scopes(const Json&, const ToolContext& context) {
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto scopes = store::scope_list(db);
    if (!scopes) return ToolOutcome::failure("Error listing projects: " + scopes.error());
    if (scopes->empty()) return ToolOutcome::success("No projects yet.");
    std::string out = "Projects (" + std::to_string(scopes->size()) + " total):\n---\n";
    for (std::size_t i = 0; i < scopes->size() && i < kProjectsListed; ++i) {
      const auto& s = (*scopes)[i];
      out += std::to_string(i + 1) + ". '" + s.name + "' (id: " + s.id + ")";
      // A count that fails or is negative is left out and the project is still listed. The plural
      // follows the number: "1 doc", but "0 docs".
      if (auto docs = store::scope_doc_count(db, s.id); docs && *docs >= 0) {
        out += " — " + std::to_string(*docs) + " doc" + (*docs == 1 ? "" : "s");
      }
      if (std::string_view about = text::trim(s.description); !about.empty()) {
        out += " — " + std::string(text::first_chars(about, kDescriptionChars));
      }
      out += "\n";
    }
    if (scopes->size() > kProjectsListed)
      out += "... and " + std::to_string(scopes->size() - kProjectsListed) + " more\n";
    return ToolOutcome::success(out);
  });
}

ToolOutcome tool_list_project_tasks(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  // The project is the trimmed scope_id if it is not blank, otherwise the chat's own project. With
  // neither, the call fails with a text that tells the model which tool to call first.
  std::optional<std::string> id;
  if (auto given = a.text("scope_id"); given && !text::trim(*given).empty()) id = std::string(text::trim(*given));
  else if (context.chat_project_id && !context.chat_project_id->empty()) id = context.chat_project_id;
  if (!id) {
    return ToolOutcome::failure("Error: no project specified and no active project — call list_scopes first, then pass its id as "
           "scope_id.");
  }
  // Taken once, before the store is used, so that every line is judged against the same day even
  // if midnight passes meanwhile.
  const std::string today = local_date(tool_now(context));

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto scope = store::scope_get(db, *id);
    // The lookup only supplies a name for the heading; if it fails, the id stands in and the tasks
    // are still read.
    const std::string label = scope ? scope->name : *id;
    auto tasks = store::project_tasks_get(db, *id);
    if (!tasks) return ToolOutcome::failure("Error listing project tasks: " + tasks.error());
    // The order of the tests matters: the optional must hold a value before its JSON is looked at.
    // No saved list, a value that is not an array and an empty array all give the same answer.
    if (!*tasks || !(*tasks)->is_array() || (*tasks)->empty())
      return ToolOutcome::success("No tasks saved for project '" + label + "'.");
    const Json& items = **tasks;
    std::string out = "Tasks for project '" + label + "' (" + std::to_string(items.size()) + " total):\n---\n";
    for (std::size_t i = 0; i < items.size() && i < kTasksListed; ++i) {
      // An item without a usable text writes no line but keeps its number.
      const Json& item = items[i];
      if (item.is_object() && !text_or_empty(item, "text").empty()) out += task_line(i + 1, item, today);
    }
    // The totals cover the whole list, including items past the limit or without a line: 120 items
    // with 30 done end in "90 open / 30 done", though at most 100 are written. The two numbers
    // always add up to the total in the heading.
    const std::size_t open = count_open_tasks(items);
    out += std::to_string(open) + " open / " + std::to_string(items.size() - open) + " done\n";
    return ToolOutcome::success(out);
  });
}

}  // namespace lumra::tools
