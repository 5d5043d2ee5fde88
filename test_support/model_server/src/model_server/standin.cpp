/*
 * Answers chat requests from a queue of scripted replies and logs what happens, so that tests can
 * follow and steer it. A chat request is numbered, logged and checked before it takes a reply; it
 * then waits for its gate and delay, and is answered whole or step by step. Connections run at the
 * same time and share one state, guarded by its mutex. A single condition variable wakes both the
 * requests held at gates and the tests waiting for events, and record() is what signals it.
 */
#include "model_server/standin.h"

#include <cstdlib>
#include <thread>

#include <httplib.h>

#include "model_server/events.h"

namespace lumra::standin {
namespace {

using Json = nlohmann::json;

// Takes the lock itself, so callers must have released theirs. Writing the line and storing the
// event under one lock keeps the file and the list in the same order.
void record(StandinState& state, Json event) {
  std::lock_guard lock(state.mutex);
  if (state.log_file != nullptr) {
    std::fprintf(state.log_file, "%s\n", event.dump().c_str());
    // Flushed for each event, because std::_Exit may end the process without writing out buffered
    // lines, such as the "crash" event.
    std::fflush(state.log_file);
  }
  state.events.push_back(std::move(event));
  // Waiters have different conditions, so all must wake; waking a single one might pick a thread
  // whose condition is still false.
  state.changed.notify_all();
}

void sleep_ms(double ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// The event is logged before waiting, so a test can learn that the request is held and only then
// open the gate. A gate opened in between is not missed, because the condition is tested before
// sleeping. There is no time limit.
void wait_gate(StandinState& state, int seq, const std::string& gate) {
  record(state, {{"event", "gate_wait"}, {"seq", seq}, {"gate", gate}});
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&] { return state.open_gates.contains(gate); });
}

// The text is searched for in the raw request, so it must be spelled as sent, JSON escapes
// included.
bool matches(const Reply& reply, bool stream, const std::string& body) {
  if (reply.when_stream && *reply.when_stream != stream) return false;
  if (reply.when_contains && body.find(*reply.when_contains) == std::string::npos) return false;
  return true;
}

// Finds and removes the reply under one lock, so two requests cannot get the same one. Replies
// that do not match stay queued: if the first wants a stream and the second takes anything, a
// plain request gets the second and the first waits for a later request.
std::optional<Reply> take_reply(StandinState& state, bool stream, const std::string& body) {
  std::lock_guard lock(state.mutex);
  for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
    if (matches(*it, stream, body)) {
      Reply reply = std::move(*it);
      state.queue.erase(it);
      return reply;
    }
  }
  // Returned as a copy, so it can serve any number of requests; its own "when" still applies.
  if (state.fallback && matches(*state.fallback, stream, body)) return state.fallback;
  return std::nullopt;
}

void answer_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Runs the steps of a streamed reply; answers false when the connection is
// to be cut (scripted drop, or the client is gone).
bool run_steps(StandinState& state, int seq, const std::vector<Step>& steps, httplib::DataSink& sink) {
  // Counts successful writes only, so pauses, gates and empty texts do not raise "steps_sent".
  int sent = 0;
  auto write = [&](const std::string& bytes) {
    if (bytes.empty()) return true;
    if (!sink.write(bytes.data(), bytes.size())) {
      record(state, {{"event", "hangup"}, {"seq", seq}, {"steps_sent", sent}});
      return false;
    }
    ++sent;
    return true;
  };
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kWrite:
        if (!write(step.bytes)) return false;
        break;
      case Step::kClock: {
        // The monotonic clock is shared by all processes of the machine, so
        // a reader can tell how long the fragment took to reach it.
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        // Built here and not when the script is parsed, since the time must be read just before
        // the write.
        if (!write(delta_event(std::to_string(std::chrono::nanoseconds(now).count()) + step.bytes))) return false;
        break;
      }
      case Step::kDelay: sleep_ms(step.delay_ms); break;
      case Step::kGate: wait_gate(state, seq, step.gate); break;
      case Step::kDrop:
        record(state, {{"event", "dropped"}, {"seq", seq}, {"steps_sent", sent}});
        return false;
    }
  }
  record(state, {{"event", "reply_sent"}, {"seq", seq}, {"status", 200}, {"steps_sent", sent}});
  // Ends the chunked body. Without it the library would call the provider again and the steps
  // would be sent a second time.
  sink.done();
  return true;
}

// The order matters: the request is logged before any check, so refused ones show up too, and a
// reply is taken only after the checks, so a bad request uses none up.
void chat_completions(StandinState& state, const httplib::Request& req, httplib::Response& res) {
  int seq = 0;
  {
    std::lock_guard lock(state.mutex);
    seq = ++state.request_seq;
  }
  Json body = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  // value() throws on anything but an object, hence the first test. Comparing JSON values makes
  // "stream": 1 or "stream": "yes" count as false instead of throwing.
  bool stream = body.is_object() && body.value("stream", Json(false)) == Json(true);
  record(state, {{"event", "request"}, {"seq", seq}, {"method", req.method}, {"path", req.path},
                 {"stream", stream}, {"body_bytes", req.body.size()}, {"body", req.body}});

  // Plain answers are logged when they are handed to the library, which sends them after the
  // handler returns; "reply_sent" thus comes slightly before the bytes.
  auto refuse = [&](int status, const std::string& message) {
    record(state, {{"event", "reply_sent"}, {"seq", seq}, {"status", status}});
    answer_json(res, status, error_object(status, message));
  };
  if (body.is_discarded() || !body.is_object()) return refuse(400, "request body is not a JSON object");
  auto messages = body.find("messages");
  if (messages == body.end() || !messages->is_array() || messages->empty())
    return refuse(400, "'messages' must be a non-empty array");

  auto reply = take_reply(state, stream, req.body);
  if (!reply) return refuse(500, "stand-in: no scripted reply left for this request");

  // Tested before the gate and the delay, so a crashing reply does not wait for either.
  if (reply->crash) {
    record(state, {{"event", "crash"}, {"seq", seq}});
    std::_Exit(1);  // like a model server that dies: no answer, no clean-up
  }
  if (!reply->gate.empty()) wait_gate(state, seq, reply->gate);
  sleep_ms(reply->delay_ms);

  // Comes before the status and stream checks, so a raw body is sent with any status, and also to
  // a client that asked for a stream.
  if (reply->raw_body) {
    record(state, {{"event", "reply_sent"}, {"seq", seq}, {"status", reply->status}});
    res.status = reply->status;
    res.set_content(*reply->raw_body, "application/json");
    return;
  }
  if (reply->status < 200 || reply->status > 299) return refuse(reply->status, reply->error_message);

  if (stream) {
    res.set_chunked_content_provider(
        "text/event-stream", [&state, seq, steps = reply->steps](size_t, httplib::DataSink& sink) {
          return run_steps(state, seq, steps, sink);
        });
    return;
  }

  Json completion = completion_object(reply->text, reply->reasoning ? &*reply->reasoning : nullptr,
                                      reply->finish_reason, seq);
  // "omit_usage" wins even when a usage is scripted.
  if (!reply->omit_usage) completion["usage"] = reply->usage_given ? reply->usage : default_usage(reply->text);
  std::string text = completion.dump();
  if (reply->drop) {
    // Announce the whole body, send half of it, then cut the connection.
    res.set_content_provider(text.size(), "application/json",
                             [&state, seq, text](size_t, size_t, httplib::DataSink& sink) {
                               // For a text of 301 bytes the header announces 301 and 150 are
                               // sent; returning false then makes the library close the
                               // connection.
                               sink.write(text.data(), text.size() / 2);
                               record(state, {{"event", "dropped"}, {"seq", seq}});
                               return false;
                             });
    return;
  }
  record(state, {{"event", "reply_sent"}, {"seq", seq}, {"status", 200}});
  res.set_content(text, "application/json");
}

// Each cause of failure is enough alone. With fail_first at 2, calls 1 and 2 answer 503, and call
// 3 answers 200 if the time has passed and no test forces it down. Calls are counted even while
// another cause applies.
void health(StandinState& state, httplib::Response& res) {
  bool down;
  {
    std::lock_guard lock(state.mutex);
    ++state.health_calls;
    double up_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - state.started).count();
    down = state.health_forced_down || state.health_calls <= state.health.fail_first ||
           up_ms < state.health.fail_ms;
  }
  if (down) {
    answer_json(res, 503, {{"error", {{"code", 503}, {"message", "Loading model"}, {"type", "unavailable_error"}}}});
  } else {
    answer_json(res, 200, {{"status", "ok"}});
  }
}

// The caller holds the lock. An empty `gate` accepts every event of the kind; otherwise events
// without a gate do not count.
std::size_t count_events(const StandinState& state, const std::string& kind, const std::string& gate) {
  std::size_t count = 0;
  for (const auto& event : state.events)
    if (event["event"] == kind && (gate.empty() || event.value("gate", "") == gate)) ++count;
  return count;
}

Json events_json(const StandinState& state, bool with_bodies) {
  Json events = Json::array();
  // Iterates over copies, so leaving out the bodies does not change the log itself. The caller
  // holds the lock.
  for (auto event : state.events) {
    if (!with_bodies) event.erase("body");
    events.push_back(std::move(event));
  }
  return {{"events", std::move(events)}};
}

}  // namespace

StandinState::StandinState(Script script)
    : queue(std::make_move_iterator(script.replies.begin()), std::make_move_iterator(script.replies.end())),
      fallback(std::move(script.fallback)),
      health(script.health) {}

// The handlers keep a reference to `state`, so it must outlive the server.
void install_routes(httplib::Server& server, StandinState& state) {
  server.Post("/v1/chat/completions",
              [&state](const httplib::Request& req, httplib::Response& res) { chat_completions(state, req, res); });
  server.Get("/health", [&state](const httplib::Request&, httplib::Response& res) { health(state, res); });
  server.Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
    answer_json(res, 200, {{"object", "list"}, {"data", {{{"id", "standin"}, {"object", "model"}}}}});
  });

  server.Get("/_standin/log", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    // Without the parameter the value is empty, so bodies are included by default.
    answer_json(res, 200, events_json(state, req.get_param_value("bodies") != "0"));
  });
  // Long-polls until `count` events of kind `event` (and `gate`) are logged.
  server.Get("/_standin/wait", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string kind = req.get_param_value("event");
    std::string gate = req.get_param_value("gate");
    std::size_t count = req.has_param("count") ? std::stoul(req.get_param_value("count")) : 1;
    double timeout_ms = req.has_param("timeout_ms") ? std::stod(req.get_param_value("timeout_ms")) : 10000;
    std::unique_lock lock(state.mutex);
    // Events logged before the call count too, as the total runs from the start: to wait for a
    // second request, ask for a count of 2. The lock is held again on return, as events_json
    // needs, and a time-out also answers with the log so far.
    bool reached = state.changed.wait_for(lock, std::chrono::duration<double, std::milli>(timeout_ms),
                                          [&] { return count_events(state, kind, gate) >= count; });
    answer_json(res, reached ? 200 : 408, events_json(state, false));
  });
  server.Post(R"(/_standin/gates/([^/]+))", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string gate = req.matches[1];
    {
      // The lock ends with this block because record() takes it again. The gate is inserted first,
      // so the requests that record() wakes find it open.
      std::lock_guard lock(state.mutex);
      state.open_gates.insert(gate);
    }
    record(state, {{"event", "gate_open"}, {"gate", gate}});
    answer_json(res, 200, {{"opened", gate}});
  });
  server.Post("/_standin/exit", [](const httplib::Request& req, httplib::Response&) {
    std::_Exit(req.has_param("status") ? std::stoi(req.get_param_value("status")) : 1);
  });
  server.Post("/_standin/health", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    // Any other value, or none, lifts the forced failure, after which the script's own conditions
    // decide again.
    state.health_forced_down = req.get_param_value("ok") == "0";
    answer_json(res, 200, {{"down", state.health_forced_down}});
  });
}

}  // namespace lumra::standin
