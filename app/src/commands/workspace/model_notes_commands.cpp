#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "model_notes/model_notes.h"

namespace lumra::workspace {

// The notes file lives in the application data folder, not in the
// library, so these answer with no library open too.
void register_model_notes_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"model_notes_get", Task, {}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    return answer(model_notes::load_model_notes((*state)->data_dir), [](const model_notes::ModelNotes& notes) {
      return dynamic_json(model_notes::model_notes_to_json(notes));
    });
  });

  // Incomplete tasks are dropped without a word; the folder is not created.
  (void)table.add({"model_notes_set", Task, {{"context", Text}, {"tasks", Jsons}}}, [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto context = ctx.args.text("context");
    auto tasks = ctx.args.jsons("tasks");
    auto notes = model_notes::model_notes_from_request(std::move(context), nlohmann::json(std::move(tasks)));
    return answer_null(model_notes::save_model_notes((*state)->data_dir, notes));
  });
}

}  // namespace lumra::workspace
