// End to end: a copy of `lumra-ai --headless` in a temporary folder checks
// the stand-in feed, installs a package signed with a key made for this
// run, and restarts in place; failed installs leave it as it was. Each test
// process runs in its own network namespace (the update's restart frees
// the fixed model ports).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "test_support/app_process.h"
#include "test_support/free_port.h"
#include "test_support/private_network.h"
#include "test_support/wait_until.h"
#include "update_server/minisign_keys.h"
#include "update_server/suite_keys.h"
#include "update_server/update_server.h"

namespace lumra::updater {
namespace {

namespace fs = std::filesystem;
// Answers and events keep their keys in the order they were sent.
using json = nlohmann::ordered_json;
using update_server::MinisignKeys;
using update_server::read_all;
using update_server::Route;
using update_server::UpdateServer;

// BLAKE2b of a file, read in blocks: the program is tens of megabytes.
std::string digest_of(const fs::path& path) {
  // No key and 32 bytes of output, the same as in digest_of_bytes. The two must stay alike, since
  // the install test compares a digest from one with a digest from the other.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 32);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  // The last, short block makes read() fail but still sets gcount(), hence the second condition. A
  // file of 2.5 MiB takes two full reads, then a failed one with 524288 bytes that still count,
  // then one with 0 bytes that ends the loop.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                              static_cast<unsigned long long>(in.gcount()));
  unsigned char out[32];
  crypto_generichash_final(&state, out, sizeof out);
  // These are raw bytes and not hex text, which is why the tests compare digests inside
  // EXPECT_TRUE: a failure then prints a sentence instead of binary data.
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

std::string digest_of_bytes(const std::string& bytes) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// One server-sent event. Its data is a discarded JSON value when the text did not parse.
struct Frame {
  std::string name;
  json data;
};

// Reads /events in a thread of its own until the stream ends (the process
// restarted) or `done` says enough.
class EventReader {
 public:
  // The done callback runs on the reader's thread with the mutex held, so it must work on the
  // frames it is given and not call back into the reader. Port and token are copied into the
  // thread because it outlives the constructor's arguments.
  EventReader(uint16_t port, const std::string& token, std::function<bool(const std::vector<Frame>&)> done)
      : done_(std::move(done)) {
    thread_ = std::thread([this, port, token] {
      httplib::Client client("127.0.0.1", port);
      // A stream that stays silent this long ends with an error, which also bounds how long the
      // destructor can wait.
      client.set_read_timeout(std::chrono::seconds(60));
      client.Get(
          "/events", {{"Authorization", "Bearer " + token}}, [](const httplib::Response& res) { return res.status == 200; },
          [this](const char* data, size_t length) {
            // Chunks arrive as the network cuts them, so they are collected first. The greeting
            // must be looked for before take_frames, which removes the text up to each blank line
            // and would remove the greeting too. Returning false from this callback makes the HTTP
            // client drop the connection.
            std::lock_guard guard(mutex_);
            unparsed_.append(data, length);
            if (unparsed_.find(": connected\n\n") != std::string::npos) connected_ = true;
            take_frames();
            return !done_(frames_);
          });
      std::lock_guard guard(mutex_);
      // Reached however the request ended: enough frames, a closed connection, a refused status or
      // a timeout.
      ended_ = true;
    });
  }
  // Joining waits for the stream to end. A reader whose callback keeps returning false therefore
  // depends on the server closing the connection, or on the read timeout.
  ~EventReader() { thread_.join(); }

  // Tests wait for this before they send a command, so that the events it causes find the stream
  // already open.
  bool wait_connected() {
    return lumra::testing::wait_until([&] {
      std::lock_guard guard(mutex_);
      return connected_;
    });
  }
  bool wait_ended(std::chrono::milliseconds limit) {
    return lumra::testing::wait_until(
        [&] {
          std::lock_guard guard(mutex_);
          return ended_;
        },
        limit);
  }
  std::vector<Frame> frames() {
    std::lock_guard guard(mutex_);
    return frames_;
  }

 private:
  // Called with the mutex held. It takes out the frames that are complete and leaves the rest for
  // the next chunk: after "event: a", "data: 1", a blank line and "eve", one frame is added and
  // "eve" stays.
  void take_frames() {
    for (size_t end; (end = unparsed_.find("\n\n")) != std::string::npos;) {
      std::istringstream lines(unparsed_.substr(0, end));
      unparsed_.erase(0, end + 2);
      Frame frame;
      bool has_data = false;
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("event: ")) frame.name = line.substr(7);
        if (line.starts_with("data: ")) {
          // With exceptions off, bad JSON gives a discarded value. A throw here would pass through
          // the reader's thread instead of failing one expectation.
          frame.data = json::parse(line.substr(6), nullptr, false);
          has_data = true;
        }
      }
      // Drops blocks without a data line, such as the greeting, which is only a comment in the
      // event stream.
      if (has_data) frames_.push_back(std::move(frame));
    }
  }

  std::function<bool(const std::vector<Frame>&)> done_;
  std::mutex mutex_;
  std::string unparsed_;
  std::vector<Frame> frames_;
  bool connected_ = false, ended_ = false;
  // Last of the members, and started in the constructor's body, so everything the thread uses
  // exists before it runs.
  std::thread thread_;
};

// Holds one copied program, the server it asks for updates and the child processes that occupy
// ports. A test publishes a package, starts the program with the server's address and the public
// key in its environment, and then talks to it over HTTP. The port and token stay the same for the
// whole test, so the same calls reach the program again after it has restarted.
class HeadlessUpdate : public update_server::WithSuiteKeys<> {
 protected:
  void SetUp() override {
    // A skip leaves before the folder is made, and TearDown still runs after it. That is why
    // TearDown has to cope with an empty path and no process.
    if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
    if (!keys) GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
    char name[] = "/tmp/lumra-update-e2e-XXXXXX";
    // mkdtemp writes the final name into the array, so it has to be a writable local and not a
    // literal.
    dir = ::mkdtemp(name);
    fs::create_directories(dir / "bin");
    // Never the build tree's program: the install replaces the file it runs.
    fs::copy_file(LUMRA_APP_BINARY, program());
    original_digest = digest_of(program());
    port = static_cast<uint16_t>(lumra::testing::free_port());
  }
  void TearDown() override {
    // The running program goes first, since its own folder is deleted at the end.
    app.reset();
    for (pid_t pid : listeners) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) fs::remove_all(dir);
  }

  fs::path program() const { return dir / "bin" / "lumra-ai"; }
  // Lists the whole folder, so a temporary file left next to the program fails a test as surely as
  // a missing program.
  std::vector<std::string> bin_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "bin")) names.push_back(e.path().filename().string());
    return names;
  }

  // The name set in the environment here points to the copy, while the macro spelled the same in
  // SetUp is the built program. The bridge settings must still hold after a restart, because the
  // tests then call the same port with the same token.
  void start() {
    ::setenv("LUMRA_APP_BINARY", program().c_str(), 1);
    lumra::testing::AppProcessOptions options;
    options.env = {{"LUMRA_UPDATE_URL", server.feed_url()},
                   {"LUMRA_UPDATE_PUBKEY", keys->public_key_base64()},
                   {"LUMRA_BRIDGE_PORT", std::to_string(port)},
                   {"LUMRA_BRIDGE_TOKEN", token},
                   {"LUMRA_TEST_TIMINGS", "retry_pause=50"},
                   {"NO_COLOR", "1"}};
    app = std::make_unique<lumra::testing::AppProcess>(options);
  }

  // The envelope, or nothing when the connection ended without an answer.
  std::optional<json> ipc(const std::string& command, const json& args = json::object()) {
    httplib::Client client("127.0.0.1", port);
    // An install is answered only after the download and the checks, so the client waits much
    // longer than a simple command needs.
    client.set_read_timeout(std::chrono::seconds(60));
    auto res = client.Post(("/ipc/" + command).c_str(), {{"Authorization", "Bearer " + token}}, args.dump(),
                           "application/json");
    // For the restart tests this is the expected outcome: the process was replaced while the
    // request was still open.
    if (!res) return std::nullopt;
    return json::parse(res->body);
  }

  // Serves `bytes` as the package, offered as 0.2.0 with a signature by
  // `signer` (none: unsigned).
  void publish(std::string bytes, const MinisignKeys* signer, Route route = {}) {
    const fs::path file = dir / "package";
    {
      // The inner block closes the file before it is signed. Otherwise bytes still in the buffer
      // would be missing from what the signature covers.
      std::ofstream out(file, std::ios::binary);
      out << bytes;
    }
    const std::string signature = signer ? signer->sign_base64(file) : "";
    // The bytes are moved away here, so writing the file and signing it have to come first.
    route.body = std::move(bytes);
    server.serve("/lumra-ai", std::move(route));
    server.serve(UpdateServer::kFeedPath,
                 {.body = update_server::feed_json("0.2.0", "Signed updates", server.url("/lumra-ai"), signature),
                  .content_type = "application/json"});
  }

  // Each start of the program prints the line once, so 1 means it has not restarted and 2 means it
  // has once. The output is kept in a member so that a failed wait can print what was last seen.
  std::size_t banners() {
    seen = app->output();
    std::size_t n = 0;
    for (size_t at = 0; (at = seen.find("LUMRA bridge listening on", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  UpdateServer server;
  fs::path dir;
  std::string original_digest;
  uint16_t port = 0;
  const std::string token = "e2e-update-token-0123456789abcdef";
  std::unique_ptr<lumra::testing::AppProcess> app;
  std::vector<pid_t> listeners;
  std::string seen;
};

TEST_F(HeadlessUpdate, CheckForUpdatesAnswersTheOfferAndAnnouncesIt) {
  // A check reads only the feed, so the package's content does not matter here.
  publish("unused", keys.get());
  start();
  auto announced = [](const std::vector<Frame>& frames) {
    for (const auto& f : frames)
      if (f.name == "update-available") return true;
    return false;
  };
  // The callback ends the stream at the first announcement, so waiting for the end below is also
  // waiting for the event.
  EventReader events(port, token, announced);
  ASSERT_TRUE(events.wait_connected());
  auto answer = ipc("check_for_updates");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->dump(), R"({"ok":true,"value":{"version":"0.2.0","notes":"Signed updates"}})");
  ASSERT_TRUE(events.wait_ended(std::chrono::seconds(10)));
  auto frames = events.frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().name, "update-available");
  EXPECT_EQ(frames.back().data.dump(), R"({"version":"0.2.0","notes":"Signed updates"})");
}

TEST_F(HeadlessUpdate, InstallReplacesTheProgramAndTheSameProcessStartsIt) {
  // The loader ignores bytes after the end of the executable image, so the package still runs as
  // the same program but has another digest. That is also why the version asked for below is still
  // 0.1.17.
  std::string package = read_all(program()) + "\nappended by the update test\n";
  // Digest and size are taken now because publish receives the package by move.
  const std::string package_digest = digest_of_bytes(package);
  const std::size_t package_size = package.size();
  publish(std::move(package), keys.get(), Route{.piece = 1 << 20});
  start();
  const pid_t pid = app->pid();
  // The update's restart runs the exit handling: the model ports are freed.
  const pid_t model_port_holder = lumra::testing::listen_in_child(8090);
  ASSERT_GT(model_port_holder, 0);
  listeners.push_back(model_port_holder);

  // This reader does not stop by itself, so an ended stream means that the process closed the
  // connection.
  EventReader events(port, token, [](const std::vector<Frame>&) { return false; });
  ASSERT_TRUE(events.wait_connected());
  // Starts with a value, so that an empty optional later proves the call returned without an
  // answer and was not just left unset.
  std::optional<json> answer = json("not yet");
  // The call blocks until the process is replaced, so it gets a thread of its own while this one
  // watches the stream. The join below makes the answer readable here.
  std::thread install([&] { answer = ipc("install_update"); });
  // The stream ends when the process execs.
  ASSERT_TRUE(events.wait_ended(std::chrono::seconds(60))) << app->output();
  install.join();
  EXPECT_FALSE(answer) << answer->dump();

  ASSERT_TRUE(lumra::testing::wait_until([&] { return banners() >= 2; }, std::chrono::seconds(20))) << seen;
  // An exec keeps the process id, where a newly spawned process would have another. The next line
  // checks that the process has not ended.
  EXPECT_EQ(app->pid(), pid);
  EXPECT_FALSE(app->wait(std::chrono::seconds(0)));
  // Linux adds " (deleted)" to this link when the running image has been unlinked, so an exact
  // match shows that the new file is the one running.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"), program());
  EXPECT_TRUE(digest_of(program()) == package_digest) << "the installed program is not the package";
  EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});
  EXPECT_EQ(fs::status(program()).permissions() & fs::perms::all, fs::perms(0755));
  auto version = ipc("get_current_version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->dump(), R"({"ok":true,"value":"0.1.17"})");
  // With WNOHANG, waitpid returns the child's id only once it has ended. The port holder being
  // gone shows that the exit handling ran before the restart.
  EXPECT_EQ(::waitpid(model_port_holder, nullptr, WNOHANG), model_port_holder);

  std::vector<json> statuses;
  for (const auto& f : events.frames())
    if (f.name == "update-status") statuses.push_back(f.data);
  ASSERT_GE(statuses.size(), 4u) << json(statuses).dump();
  EXPECT_EQ(statuses.front().dump(), R"({"message":"Downloading update...","status":"downloading"})");
  EXPECT_EQ(statuses[statuses.size() - 2].dump(), R"({"message":"Installing update...","status":"installing"})");
  EXPECT_EQ(statuses.back().dump(), "{\"message\":\"Update installed \xE2\x80\x94 restarting...\",\"status\":\"ready\"}");
  std::uint64_t last = 0;
  // Skips the first status and the last two, which carry no percentage. With six statuses the loop
  // covers indexes 1 to 3.
  for (size_t i = 1; i + 2 < statuses.size(); ++i) {
    const json& s = statuses[i];
    ASSERT_EQ(s["status"], "downloading") << s.dump();
    const std::uint64_t percent = s["percent"];
    EXPECT_GE(percent, 5u);
    EXPECT_LE(percent, 99u);
    // The last value starts at 0, so the first report needs at least 5 and each later one at least
    // 5 more than the one before: 5, 10, 16 passes and 5, 9 does not.
    EXPECT_GE(percent, last + 5) << json(statuses).dump();
    last = percent;
  }
  EXPECT_GE(statuses.size(), 6u) << "too few progress reports for a file of " << package_size << " bytes";
}

TEST_F(HeadlessUpdate, RefusedPackagesLeaveTheProgramAsItWasAndTheApplicationAnswering) {
  const std::string package = "#!/bin/sh\necho a small stand-in for the new program\n";
  // One process serves all the cases, so each refusal also has to leave it able to take the next
  // install.
  start();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"tampered",
            [&] {
              publish(package, keys.get());
              server.serve("/lumra-ai", Route{.body = package + "# one more line\n"});
            },
            "Update install failed: The update's signature does not match its content"},
           {"unsigned", [&] { publish(package, nullptr); }, "Update install failed: the update is not signed"},
           {"signed with another key", [&] { publish(package, other.get()); },
            "Update install failed: The update is signed with another key"},
           {"not found",
            [&] {
              publish(package, keys.get());
              server.serve("/lumra-ai", Route{.status = 404, .body = "Not found"});
            },
            "Update install failed: Download request failed with status: 404 Not Found"},
       }) {
    SCOPED_TRACE(c.name);
    // The tampered and missing cases publish first and then replace only the package's route. The
    // feed goes on offering the signature of the original bytes.
    c.arrange();
    auto answer = ipc("install_update");
    ASSERT_TRUE(answer);
    ASSERT_EQ((*answer)["ok"], false) << answer->dump();
    EXPECT_EQ((*answer)["error"].get<std::string>().find(c.error), 0u) << answer->dump();
    auto version = ipc("get_current_version");
    ASSERT_TRUE(version);
    EXPECT_EQ((*version)["value"], "0.1.17");
    EXPECT_TRUE(digest_of(program()) == original_digest) << "the program changed";
    EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});
  }
  // Still the first start's line alone: none of the refusals led to a restart.
  EXPECT_EQ(banners(), 1u);
}

TEST_F(HeadlessUpdate, RestartAppGetsNoAnswerAndTheApplicationAnswersAgain) {
  start();
  const pid_t pid = app->pid();
  // restart_app skips the exit handling: a relay-port listener survives.
  const pid_t relay_port_holder = lumra::testing::listen_in_child(8765);
  ASSERT_GT(relay_port_holder, 0);
  listeners.push_back(relay_port_holder);

  // The process replaces itself instead of answering, so the connection ends without a response.
  EXPECT_FALSE(ipc("restart_app"));
  ASSERT_TRUE(lumra::testing::wait_until([&] { return banners() >= 2; }, std::chrono::seconds(20))) << seen;
  EXPECT_EQ(app->pid(), pid);
  auto version = ipc("get_current_version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->dump(), R"({"ok":true,"value":"0.1.17"})");
  // A result of 0 means the child is still running, the opposite of what the install test expects
  // of its port holder.
  EXPECT_EQ(::waitpid(relay_port_holder, nullptr, WNOHANG), 0);
}

}  // namespace
}  // namespace lumra::updater
