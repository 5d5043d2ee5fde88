// Black-box tests of `lumra-ai --headless`: the real executable, talked
// to over HTTP on its loopback port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "test_support/app_process.h"

namespace lumra::testing {
namespace {

using nlohmann::json;

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Each call opens its own client, so no connection is shared between commands. A transport failure
// throws, which ends the calling test, while a wrong status or content type is only recorded and
// the body is still parsed. The 200 holds for failed commands too: their failure is told by `ok`
// and `error` in the body.
json ipc(AppProcess& app, const std::string& command, const std::string& body = "{}") {
  httplib::Client client("127.0.0.1", app.port());
  auto res = client.Post(("/ipc/" + command).c_str(), bearer(app.token()), body, "application/json");
  if (!res) throw std::runtime_error("no answer for " + command);
  EXPECT_EQ(res->status, 200) << command;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  return json::parse(res->body);
}

TEST(HeadlessBridge, StartsAndWritesItsAddressFile) {
  AppProcess app;
  EXPECT_TRUE(std::regex_match(app.url(), std::regex(R"(http://127\.0\.0\.1:\d+/)"))) << app.url();
  // 64 lowercase hex digits, the form of a token the app made itself; one given through the
  // environment need not look like this.
  EXPECT_TRUE(std::regex_match(app.token(), std::regex("[0-9a-f]{64}")));
  struct stat st {};
  ASSERT_EQ(stat((app.data_dir() / "bridge.json").c_str(), &st), 0);
  // The mask drops the file-type bits from st_mode, leaving the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::ifstream in(app.data_dir() / "bridge.json");
  json file = json::parse(in);
  EXPECT_EQ(file["url"], app.url());
  // The token is in the file only: never in the log.
  EXPECT_EQ(app.output().find(app.token()), std::string::npos);
  EXPECT_EQ(app.errors().find(app.token()), std::string::npos);
  EXPECT_NE(app.output().find("LUMRA AI started"), std::string::npos);
}

TEST(HeadlessBridge, CommandRoundTrips) {
  AppProcess app;
  struct Case {
    const char* command;
    const char* body;
    const char* error;
  };
  // The error texts are compared whole, so rewording one in the app breaks this table. `get_Notes`
  // shows that command names are case-sensitive. The empty body of `save_image` is taken as an
  // object without keys: the answer names the missing key instead of reporting bad JSON.
  const Case cases[] = {
      {"get_notes", R"({"limit":-1})",
       "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32"},
      {"get_Notes", "{}", "Command get_Notes not found"},
      {"chat_send", R"({"tabId":"t1"})",
       "invalid args `message` for command `chat_send`: command chat_send missing required key message"},
      {"save_image", "", "invalid args `bytesBase64` for command `save_image`: command save_image missing required key bytesBase64"},
  };
  for (const auto& c : cases) {
    json answer = ipc(app, c.command, c.body);
    EXPECT_EQ(answer, json({{"ok", false}, {"error", c.error}})) << c.command;
  }
  // A raw-bytes body reaches the dispatcher as a bytes payload.
  httplib::Client client("127.0.0.1", app.port());
  // The explicit length makes the body exactly two bytes. `cancel_chat` takes no bytes payload, so
  // the error text reveals how the body was classified.
  auto res = client.Post("/ipc/cancel_chat", bearer(app.token()), std::string("\x01\x02", 2), "application/octet-stream");
  ASSERT_TRUE(res);
  EXPECT_NE(json::parse(res->body)["error"].get<std::string>().find("but the IPC call used a bytes payload"),
            std::string::npos);
  // Posted directly because ipc() expects a 200. A body that does not parse fails as an HTTP
  // request with 400, unlike the command errors above, which arrive with 200.
  auto bad = client.Post("/ipc/get_notes", bearer(app.token()), "{not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(HeadlessBridge, RefusesWrongTokenHostAndOrigin) {
  AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  const std::string own_host = "127.0.0.1:" + std::to_string(app.port());
  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string path;
    int status;
  };
  std::string wrong = app.token();
  // Only the last character changes, and it stays a hex digit: a token ending in `3` now ends in
  // `a`, one ending in `a` ends in `b`. Length and alphabet still fit, so the 401 has to come from
  // comparing the token to its end.
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  // The rows with a Host or Origin carry the right token, so their 403 can only come from that
  // header. The last two rows are the counterpart: the server's own origin and the name
  // `localhost` with the right port are let through.
  const Case cases[] = {
      {"no token", {}, "/ipc/get_notes", 401},
      {"wrong token", bearer(wrong), "/ipc/get_notes", 401},
      {"token in query for ipc", {}, "/ipc/get_notes?token=" + app.token(), 401},
      {"short token", bearer(app.token().substr(0, 10)), "/ipc/get_notes", 401},
      {"foreign host", {{"Authorization", "Bearer " + app.token()}, {"Host", "evil.example:" + std::to_string(app.port())}}, "/ipc/get_notes", 403},
      {"other port", {{"Authorization", "Bearer " + app.token()}, {"Host", "127.0.0.1:1"}}, "/ipc/get_notes", 403},
      {"foreign origin", {{"Authorization", "Bearer " + app.token()}, {"Origin", "http://evil.example"}}, "/ipc/get_notes", 403},
      {"null origin", {{"Authorization", "Bearer " + app.token()}, {"Origin", "null"}}, "/ipc/get_notes", 403},
      {"own origin", {{"Authorization", "Bearer " + app.token()}, {"Origin", "http://" + own_host}}, "/ipc/get_notes", 200},
      {"localhost host", {{"Authorization", "Bearer " + app.token()}, {"Host", "localhost:" + std::to_string(app.port())}}, "/ipc/get_notes", 200},
  };
  for (const auto& c : cases) {
    auto res = client.Post(c.path.c_str(), c.headers, "{}", "application/json");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
  }
  // The interface itself needs no token but is refused to a foreign host.
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  auto rebound = client.Get("/", {{"Host", "evil.example"}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  // The event stream is a GET like the page, yet it does need the token.
  auto events = client.Get("/events");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 401);
}

TEST(HeadlessBridge, EventStreamOpensWithTheTokenInTheQuery) {
  AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  std::string received;
  // The stream has no end of its own to wait for, so the receiver ends it by returning false. The
  // client then reports the request as cancelled, which is why the check below looks at `received`
  // and not at `res`. Pieces are collected first because a frame may arrive split over several
  // calls.
  auto res = client.Get(("/events?token=" + app.token()).c_str(), [&](const char* data, size_t len) {
    received.append(data, len);
    return received.find("\n\n") == std::string::npos;  // stop after the first frame
  });
  EXPECT_NE(received.find(": connected"), std::string::npos) << received;
}

TEST(HeadlessBridge, ServesTheRoutesOfTheInterface) {
  AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  // Paths that name no file, even a missing script under /assets/, are answered with the page
  // itself and 200.
  for (const char* path : {"/", "/chat", "/chat/", "/editor/abc-123", "/assets/index-missing.js"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html") << path;
    EXPECT_NE(res->body.find("<title>LUMRA AI</title>"), std::string::npos) << path;
  }
}

// Over loopback nothing is compressed per request: the library's Brotli
// took most of a second for the interface's script and seconds for a long
// conversation's messages.
TEST(HeadlessBridge, AnswersAreSentAsTheyAreEvenWhenTheBrowserAcceptsCompression) {
  AppProcess app;
  httplib::Client client("127.0.0.1", app.port());
  // Keeps the body as it came over the wire, so its size can be held against Content-Length below.
  client.set_decompress(false);
  const httplib::Headers accepts = {{"Accept-Encoding", "gzip, deflate, br"}};
  auto page = client.Get("/", accepts);
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->has_header("Content-Encoding"));
  EXPECT_NE(page->body.find("<title>LUMRA AI</title>"), std::string::npos);
  // The entry is the page's last script (a small early module comes first).
  const std::regex script_ref(R"re(<script[^>]* src="(/assets/[^"]+\.js)")re");
  std::string entry;
  // Each match overwrites the one before, leaving the last script of the page in `entry`; it stays
  // empty if nothing matched.
  for (auto it = std::sregex_iterator(page->body.begin(), page->body.end(), script_ref); it != std::sregex_iterator(); ++it)
    entry = (*it)[1].str();
  ASSERT_FALSE(entry.empty());
  auto js = client.Get(entry.c_str(), accepts);
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_FALSE(js->has_header("Content-Encoding"));
  EXPECT_EQ(js->get_header_value("Content-Length"), std::to_string(js->body.size()));
  // Status 200 alone would not show that a script came back, since a missing asset gets the page
  // with 200 as well.
  EXPECT_GT(js->body.size(), 10000u);

  httplib::Headers call = bearer(app.token());
  call.emplace("Accept-Encoding", "br");
  auto answer = client.Post("/ipc/get_notes", call, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->has_header("Content-Encoding"));
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(json::parse(answer->body)["ok"], true);
}

TEST(HeadlessBridge, PortAndTokenFromTheEnvironment) {
  const std::string chosen = "chosen-secret-of-thirty-two-char";
  // The length matters below: cutting one character off gives 31, just under the accepted minimum,
  // while all 32 are accepted here.
  ASSERT_EQ(chosen.size(), 32u);
  AppProcess app({.env = {{"LUMRA_BRIDGE_TOKEN", chosen}}});
  EXPECT_EQ(app.token(), chosen);
  EXPECT_EQ(ipc(app, "get_Notes")["error"], "Command get_Notes not found");

  // A port that is none, and a token short enough to guess, stop the start
  // at once: the model's start-up task, retrying a minute apart here, does
  // not hold the exit.
  const std::pair<std::string, std::string> bad_settings[] = {
      {"LUMRA_BRIDGE_PORT", "99999"},
      {"LUMRA_BRIDGE_TOKEN", chosen.substr(0, 31)},
  };
  for (const auto& [name, value] : bad_settings) {
    // These processes never open a bridge, so the constructor must not wait for one. The retry
    // pause is 60 seconds and the wait below 15, so an exit held up by the start-up task would
    // show as a missing status.
    AppProcess bad({.env = {{name, value}, {"LUMRA_TEST_TIMINGS", "retry_pause=60000"}},
                    .wait_for_bridge = false});
    auto status = bad.wait(std::chrono::seconds(15));
    ASSERT_TRUE(status) << name;
    EXPECT_TRUE(WIFEXITED(*status)) << name;
    EXPECT_EQ(WEXITSTATUS(*status), 2) << name;
    EXPECT_NE(bad.errors().find(name), std::string::npos) << bad.errors();
    EXPECT_EQ(bad.output().find("LUMRA bridge listening"), std::string::npos) << name;
  }
}

TEST(HeadlessBridge, LogColoursAndFilterFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool colour;
    bool info_lines;
  };
  // An empty NO_COLOR counts as not set, so colours stay on. With the level at `warn` the start
  // message, an info line, disappears.
  const Case cases[] = {
      {{{"NO_COLOR", "1"}}, false, true},
      {{{"NO_COLOR", ""}}, true, true},
      {{{"NO_COLOR", "1"}, {"SPDLOG_LEVEL", "warn"}}, false, false},
      {{{"NO_COLOR", "1"}, {"SPDLOG_LEVEL", "chatty"}}, false, true},  // not a filter: info
  };
  for (const auto& c : cases) {
    AppProcess app({.env = c.env});
    std::string out = app.output();
    // The escape byte begins every terminal colour sequence, so finding one means the log is
    // coloured.
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.colour) << out;
    EXPECT_EQ(out.find("LUMRA AI started") != std::string::npos, c.info_lines) << out;
  }
}

TEST(HeadlessBridge, WithoutHeadlessAndDisplayItRefusesToStart) {
  // Empty `args` leave out `--headless`, and both display variables are blanked so that a desktop
  // session running the tests does not supply a display.
  AppProcess app({.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, .args = {}, .wait_for_bridge = false});
  auto status = app.wait(std::chrono::seconds(15));
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  EXPECT_NE(app.errors().find("--headless"), std::string::npos);
}

TEST(HeadlessBridge, AStateThatCannotBeBuiltStopsStartUp) {
  // The data folder would have to be created below a regular file.
  char templ[] = "/tmp/lumra-notdir-XXXXXX";
  // mkstemp creates the file and writes its final name into `templ`, which therefore has to be a
  // writable array. The path is then passed as the data home.
  int fd = mkstemp(templ);
  ASSERT_GE(fd, 0);
  close(fd);
  AppProcess app({.env = {{"XDG_DATA_HOME", templ}}, .wait_for_bridge = false});
  auto status = app.wait(std::chrono::seconds(15));
  // Removed before the assertions, since a failing ASSERT returns at once and would leave the file
  // behind.
  unlink(templ);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  // A failed setup has its own exit code, apart from the 2 used for bad settings or a missing
  // display.
  EXPECT_EQ(WEXITSTATUS(*status), 101);
  EXPECT_NE(app.errors().find("Failed to setup app: "), std::string::npos) << app.errors();
  EXPECT_EQ(app.output().find("LUMRA AI started"), std::string::npos);
}

// Set by tests/in_netns.sh when it could give the test its own network.
bool in_private_network() {
  const char* flag = std::getenv("LUMRA_TEST_PRIVATE_NET");
  return flag && std::string(flag) == "1";
}

TEST(HeadlessBridge, ExitFreesTheModelPortsAndRemovesTheAddressFile) {
  // The exit kills whatever listens on the model ports, so on a shared network this test could end
  // unrelated processes; the fixed ports might also be taken there.
  if (!in_private_network()) GTEST_SKIP() << "needs a private network namespace (unshare -rn)";
  pid_t model = listen_in_child(8090);
  pid_t relay = listen_in_child(8765);
  pid_t other = listen_in_child(9002);  // the configured model-server port is not freed
  ASSERT_GT(model, 0);
  ASSERT_GT(relay, 0);
  ASSERT_GT(other, 0);
  // 9002 is configured as the model-server port, so its listener has to survive, while 8090 and
  // 8765 are freed although neither is configured here.
  AppProcess app({.env = {{"LUMRA_PORT", "9001"}, {"LUMRA_LLAMA_PORT", "9002"}}});
  int status = app.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status)) << app.output() << app.errors();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "bridge.json"));
  for (pid_t child : {model, relay}) {
    int child_status = 0;
    pid_t ended = 0;
    // WNOHANG returns 0 while the child still runs, so this polls for up to 500 × 10 ms, about 5
    // seconds, and stops as soon as the child is reaped.
    for (int i = 0; i < 500 && ended == 0; ++i) {
      ended = waitpid(child, &child_status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A surviving listener is killed and reaped here so it does not outlive the test. Its status
    // was never filled in, so the signal checks are skipped and the loop goes on to the next
    // child.
    if (ended != child) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      ADD_FAILURE() << "listener " << child << " survived the exit";
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(child_status));
    // Shows that the listener was killed, not that it ended by itself.
    EXPECT_EQ(WTERMSIG(child_status), SIGKILL);
  }
  // 0 means the child is still running; a child that had ended would give its pid. The test then
  // has to end this listener itself.
  EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "the listener on 9002 was killed";
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace lumra::testing
