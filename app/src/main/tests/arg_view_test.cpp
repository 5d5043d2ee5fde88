/*
 * Checks how command bodies read their arguments through a view that knows the command's
 * declaration. Payloads are written as JSON text, paired with the declaration from the
 * application's catalogue and read back by kind. The later tests cover the two ways a read fails,
 * a read the declaration does not allow and a value of the wrong type, and show that the
 * dispatcher turns such a throw into an error answer.
 */
#include "dispatch/arg_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "dispatch/dispatcher.h"
#include "main/command_families.h"

namespace lumra::dispatch {
namespace {

using nlohmann::json;

// The view a body of the application's command `name` gets.
ArgView args_of(std::string_view name, const Payload& payload) {
  // An unknown name gives a null declaration here; the view is still built, and the failure comes
  // with the first read.
  return ArgView(Args(name, payload), main::find_command_info(name));
}

TEST(ArgView, ReadsEachDeclaredKindAsItsValue) {
  // chat_send: text, text?, bool? and u32?; find_files: texts?; read_file:
  // u64?; kv_set: json; model_notes_set: jsons; diag_log: record.
  const Payload chat = Payload::json(json::parse(R"({"message":"hi","tabId":null,"deepThink":true,"maxTokens":9})"));
  ArgView chat_args = args_of("chat_send", chat);
  EXPECT_EQ(chat_args.text("message"), "hi");
  // A null and a missing key read the same: `tabId` is sent as null, `scopeId` is not sent at all,
  // and both give nullopt.
  EXPECT_EQ(chat_args.opt_text("tabId"), std::nullopt);
  EXPECT_EQ(chat_args.opt_text("scopeId"), std::nullopt);
  EXPECT_EQ(chat_args.opt_bool("deepThink"), std::optional<bool>(true));
  EXPECT_EQ(chat_args.opt_u32("maxTokens"), std::optional<uint32_t>(9));

  const Payload files = Payload::json(json::parse(R"({"directory":"/d","extensions":["md","txt"]})"));
  EXPECT_EQ(args_of("find_files", files).opt_texts("extensions"), (std::vector<std::string>{"md", "txt"}));
  // 4294967296 is one more than the largest 32-bit value, so a reader that narrowed it would give
  // 0 instead.
  const Payload read = Payload::json(json::parse(R"({"path":"p","maxBytes":4294967296})"));
  EXPECT_EQ(args_of("read_file", read).opt_u64("maxBytes"), std::optional<uint64_t>(4294967296ull));
  // For a json argument null is a value in its own right, not a missing one.
  const Payload kv = Payload::json(json::parse(R"({"namespace":"n","key":"k","value":null})"));
  EXPECT_TRUE(args_of("kv_set", kv).json("value").is_null());
  // The elements need not be of one type: an object and a number come back in their order.
  const Payload notes = Payload::json(json::parse(R"({"context":"c","tasks":[{"a":1},2]})"));
  EXPECT_EQ(args_of("model_notes_set", notes).jsons("tasks"), (std::vector<json>{{{"a", 1}}, 2}));
  const Payload diag = Payload::json(json::parse(R"({"entry":{"level":"info"}})"));
  EXPECT_EQ(args_of("diag_log", diag).record("entry"), json::parse(R"({"level":"info"})"));
  EXPECT_EQ(args_of("diag_log", diag).error("entry", "bad"), "invalid args `entry` for command `diag_log`: bad");
}

// A body that reads what its command does not declare would get no check
// from the dispatcher; it fails loudly instead of reading an unchecked value.
TEST(ArgView, AReadTheCatalogueDoesNotDeclareIsRefused) {
  const Payload payload = Payload::json(json::parse(R"({"namespace":"n","key":"k","other":"x"})"));
  ArgView view = args_of("kv_get", payload);
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  // `key` is declared as a text, so even the optional form of the same type is refused; the kind
  // must match exactly, not merely be able to hold the value.
  const Case cases[] = {
      {"undeclared key", [&] { (void)view.text("other"); }},
      {"declared key, other kind", [&] { (void)view.opt_text("key"); }},
      {"json read of a text", [&] { (void)view.json("namespace"); }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      // Reached only when the read returned; `what` names the case, since all three share this
      // loop.
      ADD_FAILURE() << c.what;
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("command `kv_get` reads argument `"), std::string::npos) << c.what;
    }
  }
  // Without a declaration no key counts as declared, so `k` is refused although the payload holds
  // it.
  const Payload unknown = Payload::json(json::parse(R"({"k":"v"})"));
  EXPECT_THROW((void)args_of("no_such_command", unknown).text("k"), std::logic_error);
}

TEST(ArgView, ThroughTheDispatcherAWrongReadIsTheAnswer) {
  // The table is made from the catalogue's declarations, and `set` puts a body of the test's own
  // under `kv_get`.
  CommandTable table(main::command_catalog());
  // The payload passes the dispatcher's checks because `key` is sent as a text. The failure comes
  // from the body's `opt_text` read, whose message must arrive unchanged as the answer's error.
  ASSERT_TRUE(table.set("kv_get", [](CommandContext& ctx) -> Answer { return ctx.args.opt_text("key").value_or(""); }));
  state::Runtime runtime;
  Dispatcher d(std::move(table), runtime);
  std::promise<Answer> answered;
  ASSERT_TRUE(d.invoke("kv_get", Payload::json({{"namespace", "n"}, {"key", "k"}}),
                       [&](Answer a) { answered.set_value(std::move(a)); }));
  Answer a = answered.get_future().get();
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "command `kv_get` reads argument `key` of a kind it does not declare");
}

// Bodies called without the dispatcher (as some tests do) see the check's
// own text for a value the dispatcher would have refused.
TEST(ArgView, AValueTheChecksRefuseThrowsTheirText) {
  // The read itself matches the declaration this time; it is the number 5 that is not a string.
  const Payload payload = Payload::json(json::parse(R"({"id":5})"));
  ArgView view = args_of("get_note", payload);
  try {
    (void)view.text("id");
    ADD_FAILURE();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "invalid args `id` for command `get_note`: invalid type: integer `5`, expected a string");
  }
}

}  // namespace
}  // namespace lumra::dispatch
