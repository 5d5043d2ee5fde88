// The project tools: the project list, task lists with their due status,
// and the local date behind it.
#include <stdlib.h>
#include <time.h>

#include "commands/tools/project_tools.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Checks the date helpers first, then the tools that build on them. A moment becomes a local date
// text, a task's deadline is compared with that text, and the task list prints the resulting
// status. The project list is tested apart from this, for its order, document counts and shortened
// descriptions. The tool tests prepare projects directly in the store and compare the replies as
// text.
TEST(TaskDueStatus, ComparesTheDateTextsByteByByte) {
  const std::vector<std::tuple<const char*, const char*, const char*>> table = {
      {"2024-03-14", "2024-03-15", "OVERDUE"}, {"2024-03-15", "2024-03-15", "DUE TODAY"},
      {"2024-03-16", "2024-03-15", "upcoming"}, {"2024-03", "2024-03-15", "OVERDUE"},
      {"2024-03-15T09:00", "2024-03-15", "upcoming"}, {"next week", "2024-03-15", "upcoming"},
  };
  // Nothing is parsed as a date. "2024-03" is a prefix of today and so sorts before it, a deadline
  // with a time sorts after its own day, and "next week" is upcoming because letters sort after
  // digits.
  for (const auto& [deadline, today, status] : table) EXPECT_EQ(task_due_status(deadline, today), status) << deadline;
}

TEST(LocalDate, FollowsTheLocalZone) {
  const char* saved = getenv("TZ");
  // Copied before setenv runs, since changing the variable can invalidate the pointer that getenv
  // returned.
  const std::string before = saved ? saved : "";
  const auto late = std::chrono::system_clock::time_point(std::chrono::seconds(1710545400));  // 2024-03-15 23:30 UTC
  setenv("TZ", "UTC", 1);
  // Makes the C library read TZ again; it is repeated after each change of the variable.
  tzset();
  EXPECT_EQ(local_date(late), "2024-03-15");
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // Tokyo is nine hours ahead of UTC, so 23:30 there is already 08:30 on the next day.
  EXPECT_EQ(local_date(late), "2024-03-16");
  // An unset TZ is removed again and not set to "", which can mean a different zone. Later tests
  // in this process share the environment.
  if (saved) setenv("TZ", before.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(CountOpenTasks, EverythingNotDoneCounts) {
  // Only the boolean true counts as done. Of the six entries the first is closed; the text "true",
  // the bare string, the empty object and null are all open.
  EXPECT_EQ(count_open_tasks(json::parse(R"([{"done":true},{"done":false},{},"x",{"done":"true"},null])")), 5u);
  EXPECT_EQ(count_open_tasks(json::object()), 0u);
}

TEST_F(ToolTest, ListScopesCountsDocumentsAndCutsDescriptions) {
  EXPECT_EQ(run("list_scopes"), "No projects yet.");
  // The description is trimmed before it is cut: the two leading spaces do not use up any of the
  // 60 characters shown.
  auto one = store::scope_create(store(), "Thesis", "  " + std::string(70, 'd') + "  ", "", std::nullopt, std::nullopt, std::nullopt).value();
  doc("Chapter", "<p>x</p>", one.id);
  auto empty = store::scope_create(store(), "Empty", "   ", "", std::nullopt, std::nullopt, std::nullopt).value();
  // The list puts the latest change first, so an old date fixes this project in second place.
  sql("UPDATE scopes SET updated_at = '2000-01-01' WHERE id = '" + empty.id + "'");
  EXPECT_EQ(run("list_scopes"), "Projects (2 total):\n---\n1. 'Thesis' (id: " + one.id + ") — 1 doc — " +
                                    std::string(60, 'd') + "\n2. 'Empty' (id: " + empty.id + ") — 0 docs\n");
  // Together with the two above this makes 32 projects, of which 30 are listed.
  for (int i = 0; i < 30; ++i) store::scope_create(store(), "P", "", "", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(run("list_scopes").ends_with(" — 0 docs\n... and 2 more\n"));
}

TEST_F(ToolTest, ListProjectTasksNumbersByPositionAndMarksDueDates) {
  auto p = store::scope_create(store(), "Launch", "", "", std::nullopt, std::nullopt, std::nullopt).value();
  // Taken from the fixture's fixed time through the same helper, so "DUE TODAY" holds in whatever
  // zone the test runs.
  const std::string today = local_date(fixed_now());
  ASSERT_TRUE(store::project_tasks_set(store(), p.id, json::array({
                                                         {{"text", "Write"}, {"done", true}, {"deadline", "2000-01-01"}},
                                                         {{"text", ""}, {"priority", "high"}},
                                                         {{"text", "Ship"}, {"priority", "high"}, {"deadline", today}},
                                                         {{"text", "Plan"}, {"deadline", "2000-01-01"}},
                                                         {{"text", "Party"}, {"deadline", "2999-12-31"}, {"priority", ""}},
                                                         "loose",
                                                     })));
  context.chat_project_id = p.id;
  // Entries without a text are left out, but the numbers stay list positions, so 2 is skipped. The
  // totals still count them: 6 entries less 1 done leaves 5 open. A done task shows its deadline
  // without a status, and only a missing priority becomes medium, not an empty one.
  const std::string expected = "Tasks for project 'Launch' (6 total):\n---\n"
                               "1. [done] Write (priority: medium) — deadline 2000-01-01\n"
                               "3. [open] Ship (priority: high) — deadline " + today + " (DUE TODAY)\n"
                               "4. [open] Plan (priority: medium) — deadline 2000-01-01 (OVERDUE)\n"
                               "5. [open] Party (priority: ) — deadline 2999-12-31 (upcoming)\n"
                               "5 open / 1 done\n";
  EXPECT_EQ(run("list_project_tasks"), expected);
  EXPECT_EQ(run("list_project_tasks", json{{"scope_id", "  " + p.id + " "}}), expected);
  // Spaces only: the chat's project.
  EXPECT_EQ(run("list_project_tasks", R"({"scope_id":"   "})"), expected);
}

TEST_F(ToolTest, ListProjectTasksWithoutAList) {
  auto p = store::scope_create(store(), "Quiet", "", "", std::nullopt, std::nullopt, std::nullopt).value();
  EXPECT_EQ(run("list_project_tasks", json{{"scope_id", p.id}}), "No tasks saved for project 'Quiet'.");
  // A stored value that is not a list reads the same as no tasks at all.
  ASSERT_TRUE(store::project_tasks_set(store(), p.id, json::object()));
  EXPECT_EQ(run("list_project_tasks", json{{"scope_id", p.id}}), "No tasks saved for project 'Quiet'.");
  // An unknown project is named by its id.
  EXPECT_EQ(run("list_project_tasks", R"({"scope_id":"ghost"})"), "No tasks saved for project 'ghost'.");
}

}  // namespace
}  // namespace lumra::tools::testing
