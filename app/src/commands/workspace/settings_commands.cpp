/*
 * Registers general read and write commands for namespaced key-value settings, and a pair of
 * commands for the automatic update switch. The general pair goes through in_store and so fails
 * when no library is open. The switch pair goes through when_store_open, which reports that case
 * as an empty value that each handler then interprets. Both pairs use the same kv functions.
 */
#include <memory>
#include <mutex>

#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "kv/kv.h"

namespace lumra::workspace {
namespace {

// Together with the key below this names one row that both switch commands must share. The same
// row can be reached through kv_set, which takes any JSON value.
constexpr const char* kSettingsNamespace = "settings";
constexpr const char* kAutoUpdateKey = "auto_update_check";

// Unlike the other store commands, the update switch reads as on and
// writes as a no-op when no library is open, so the settings page still
// works with a broken database. Returns nothing for an empty slot.
template <class F>
auto when_store_open(CommandContext& ctx, F&& body)
    -> Result<std::optional<typename decltype(body(std::declval<store::LocalStore&>()))::value_type>> {
  using Value = typename decltype(body(std::declval<store::LocalStore&>()))::value_type;
  // Only an empty slot is tolerated; having no managed state is still an error.
  auto state = ctx.state();
  if (!state) return fail(state.error());
  // Starts as a success holding nothing. Only the lambda below overwrites it, so if the body is
  // never run the caller gets exactly this, while an error from the body itself is still passed
  // on.
  Result<std::optional<Value>> answer = std::optional<Value>();
  state::with_store(**state, [&](store::LocalStore& db) {
    auto result = body(db);
    if (!result)
      answer = fail(result.error());
    else
      answer = std::optional<Value>(std::move(*result));
  });
  return answer;
}

}  // namespace

void register_settings_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"kv_get", Task, {{"namespace", Text}, {"key", Text}}}, [](CommandContext& ctx) -> Answer {
    auto ns = ctx.args.text("namespace");
    auto key = ctx.args.text("key");
    return answer(in_store(ctx, [&](store::LocalStore& s) { return store::kv_get(s, ns, key); }),
                  [](const std::optional<nlohmann::json>& value) -> nlohmann::ordered_json {
                    // A key with no row answers null, and so does a key whose stored value is JSON
                    // null; the caller cannot tell them apart.
                    if (!value) return nullptr;
                    return dynamic_json(*value);
                  });
  });

  (void)table.add(
      {"kv_set", Task, {{"namespace", Text}, {"key", Text}, {"value", Json}}}, [](CommandContext& ctx) -> Answer {
        auto ns = ctx.args.text("namespace");
        auto key = ctx.args.text("key");
        auto value = ctx.args.json("value");
        return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::kv_set(s, ns, key, value); }));
      });

  (void)table.add({"get_auto_update", Task, {}}, [](CommandContext& ctx) -> Answer {
    auto read = when_store_open(ctx, [](store::LocalStore& s) {
      return store::kv_get(s, kSettingsNamespace, kAutoUpdateKey);
    });
    if (!read) return fail(read.error());
    // No library, no row, or anything but a boolean: the check stays on.
    const std::optional<std::optional<nlohmann::json>>& stored = *read;
    // The tests run from the outside in: was the store open, was there a row, is it a boolean.
    // Each one guards the dereference after it. A stored text "false" fails the last test and so
    // reads as true.
    if (stored && *stored && (*stored)->is_boolean()) return (*stored)->get<bool>();
    return true;
  });

  (void)table.add({"set_auto_update", Task, {{"enabled", Bool}}}, [](CommandContext& ctx) -> Answer {
    auto enabled = ctx.args.boolean("enabled");
    // when_store_open wraps the value its body yields, so the body returns a bool in place of a
    // bare status. That bool is not read afterwards.
    auto written = when_store_open(ctx, [&](store::LocalStore& s) -> Result<bool> {
      auto status = store::kv_set(s, kSettingsNamespace, kAutoUpdateKey, nlohmann::json(enabled));
      if (!status) return fail(status.error());
      return true;
    });
    if (!written) return fail(written.error());
    return nullptr;
  });
}

}  // namespace lumra::workspace
