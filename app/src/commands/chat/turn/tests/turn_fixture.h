#pragma once
// Whole chat turns in this process: a real application state with a store
// in a temporary folder, the stand-in model server as a real process, every
// emitted event and log line recorded.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/chat/session_message.h"
#include "commands/chat/turn/chat_turn.h"
#include "conversations/conversations.h"
#include "standin_harness/standin_process.h"
#include "state/app_state.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace lumra::chat::turn::testing {

using Json = nlohmann::json;

struct Event {
  std::string name;
  Json payload;
  std::string bytes;  // as the bridge writes it
};

// A streamed reply of the stand-in (chat rounds are the streamed requests).
Json round_text(const std::string& text);
Json round_fragments(const std::vector<std::string>& fragments);
Json round_steps(const Json& steps);
// The text of a tool call block as a model writes it, without the closing
// tag (a stop string).
std::string tagged_call(const Json& call);
// The same for a call of tool `name` with `args`.
std::string call(const std::string& name, Json args = Json::object());

// Runs `sql` on the state's library, under its slot.
void run_sql(state::AppState& s, const std::string& sql);

class TurnTest : public ::testing::Test {
 protected:
  // Starts the stand-in with these replies to streamed requests (and
  // `extra` script members) and builds the state around it.
  void start(const std::vector<Json>& rounds, Json extra = Json::object());
  void start_script(Json script);

  TurnRequest request(const std::string& message) const;
  Result<nlohmann::ordered_json> send(const TurnRequest& request);
  Result<nlohmann::ordered_json> send(const std::string& message) { return send(request(message)); }

  std::vector<Event> events() const;
  std::vector<Event> chat_events() const;  // "chat-event" only
  std::vector<std::string> event_types() const;
  std::string streamed_text() const;  // the deltas joined
  // The chat requests the stand-in received, parsed, in order.
  std::vector<Json> requests() const;
  std::vector<Json> streamed_requests() const;
  // The content of the last message of streamed request `index`.
  std::string last_message_of(size_t index) const;

  std::vector<SessionMessage> history(const std::string& tab = "default") const;
  std::vector<store::StoredMessage> stored(const std::string& conversation_id) const;
  bool logged(const std::string& line) const { return log.contains(line); }

  bool with_store = true;  // false: the state is built without a store
  lumra::testing::LogCapture log;
  lumra::testing::TempDir dir;
  std::unique_ptr<test::StandinProcess> server;
  std::shared_ptr<state::AppState> state;
  TurnDeps deps;

 private:
  int starts_ = 0;
  mutable std::mutex events_mutex_;
  std::vector<Event> events_;
};

}  // namespace lumra::chat::turn::testing
