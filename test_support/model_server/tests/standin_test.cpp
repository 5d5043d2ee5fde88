// The stand-in model server, run as a process: what other tests rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "model_server/events.h"
#include "standin_harness/child_process.h"
#include "standin_harness/http_client.h"
#include "standin_harness/standin_process.h"

namespace lumra::test {
namespace {

using nlohmann::json;
using standin::delta_event;
using standin::done_event;
using standin::finish_event;

const std::string kChat = "/v1/chat/completions";
const std::string kHello = R"({"messages":[{"role":"user","content":"Hi"}]})";
const std::string kHelloStream = R"({"messages":[{"role":"user","content":"Hi"}],"stream":true})";

TEST(Standin, TakesItsPortFromLlamaServerArgumentsAndIgnoresTheRest) {
  // free_port releases the port before the child binds it, so another process can take it in
  // between. A child that exits early is therefore retried with a new port, up to five times, and
  // the first full pass returns.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int port = free_port();
    ChildProcess child(ProcessLaunch{{standin_program_path(), "-m", "/models/x.gguf", "--host", "127.0.0.1",
                                    "--port", std::to_string(port), "-c", "4096", "--jinja", "-ngl", "99"}});
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    HttpResponse health;
    // Connections are refused until the child listens, which http_get reports as status 0, so the
    // loop keeps asking. It pauses 10 ms between tries and gives up after 500, or as soon as the
    // child exits.
    for (int i = 0; i < 500 && !child.exit_status(); ++i) {
      health = http_get(url + "/health", 2);
      if (health.status == 200) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (child.exit_status()) continue;  // someone took the port meanwhile
    ASSERT_EQ(health.status, 200);
    auto answer = http_post(url + kChat, kHello);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(json::parse(answer.body)["choices"][0]["message"]["content"],
              "Hello from the stand-in model server.");
    return;
  }
  FAIL() << "no free port could be used";
}

TEST(Standin, HealthFailsForTheScriptedCallsThenAnswersOk) {
  // With fail_first at 2, the first two health calls get 503 and the third gets 200. The control
  // route then forces failure after that count is used up, and ok=1 lifts it again.
  StandinProcess server(json{{"health", {{"fail_first", 2}}}});
  EXPECT_EQ(http_get(server.base_url() + "/health").status, 503);
  EXPECT_EQ(http_get(server.base_url() + "/health").status, 503);
  EXPECT_EQ(http_get(server.base_url() + "/health").status, 200);
  http_post(server.base_url() + "/_standin/health?ok=0", "");
  EXPECT_EQ(http_get(server.base_url() + "/health").status, 503);
  http_post(server.base_url() + "/_standin/health?ok=1", "");
  EXPECT_EQ(http_get(server.base_url() + "/health").status, 200);
}

TEST(Standin, AnswersScriptedRepliesInOrderAndRecordsBodies) {
  // One reply of each kind, used up in order by one request each: full text with reasoning and
  // usage, null content without usage, an error status, and a body sent exactly as written.
  StandinProcess server(json{{"replies",
                              {{{"text", "first"}, {"reasoning", "thought"}, {"usage", {{"total_tokens", 3}}}},
                               {{"text", nullptr}, {"omit_usage", true}},
                               {{"status", 503}, {"message", "busy"}},
                               {{"body", "not json"}}}}});
  auto first = json::parse(http_post(server.base_url() + kChat, kHello).body);
  EXPECT_EQ(first["choices"][0]["message"]["content"], "first");
  EXPECT_EQ(first["choices"][0]["message"]["reasoning_content"], "thought");
  EXPECT_EQ(first["usage"], json({{"total_tokens", 3}}));

  auto second = json::parse(http_post(server.base_url() + kChat, kHello).body);
  EXPECT_TRUE(second["choices"][0]["message"]["content"].is_null());
  EXPECT_FALSE(second.contains("usage"));

  auto third = http_post(server.base_url() + kChat, kHello);
  EXPECT_EQ(third.status, 503);
  EXPECT_EQ(json::parse(third.body)["error"]["message"], "busy");

  EXPECT_EQ(http_post(server.base_url() + kChat, kHello).body, "not json");
  // The four replies are spent and the script has no default, so a fifth request gets 500. It is
  // still recorded, which is why five bodies are expected below.
  auto unscripted = http_post(server.base_url() + kChat, kHello);
  EXPECT_EQ(unscripted.status, 500);

  auto bodies = server.request_bodies();
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_EQ(bodies[0], kHello);
}

TEST(Standin, RefusesRequestsWithoutMessagesWithoutUsingAReply) {
  StandinProcess server(json{{"replies", {{{"text", "kept"}}}}});
  // Covers text that is not JSON, JSON that is not an object, an empty message list and a missing
  // one. The valid request afterwards still gets "kept", which proves that the refusals left the
  // queue alone.
  for (std::string body : {"not json", "[]", R"({"messages":[]})", R"({"model":"x"})"})
    EXPECT_EQ(http_post(server.base_url() + kChat, body).status, 400) << body;
  EXPECT_EQ(json::parse(http_post(server.base_url() + kChat, kHello).body)["choices"][0]["message"]["content"],
            "kept");
}

TEST(Standin, PicksTheFirstReplyWhoseConditionMatches) {
  // The first request neither streams nor contains "warm", so it gets the default and both replies
  // stay queued. The second passes over the streaming reply and takes the later one; the third
  // then takes the reply that was passed over. This shows that a reply whose condition fails is
  // skipped, not used up.
  StandinProcess server(json{{"replies", {{{"when", {{"stream", true}}}, {"fragments", {"streamed"}}},
                                          {{"when", {{"contains", "warm"}}}, {"text", "warmed"}}}},
                             {"default", {{"text", "plain"}}}});
  auto plain = json::parse(http_post(server.base_url() + kChat, kHello).body);
  EXPECT_EQ(plain["choices"][0]["message"]["content"], "plain");
  auto warm = json::parse(
      http_post(server.base_url() + kChat, R"({"messages":[{"role":"user","content":"warm"}]})").body);
  EXPECT_EQ(warm["choices"][0]["message"]["content"], "warmed");
  auto streamed = http_post(server.base_url() + kChat, kHelloStream);
  EXPECT_EQ(streamed.body, delta_event("streamed") + finish_event("stop") + done_event());
}

TEST(Standin, StreamsFragmentsAndExactSteps) {
  // Three ways to script a stream: fragments become one event each, plain text is split after its
  // spaces ("a b" gives "a " and "b"), and steps are written exactly as given, without an added
  // finish event.
  StandinProcess server(json{{"replies",
                              {{{"fragments", {"Hel", "lo"}}},
                               {{"text", "a b"}},
                               {{"steps", {{{"raw", "data: {\"x\""}}, {{"hex", "3a 31 7d 0a 0a"}}, {{"done", true}}}}}}}});
  auto fragments = http_post(server.base_url() + kChat, kHelloStream);
  EXPECT_EQ(fragments.content_type, "text/event-stream");
  EXPECT_EQ(fragments.body, delta_event("Hel") + delta_event("lo") + finish_event("stop") + done_event());
  auto words = http_post(server.base_url() + kChat, kHelloStream);
  EXPECT_EQ(words.body, delta_event("a ") + delta_event("b") + finish_event("stop") + done_event());
  // The raw step ends in the middle of a JSON object and the hex step supplies the rest, so the
  // client sees one whole event even though it was written in two parts.
  auto steps = http_post(server.base_url() + kChat, kHelloStream);
  EXPECT_EQ(steps.body, "data: {\"x\":1}\n\n" + done_event());
}

TEST(Standin, AClockStepCarriesTheTimeItWasWritten) {
  StandinProcess server(json{{"replies", {{{"steps", {{{"clock", true}}}}}}}});
  // The bounds hold only if the child stamps nanoseconds from the same steady clock, which works
  // because both processes run on one machine.
  auto before = std::chrono::steady_clock::now().time_since_epoch();
  auto body = http_post(server.base_url() + kChat, kHelloStream).body;
  auto after = std::chrono::steady_clock::now().time_since_epoch();
  ASSERT_TRUE(body.starts_with("data: ")) << body;
  // Skips the six characters of "data: ". The JSON parser accepts the trailing newlines but would
  // fail on a second event, so the script has no done step.
  auto content = json::parse(body.substr(6))["choices"][0]["delta"]["content"].get<std::string>();
  auto written = std::chrono::nanoseconds(std::stoll(content));
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);

  StandinProcess padded(json{{"replies", {{{"steps", {{{"clock", true}, {"pad", 5}}}}}}}});
  body = http_post(padded.base_url() + kChat, kHelloStream).body;
  content = json::parse(body.substr(6))["choices"][0]["delta"]["content"].get<std::string>();
  EXPECT_TRUE(content.ends_with("~~~~~")) << content;
  // Together with the check above, a first '~' exactly five characters from the end means five pad
  // characters and no more.
  EXPECT_EQ(content.find('~'), content.size() - 5);
}

TEST(Standin, HoldsAStreamAtAGateUntilItIsOpened) {
  StandinProcess server(json{{"replies", {{{"steps", {{{"delta", "one"}}, {{"gate", "g"}}, {{"delta", "two"}}, {{"done", true}}}}}}}});
  std::string received;
  bool gate_was_closed_at_first_piece = false;
  // The callback runs inside the blocking request, so the wait and the gate opening go out on
  // connections of their own while the stream is held. It acts only on the first piece, when
  // received is still empty. The stream cannot reach its end unless the gate is opened from here.
  auto response = http_post_stream(server.base_url() + kChat, kHelloStream, [&](std::string_view piece) {
    if (received.empty()) {
      gate_was_closed_at_first_piece = server.wait_for("gate_wait", 1, "g");
      server.open_gate("g");
    }
    received += piece;
    return true;
  });
  EXPECT_TRUE(response.complete()) << response.error;
  EXPECT_TRUE(gate_was_closed_at_first_piece);
  EXPECT_EQ(received, delta_event("one") + delta_event("two") + done_event());
}

TEST(Standin, NotesAClientThatHangsUp) {
  // The gate holds the stream after the first delta so that the client can be gone before the rest
  // is sent. The 200 short delays spread the remaining writes over at least 400 ms, which gives
  // the server time to notice the closed connection.
  json steps = json::array({{{"delta", "first"}}, {{"gate", "g"}}});
  for (int i = 0; i < 200; ++i) {
    steps.push_back({{"delay_ms", 2}});
    steps.push_back({{"delta", "more"}});
  }
  StandinProcess server(json{{"replies", {{{"steps", steps}}}}});
  // Refusing the first piece aborts the transfer, and the connection is closed by the time the
  // call returns. Only then is the gate opened.
  auto response = http_post_stream(server.base_url() + kChat, kHelloStream, [](std::string_view) { return false; });
  EXPECT_TRUE(response.hung_up);
  server.open_gate("g");
  ASSERT_TRUE(server.wait_for("hangup"));
  for (const auto& event : server.events())
    if (event["event"] == "hangup") {
      // The script holds 201 deltas, one before the gate and 200 after it, so a count below 201
      // shows that the server stopped early.
      EXPECT_LT(event["steps_sent"].get<int>(), 201);
    }
}

TEST(Standin, DropsTheConnectionWhereScripted) {
  // Drops one connection in the middle of a stream and one during a plain answer. The client must
  // report a transport error for both, and for the stream also keep the event that arrived before
  // the cut.
  StandinProcess server(json{{"replies", {{{"steps", {{{"delta", "one"}}, {{"drop", true}}}}}, {{"text", "cut"}, {"drop", true}}}}});
  auto streamed = http_post(server.base_url() + kChat, kHelloStream);
  EXPECT_FALSE(streamed.error.empty());
  EXPECT_EQ(streamed.body, delta_event("one"));
  auto plain = http_post(server.base_url() + kChat, kHello);
  EXPECT_FALSE(plain.error.empty());
}

TEST(Standin, TakesItsScriptOrReplyFromTheEnvironment) {
  // One variable gives only the reply's text and the other a whole script, and both must behave
  // the same. Each round uses a new folder, so a port file from the round before cannot be
  // mistaken for the new one.
  for (auto [name, value] : {std::pair{"LUMRA_STANDIN_REPLY", "from the env"},
                             std::pair{"LUMRA_STANDIN_SCRIPT_JSON", R"({"default":{"text":"from the env"}})"}}) {
    std::string dir = make_temp_dir("env-script");
    ChildProcess child(ProcessLaunch{{standin_program_path(), "--port", "0", "--port-file", dir + "/port"},
                                   {{name, value}}});
    while (!std::filesystem::exists(dir + "/port") && !child.exit_status())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(child.exit_status()) << child.stderr_text();
    // Drops the last character of the port file, which follows the digits and must not end up in
    // the URL.
    std::string url = "http://127.0.0.1:" + read_file(dir + "/port").substr(0, read_file(dir + "/port").size() - 1);
    auto answer = http_post(url + kChat, kHello);
    EXPECT_EQ(json::parse(answer.body)["choices"][0]["message"]["content"], "from the env") << name;
    // A second request gets the same text, so this reply is not used up as a queued one is.
    // Streamed, it comes as three pieces split after the spaces.
    EXPECT_EQ(http_post(url + kChat, kHelloStream).body,
              delta_event("from ") + delta_event("the ") + delta_event("env") + finish_event("stop") + done_event());
    remove_tree(dir);
  }
}

TEST(Standin, CrashesWhenScriptedOrAsked) {
  StandinProcess crashing(json{{"replies", {{{"crash", true}}}}});
  EXPECT_FALSE(http_post(crashing.base_url() + kChat, kHello).error.empty());
  // wait_for gives an empty optional on time-out, which does not equal 1, so a server that keeps
  // running fails the check too.
  EXPECT_EQ(crashing.process().wait_for(std::chrono::seconds(10)), 1);

  StandinProcess asked;
  // The answer is not checked, as the process may be gone before it can send one; the exit status
  // below is what counts.
  http_post(asked.base_url() + "/_standin/exit?status=3", "");
  EXPECT_EQ(asked.process().wait_for(std::chrono::seconds(10)), 3);
}

TEST(Standin, ExitsWithAClearErrorOnABadScript) {
  std::string dir = make_temp_dir("bad-script");
  write_file(dir + "/script.json", R"({"replies": [{"steps": [{"hex": "zz"}]}]})");
  ChildProcess child(ProcessLaunch{{standin_program_path(), "--port", "0", "--script", dir + "/script.json"}});
  EXPECT_EQ(child.wait_for(std::chrono::seconds(10)), 2);
  EXPECT_NE(child.stderr_text().find("hex"), std::string::npos) << child.stderr_text();
  remove_tree(dir);
}

}  // namespace
}  // namespace lumra::test
