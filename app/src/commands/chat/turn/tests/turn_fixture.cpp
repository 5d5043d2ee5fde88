/*
 * Runs whole chat turns against a scripted model server and collects what they leave behind.
 * start() queues the replies, builds a fresh app state whose model and relay addresses both lead
 * to that server, and subscribes to its events; send() then runs a turn on that state. The readers
 * draw on the recorded events, the request bodies, the session history or the store, so start()
 * has to come first. The event list is shared with the subscriber and guarded by events_mutex_.
 */
#include "tests/turn_fixture.h"

#include <sqlite3.h>

#include "conversations/conversations.h"
#include "store/local_store.h"

namespace lumra::chat::turn::testing {

void run_sql(state::AppState& s, const std::string& sql) {
  std::lock_guard slot(s.store->mutex);
  auto& conn = *s.store->store->conn;
  std::lock_guard guard(conn.mutex);
  char* error = nullptr;
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(sqlite3_exec(conn.db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
}

Json round_text(const std::string& text) { return {{"when", {{"stream", true}}}, {"text", text}}; }

Json round_fragments(const std::vector<std::string>& fragments) {
  return {{"when", {{"stream", true}}}, {"fragments", fragments}};
}

Json round_steps(const Json& steps) { return {{"when", {{"stream", true}}}, {"steps", steps}}; }

// There is no closing tag; tests that count bytes rely on this exact form.
std::string tagged_call(const Json& call) { return "<tool_call>\n" + call.dump() + "\n"; }

std::string call(const std::string& name, Json args) {
  return tagged_call({{"name", name}, {"arguments", std::move(args)}});
}

void TurnTest::start(const std::vector<Json>& rounds, Json extra) {
  Json script = std::move(extra);
  // Replies already in `extra` come before the rounds.
  Json replies = script.value("replies", Json::array());
  for (const Json& r : rounds) replies.push_back(r);
  script["replies"] = replies;
  start_script(std::move(script));
}

void TurnTest::start_script(Json script) {
  {
    std::lock_guard guard(events_mutex_);
    events_.clear();
  }
  server = std::make_unique<test::StandinProcess>(script);
  state::AppStateOptions options;
  // A fresh folder and library for each start within one test.
  const auto home = dir.path() / ("run-" + std::to_string(++starts_));
  options.data_dir = home / "lumra-ai";
  const auto db = home / "LUMRA" / "lumra.db";
  // The path is captured by value, so the function stays valid after this method returns.
  if (with_store) options.open_store = [db] { return store::open_at(db); };
  else options.open_store = [] { return Result<store::LocalStore>(fail("no store in this test")); };
  options.model_server_url = server->base_url();
  options.relay_url = server->base_url();
  auto built = state::create_app_state(options);
  ASSERT_TRUE(built) << built.error();
  state = *built;
  state->server_ready.store(true);
  // Each payload is kept twice: parsed for lookups, and as text, which preserves the order of its
  // keys.
  state->events.subscribe([this](const std::string& name, const nlohmann::ordered_json& payload) {
    std::lock_guard guard(events_mutex_);
    events_.push_back({name, Json::parse(payload.dump()), payload.dump()});
  });
}

TurnRequest TurnTest::request(const std::string& message) const {
  TurnRequest r;
  r.message = message;
  return r;
}

Result<nlohmann::ordered_json> TurnTest::send(const TurnRequest& request) { return run_chat_turn(*state, request, deps); }

// Returns a copy, so callers can loop over it without holding the lock.
std::vector<Event> TurnTest::events() const {
  std::lock_guard guard(events_mutex_);
  return events_;
}

std::vector<Event> TurnTest::chat_events() const {
  std::vector<Event> out;
  for (auto& e : events())
    if (e.name == "chat-event") out.push_back(e);
  return out;
}

std::vector<std::string> TurnTest::event_types() const {
  std::vector<std::string> out;
  // Events of other names stay in the list under their own name, which keeps the overall order
  // visible.
  for (auto& e : events()) out.push_back(e.name == "chat-event" ? e.payload["event_type"].get<std::string>() : e.name);
  return out;
}

// Joins every delta sent; a later "stream_rollback" takes nothing away.
std::string TurnTest::streamed_text() const {
  std::string out;
  for (auto& e : chat_events())
    if (e.payload["event_type"] == "delta") out += e.payload["content"].get<std::string>();
  return out;
}

std::vector<Json> TurnTest::requests() const {
  std::vector<Json> out;
  for (const std::string& body : server->request_bodies()) out.push_back(Json::parse(body));
  return out;
}

std::vector<Json> TurnTest::streamed_requests() const {
  std::vector<Json> out;
  for (Json& r : requests())
    if (r.value("stream", false)) out.push_back(r);
  return out;
}

std::string TurnTest::last_message_of(size_t index) const {
  auto all = streamed_requests();
  // Out of range gives a readable text, so a comparison fails with a clear message and not a
  // crash.
  if (index >= all.size()) return "<no request " + std::to_string(index) + ">";
  const Json& content = all[index]["messages"].back()["content"];
  return content.is_string() ? content.get<std::string>() : content.dump();
}

std::vector<SessionMessage> TurnTest::history(const std::string& tab) const {
  return state->chat_sessions.history(tab);
}

std::vector<store::StoredMessage> TurnTest::stored(const std::string& conversation_id) const {
  std::lock_guard guard(state->store->mutex);
  auto messages = store::conv_load_messages(*state->store->store, conversation_id);
  // A failed load looks like an empty conversation, so check the size before indexing.
  return messages ? *messages : std::vector<store::StoredMessage>{};
}

}  // namespace lumra::chat::turn::testing
