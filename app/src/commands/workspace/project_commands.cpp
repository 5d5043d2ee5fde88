#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "project_tasks/project_tasks.h"
#include "scopes/scopes.h"

namespace lumra::workspace {

void register_project_commands(lib::CommandTable& table) {
  (void)table.set("create_project", [](CommandContext& ctx) -> Answer {
    auto name = ctx.args.text("name");
    auto description = ctx.args.text("description");
    auto domain = ctx.args.text("domain");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
      return store::scope_create(s, name, description, domain, std::nullopt, std::nullopt, std::nullopt);
    }));
  });

  (void)table.set("update_project", [](CommandContext& ctx) -> Answer {
    store::ScopeChanges changes;
    auto id = ctx.args.text("id");
    changes.name = ctx.args.opt_text("name");
    changes.description = ctx.args.opt_text("description");
    changes.domain = ctx.args.opt_text("domain");
    changes.model_context = ctx.args.opt_text("modelContext");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::scope_update(s, id, changes); }));
  });

  (void)table.set("get_projects", [](CommandContext& ctx) -> Answer {
    return answer_list(in_store(ctx, [](store::LocalStore& s) { return store::scope_list(s); }));
  });

  // The project's task list goes with it; its items stay, without a project.
  (void)table.set("delete_project", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::scope_delete(s, id); }));
  });

  (void)table.set("save_project_tasks", [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.text("scopeId");
    auto tasks = ctx.args.json("tasks");
    return answer_null(
        in_store(ctx, [&](store::LocalStore& s) { return store::project_tasks_set(s, scope_id, tasks); }));
  });

  (void)table.set("get_project_tasks", [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.text("scopeId");
    return answer(in_store(ctx, [&](store::LocalStore& s) { return store::project_tasks_get(s, scope_id); }),
                  [](const std::optional<nlohmann::json>& tasks) {
                    // A project that never saved a list has an empty one.
                    return tasks ? dynamic_json(*tasks) : nlohmann::ordered_json::array();
                  });
  });
}

}  // namespace lumra::workspace
