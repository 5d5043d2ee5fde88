/*
 * Registers the commands for projects and for the task list that belongs to each. A project is
 * kept by the store as a scope, so these handlers translate project arguments into the scope
 * functions, and the id of a project is what the task commands take as scopeId. Task lists travel
 * as one JSON value that is saved and read whole, not task by task.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "project_tasks/project_tasks.h"
#include "scopes/scopes.h"

namespace lumra::workspace {

void register_project_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"create_project", Task, {{"name", Text}, {"description", Text}, {"domain", Text}}},
                  [](CommandContext& ctx) -> Answer {
                    auto name = ctx.args.text("name");
                    auto description = ctx.args.text("description");
                    auto domain = ctx.args.text("domain");
                    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
                      // The last three values have no argument in this command, so a project made
                      // here always starts without them.
                      return store::scope_create(s, name, description, domain, std::nullopt, std::nullopt,
                                                 std::nullopt);
                    }));
                  });

  (void)table.add(
      {"update_project",
       Task,
       {{"id", Text}, {"name", OptText}, {"description", OptText}, {"domain", OptText}, {"modelContext", OptText}}},
      [](CommandContext& ctx) -> Answer {
        // Each optional argument fills its own field, and one left out leaves that field empty.
        // The id stays outside the struct because it selects the project and is not itself a
        // change.
        store::ScopeChanges changes;
        auto id = ctx.args.text("id");
        changes.name = ctx.args.opt_text("name");
        changes.description = ctx.args.opt_text("description");
        changes.domain = ctx.args.opt_text("domain");
        changes.model_context = ctx.args.opt_text("modelContext");
        return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::scope_update(s, id, changes); }));
      });

  (void)table.add({"get_projects", Task, {}}, [](CommandContext& ctx) -> Answer {
    // There is no limit argument, unlike the note list, so the answer holds whatever the store
    // returns.
    return answer_list(in_store(ctx, [](store::LocalStore& s) { return store::scope_list(s); }));
  });

  // The project's task list goes with it; its items stay, without a project.
  (void)table.add({"delete_project", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::scope_delete(s, id); }));
  });

  (void)table.add(
      {"save_project_tasks", Task, {{"scopeId", Text}, {"tasks", Json}}}, [](CommandContext& ctx) -> Answer {
        auto scope_id = ctx.args.text("scopeId");
        auto tasks = ctx.args.json("tasks");
        // The new list is passed as one value, so a caller that changes one task has to send the
        // others along with it.
        return answer_null(
            in_store(ctx, [&](store::LocalStore& s) { return store::project_tasks_set(s, scope_id, tasks); }));
      });

  (void)table.add({"get_project_tasks", Task, {{"scopeId", Text}}}, [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.text("scopeId");
    // Three outcomes are kept apart: a store error is reported, a saved list is returned with the
    // keys of its objects sorted, and a missing list becomes an empty array, so the caller gets an
    // array to loop over rather than null.
    return answer(in_store(ctx, [&](store::LocalStore& s) { return store::project_tasks_get(s, scope_id); }),
                  [](const std::optional<nlohmann::json>& tasks) {
                    // A project that never saved a list has an empty one.
                    return tasks ? dynamic_json(*tasks) : nlohmann::ordered_json::array();
                  });
  });
}

}  // namespace lumra::workspace
