// The model download on an application state against a loopback server:
// events and progress, failures, cancel, one writer per partial file, the
// digest and a full disk. A pair of servers is held in every test, so a
// completed download starts no stack.
#include "mlx/model_download.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "test_support/download_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_until.h"
#include "byte_sizes.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;
using testing::DownloadReply;
using testing::DownloadServer;
using testing::Framing;
using testing::pattern_bytes;
using testing::ScopedEnv;
using testing::TempDir;
using testing::wait_until;
using namespace std::chrono_literals;


// Reads in binary so no byte is altered. A file that cannot be opened gives an empty string, so a
// comparison with expected bytes fails instead of throwing.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The digest as sha256sum computes it.
std::string sha256sum(const std::string& bytes, const TempDir& dir) {
  const auto file = dir.write("digest-input", bytes);
  FILE* pipe = ::popen(("sha256sum " + file.string()).c_str(), "r");
  // Zeroed, and longer than a digest, so taking 64 characters below stays inside the buffer even
  // if the line is short.
  char line[128] = {};
  if (!pipe || !std::fgets(line, sizeof line, pipe)) return "";
  ::pclose(pipe);
  // The tool prints the digest first and the file name after it; the first 64 characters are the
  // hexadecimal digest.
  return std::string(line, 64);
}

// Holds one application state, one loopback server and a recording of the events the state emits.
// Tests call download() or download_async(), then compare the recorded events, the progress record
// and the files in the models folder.
class ModelDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values from the surrounding shell would otherwise change the address, the expected digest or
    // the time limits.
    env.unset("LUMRA_MODEL_URL").unset("LUMRA_MODEL_SHA256").unset("LUMRA_TEST_TIMINGS");
    state::AppStateOptions options;
    options.data_dir = dir.path() / "lumra-ai";
    // The store fails to open on purpose; the state is still created, and the result is
    // dereferenced below without a check.
    options.open_store = []() -> Result<store::LocalStore> { return fail("no store in these tests"); };
    app = *state::create_app_state(options);
    // One ChildProcess object fills both places of the pair.
    auto held = std::make_shared<state::ChildProcess>();
    app->inference.hold_children(state::ServerChildren{held, held});
    // The callback runs on whichever thread emits, which is the async one in download_async()
    // tests, so it takes the lock that the readers below also take.
    app->events.subscribe([this](const std::string& name, const nlohmann::ordered_json& payload) {
      std::lock_guard<std::mutex> guard(events_mutex);
      // Going through text turns ordered_json into plain json, whose keys are sorted. Comparisons
      // on events_ therefore do not depend on field order; dumps_ keeps the text as emitted for
      // the test that does check the order.
      if (name == kDownloadEvent) events_.push_back(json::parse(payload.dump()));
      dumps_.push_back(name + " " + payload.dump());
    });
  }
  // The cancel tests leave replies stalled for up to 60 s on the server. They are released here,
  // before the fixture's members are destroyed.
  void TearDown() override { server.release_stalls(); }

  // Returns when the download has ended, so files and events can be checked right after it. An
  // empty optional leaves the choice of address to the environment.
  Status download(const std::optional<std::string>& url) { return start_model_download({app, &runtime}, url); }
  // The address is captured by value because callers pass a temporary. launch::async forces a
  // separate thread; a deferred call would not start until get(), and the waits on progress would
  // time out.
  std::future<Status> download_async(const std::string& url) {
    return std::async(std::launch::async, [this, url] { return download(url); });
  }
  // Hands out a copy, so a test can walk the list while a running download adds to it.
  std::vector<json> events() {
    std::lock_guard<std::mutex> guard(events_mutex);
    return events_;
  }
  std::vector<std::string> dumps() {
    std::lock_guard<std::mutex> guard(events_mutex);
    return dumps_;
  }
  // The count in the newest event, or 0 before the first one. A cancel emits a zeroed record, so
  // the value falls back to 0 and a later wait cannot be satisfied by an earlier download.
  uint64_t downloaded() {
    auto all = events();
    return all.empty() ? 0 : all.back()["downloaded_bytes"].get<uint64_t>();
  }
  // Parsed into plain json as well, which is why the expected texts for this record list their
  // keys alphabetically.
  json progress() { return json::parse(get_download_progress(*app).dump()); }

  // The name is fixed and does not follow the address that was downloaded from.
  std::filesystem::path target() const { return app->data_dir / "models" / "lumra-Q4_K_M.gguf"; }
  std::filesystem::path partial() const { return app->data_dir / "models" / "lumra-Q4_K_M.gguf.part"; }

  // Failure after the request went out: the command's error is the
  // message of the Error record, emitted last, and nothing is left.
  void expect_error_record(const Status& result, const std::string& message) {
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(result);
    auto all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()["status"], "Checking");
    // A failed status is an object with the single key Error, unlike the plain strings of the
    // other states.
    EXPECT_EQ(all.back()["status"], json({{"Error", {{"message", message}}}}));
    // The stored record keeps the error after the command has returned, while in_progress is
    // cleared so that another download can start.
    EXPECT_EQ(progress()["status"], all.back()["status"]);
    EXPECT_EQ(progress()["in_progress"], false);
    EXPECT_FALSE(std::filesystem::exists(partial()));
    EXPECT_FALSE(std::filesystem::exists(target()));
  }

  ScopedEnv env;
  TempDir dir;
  DownloadServer server;
  state::Runtime runtime;
  std::shared_ptr<state::AppState> app;
  // Guards both lists below. It is not recursive, so a test must not hold it while it calls
  // download(), whose events take it too.
  std::mutex events_mutex;
  std::vector<json> events_;
  // Events of every name, each as its name, a space and the payload text.
  std::vector<std::string> dumps_;
};

TEST_F(ModelDownload, CompletesWithAnEventPerPieceInFieldOrderAndTheFileEqualsTheSource) {
  // 3 * 1048576 + 1000 = 3146728 bytes: twelve full 256 KiB pieces and a rest of 1000 bytes, so
  // the short last piece is covered too.
  const uint64_t size = 3 * MiB + 1000;
  // The address's own file name does not matter.
  server.route("/files/other-name.bin", {.size = size, .piece = MiB});
  ASSERT_TRUE(download(server.url("/files/other-name.bin")));

  EXPECT_EQ(read_all(target()), pattern_bytes(0, size));
  EXPECT_FALSE(std::filesystem::exists(partial()));
  const auto all = dumps();
  // The least possible is Checking, Downloading at zero, one piece and Complete.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0],
            R"(model-download-update {"percent":0,"downloaded_bytes":0,"total_bytes":0,"speed_bytes_per_sec":0,"status":"Checking"})");
  // The announced length is reported before any byte is counted.
  EXPECT_EQ(all[1], R"(model-download-update {"percent":0,"downloaded_bytes":0,"total_bytes":3146728,"speed_bytes_per_sec":0,"status":"Downloading"})");
  EXPECT_EQ(all.back(),
            R"(model-download-update {"percent":100,"downloaded_bytes":3146728,"total_bytes":3146728,"speed_bytes_per_sec":0,"status":"Complete"})");
  const auto pieces = events();
  uint64_t previous = 0;
  // Skips the first two events and the last one, which are compared as text above. Writing i + 1 <
  // size() avoids the wrap-around that size() - 1 would have on an empty list.
  for (size_t i = 2; i + 1 < pieces.size(); ++i) {
    const json& e = pieces[i];
    const uint64_t now = e["downloaded_bytes"];
    EXPECT_GT(now, previous);
    // One event per full 256 KiB piece, the last one for what is left.
    if (i + 2 < pieces.size()) { EXPECT_GE(now - previous, 256 * KiB); }
    // A step of 512 KiB or more would mean that two full pieces were reported as one.
    EXPECT_LT(now - previous, 512 * KiB);
    EXPECT_EQ(e["total_bytes"], size);
    // Integer division rounds down: after the first 262144 bytes it is 26214400 / 3146728 = 8.
    EXPECT_EQ(e["percent"], now * 100 / size);
    previous = now;
  }
  EXPECT_EQ(previous, size);
  // Three events without a piece, 3146728 / 262144 = 12 full pieces and one for the rest make at
  // most 16.
  EXPECT_LE(pieces.size(), 3 + size / (256 * KiB) + 1);
  EXPECT_EQ(progress().dump(),
            R"({"downloaded_bytes":3146728,"in_progress":false,"percent":100,"speed_bytes_per_sec":0,"status":"Complete","total_bytes":3146728})");
  EXPECT_FALSE(app->inference.startup());  // a pair is held: no stack start
}

TEST_F(ModelDownload, WithoutAnAnnouncedLengthTotalAndPercentStayZeroUntilComplete) {
  // Chunked marks the end within the body, while Close ends it just by closing the connection.
  // Neither tells the length in advance.
  for (Framing framing : {Framing::Chunked, Framing::Close}) {
    SCOPED_TRACE(static_cast<int>(framing));
    const uint64_t size = MiB + 7;
    server.route("/plain", {.size = size, .framing = framing});
    ASSERT_TRUE(download(server.url("/plain")));
    const auto all = events();
    for (size_t i = 1; i + 1 < all.size(); ++i) {
      EXPECT_EQ(all[i]["status"], "Downloading");
      EXPECT_EQ(all[i]["total_bytes"], 0);
      EXPECT_EQ(all[i]["percent"], 0);
    }
    // Only on completion does the total become the number of bytes received, here 1048576 + 7, and
    // the percentage jump from 0 to 100.
    EXPECT_EQ(all.back(), json::parse(R"({"percent":100,"downloaded_bytes":1048583,"total_bytes":1048583,"speed_bytes_per_sec":0,"status":"Complete"})"));
    EXPECT_EQ(read_all(target()), pattern_bytes(0, size));
    // Without this the second framing could pass on the file left by the first. The events are
    // cleared for the same reason.
    std::filesystem::remove(target());
    std::lock_guard<std::mutex> guard(events_mutex);
    events_.clear();
  }
}

TEST_F(ModelDownload, FailuresBeforeAndDuringTheBodyAreErrorRecordsAndLeaveNothing) {
  // Brings the silence limit down to 300 ms, so the 20 s stall below fails quickly.
  env.set("LUMRA_TEST_TIMINGS", "download_silence=300");
  server.route("/missing", {.status = 404, .size = 9});
  server.route("/broken", {.status = 500, .size = 0});
  // Here the announced length of 2 MiB gives the cut away; in the chunked case it is the missing
  // end of the chunks.
  server.route("/short", {.size = 2 * MiB, .cut_at = MiB});
  server.route("/short-chunked", {.size = 2 * MiB, .framing = Framing::Chunked, .cut_at = MiB});
  server.route("/stalled", {.size = 2 * MiB, .stall_at = MiB, .stall = 20s});
  // /hop0 to /hop10 redirect, each to the next. Starting at /hop0 takes eleven redirects to reach
  // /hop11, one over the limit of ten; starting at /hop1 takes exactly ten.
  for (int hop = 0; hop < 11; ++hop)
    server.route("/hop" + std::to_string(hop),
                 {.status = 302, .size = 0, .location = "/hop" + std::to_string(hop + 1)});
  server.route("/hop11", {.size = 10});

  struct Case {
    std::string url;
    std::string error;  // exact, or the start of it
    bool prefix = false;
  };
  const std::vector<Case> cases = {
      {server.url("/missing"), "Server returned 404 Not Found"},
      {server.url("/broken"), "Server returned 500 Internal Server Error"},
      {server.url("/short"), "Transferred a partial file", true},
      {server.url("/short-chunked"), "Transferred a partial file", true},
      {server.url("/stalled"), "Timeout was reached: no data received for 300 milliseconds"},
      {server.url("/hop0"), "Number of redirects hit maximum amount: Maximum (10) redirects followed"},
      {"http://127.0.0.1:1/nothing-listens", "Couldn't connect to server", true},
      {"ftp://127.0.0.1/model", "Unsupported protocol: ftp://127.0.0.1/model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    {
      // The inner block frees the lock before download() runs, whose events need it on this same
      // thread.
      std::lock_guard<std::mutex> guard(events_mutex);
      events_.clear();
    }
    Status result = download(c.url);
    ASSERT_FALSE(result);
    if (c.prefix)
      EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
    else
      EXPECT_EQ(result.error(), c.error);
    // The message was compared above; this checks that the record carries the same text and that
    // no file remains.
    expect_error_record(result, result.error());
  }
  // Ten hops are followed.
  ASSERT_TRUE(download(server.url("/hop1"))) << events().back().dump();
  EXPECT_EQ(read_all(target()), pattern_bytes(0, 10));
}

TEST_F(ModelDownload, TheSilenceBoundIsPerStretchSoASlowLongBodyCompletes) {
  // Each 100 ms gap stays under the 300 ms limit, so the download passes only if the count of
  // silence starts again when data arrives.
  env.set("LUMRA_TEST_TIMINGS", "download_silence=300");
  // Twelve pieces 100 ms apart: 1.2 s in all, four times the bound.
  server.route("/slow", {.size = 12 * 16 * KiB, .piece = 16 * KiB, .piece_pause = 100ms});
  ASSERT_TRUE(download(server.url("/slow")));
  EXPECT_EQ(read_all(target()), pattern_bytes(0, 12 * 16 * KiB));
}

TEST_F(ModelDownload, TheDigestIsCheckedBeforeTheRename) {
  const uint64_t size = 2 * MiB;
  const std::string full = sha256sum(pattern_bytes(0, size), dir);
  // The digest of the first MiB, which is all that /cut delivers before it closes.
  const std::string half = sha256sum(pattern_bytes(0, MiB), dir);
  // The helper returns an empty string when the tool cannot be run, which would make the
  // comparisons below meaningless.
  ASSERT_EQ(full.size(), 64u);
  std::string upper = full;
  // toupper is undefined for negative values, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Without a length a cut connection looks like the end of the body.
  server.route("/cut", {.size = size, .framing = Framing::Close, .cut_at = MiB});
  server.route("/whole", {.size = size, .framing = Framing::Close});

  env.set("LUMRA_MODEL_SHA256", full);
  Status cut = download(server.url("/cut"));
  ASSERT_FALSE(cut);
  // The command returns the short text while the record names both digests. That is why the helper
  // is given the full message here instead of cut.error().
  EXPECT_EQ(cut.error(), "Hash mismatch");
  expect_error_record(cut, "Hash mismatch: expected " + full + " got " + half);

  env.set("LUMRA_MODEL_SHA256", std::string(64, '0'));
  Status wrong = download(server.url("/whole"));
  expect_error_record(wrong, "Hash mismatch: expected " + std::string(64, '0') + " got " + full);

  // Upper-case digits must match the same digest: the comparison ignores case.
  env.set("LUMRA_MODEL_SHA256", upper);
  ASSERT_TRUE(download(server.url("/whole")));
  EXPECT_EQ(read_all(target()), pattern_bytes(0, size));

  // Not a digest: refused before anything is fetched.
  std::filesystem::remove(target());
  // An unchanged request count afterwards shows that the value was refused without contacting the
  // server.
  const int before = server.requests("/whole");
  env.set("LUMRA_MODEL_SHA256", "abc");
  Status refused = download(server.url("/whole"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "LUMRA_MODEL_SHA256 is not a SHA-256 digest (64 hexadecimal digits)");
  EXPECT_EQ(server.requests("/whole"), before);
  EXPECT_EQ(progress()["in_progress"], false);
}

TEST_F(ModelDownload, TheAddressIsTheArgumentElseTheVariableElseNone) {
  server.route("/from-variable", {.size = 10});
  server.route("/from-argument", {.size = 20});
  env.set("LUMRA_MODEL_URL", server.url("/from-variable"));
  EXPECT_EQ(model_download_url(), server.url("/from-variable"));
  // No argument, so the variable decides. The next call passes an argument while the variable is
  // still set, and the argument wins; the sizes 10 and 20 tell which body is in the file.
  ASSERT_TRUE(download(std::nullopt));
  ASSERT_TRUE(download(server.url("/from-argument")));
  EXPECT_EQ(server.requests("/from-variable"), 1);
  EXPECT_EQ(server.requests("/from-argument"), 1);
  EXPECT_EQ(read_all(target()).size(), 20u);

  // This build names no address of its own.
  env.unset("LUMRA_MODEL_URL");
  std::filesystem::remove(target());
  EXPECT_EQ(model_download_url(), "");
  Status none = download(std::nullopt);
  // The text says what to do, with the very path the model is looked for at.
  const std::string expected = "No model download address is set. Place a model file at " + target().string() +
                               ", or set a download address in the LUMRA_MODEL_URL environment variable, then relaunch LUMRA.";
  // Even without an address the attempt goes through Checking to an Error record, so listeners to
  // the events see the reason too.
  expect_error_record(none, expected);
  EXPECT_EQ(none.error(), expected);
}

TEST_F(ModelDownload, ASecondStartIsRefusedAndTheRunningDownloadGoesOn) {
  server.route("/held", {.size = 2 * MiB, .stall_at = 512 * KiB, .stall = 30s});
  auto first = download_async(server.url("/held"));
  // An event with bytes in it proves that the first download is under way. The stall comes at 512
  // KiB, after the first full piece.
  ASSERT_TRUE(wait_until([&] { return downloaded() >= 256 * KiB; }));
  Status second = download(server.url("/held"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Download already in progress");
  EXPECT_EQ(progress()["in_progress"], true);
  // Still one request: the second start was turned away before it reached the server.
  EXPECT_EQ(server.requests("/held"), 1);
  // Has to come before first.get(), which would otherwise sit out the 30 s stall.
  server.release_stalls();
  ASSERT_TRUE(first.get());
  EXPECT_EQ(read_all(target()), pattern_bytes(0, 2 * MiB));
  EXPECT_EQ(progress()["in_progress"], false);
}

TEST_F(ModelDownload, CancelIsSeenWhileTheServerIsSilentAndResetsTheRecord) {
  // 64 pieces 200 ms apart take more than 12 s, so this download is surely still running when it
  // is cancelled. The other route covers complete silence.
  server.route("/slow", {.size = 4 * MiB, .piece = 64 * KiB, .piece_pause = 200ms});
  server.route("/stalled", {.size = 4 * MiB, .stall_at = MiB, .stall = 60s});
  for (const char* path : {"/slow", "/stalled"}) {
    SCOPED_TRACE(path);
    auto running = download_async(server.url(path));
    ASSERT_TRUE(wait_until([&] { return downloaded() >= 64 * KiB; }));
    // Makes the later check meaningful: the partial file was there and has been removed.
    ASSERT_TRUE(std::filesystem::exists(partial()));
    cancel_model_download(*app);
    // One second is far below the 60 s stall, so the cancel cannot be waiting for the next data.
    ASSERT_EQ(running.wait_for(1s), std::future_status::ready);
    Status result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Download cancelled");
    // A cancel is no error for listeners: they get a zeroed Idle record, while the caller gets the
    // error text.
    EXPECT_EQ(events().back().dump(),
              R"({"downloaded_bytes":0,"percent":0,"speed_bytes_per_sec":0,"status":"Idle","total_bytes":0})");
    EXPECT_EQ(progress().dump(),
              R"({"downloaded_bytes":0,"in_progress":false,"percent":0,"speed_bytes_per_sec":0,"status":"Idle","total_bytes":0})");
    EXPECT_FALSE(std::filesystem::exists(partial()));
    EXPECT_FALSE(std::filesystem::exists(target()));
  }
}

TEST_F(ModelDownload, ACancelThenAnImmediateStartHasOneWriterAndOnlyTheOldOneIsCancelled) {
  server.route("/old", {.size = 4 * MiB, .stall_at = MiB, .stall = 60s});
  server.route("/new", {.size = 3 * MiB});
  auto old_download = download_async(server.url("/old"));
  // Three full pieces, 768 KiB. The server stalls at 1 MiB, so the old download cannot finish by
  // itself.
  ASSERT_TRUE(wait_until([&] { return downloaded() >= MiB - 256 * KiB; }));
  const size_t before = events().size();

  cancel_model_download(*app);
  // A start during a running download is refused, but after a cancel it is accepted and waits for
  // the old one to end.
  Status fresh = download(server.url("/new"));  // at once, before the old one noticed
  ASSERT_TRUE(fresh) << fresh.error();
  Status old_result = old_download.get();
  ASSERT_FALSE(old_result);
  EXPECT_EQ(old_result.error(), "Download cancelled");

  // The old download had finished, partial file removed, before the new
  // one began: its reset comes first, then only the new one's events.
  const auto all = events();
  ASSERT_GT(all.size(), before + 2);
  EXPECT_EQ(all[before]["status"], "Idle");
  EXPECT_EQ(all[before + 1]["status"], "Checking");
  // The old body had 4 MiB, so a total of 3 MiB in each of these events shows that none came from
  // the old download.
  for (size_t i = before + 2; i + 1 < all.size(); ++i) EXPECT_EQ(all[i]["total_bytes"], 3 * MiB);
  EXPECT_EQ(all.back()["status"], "Complete");
  EXPECT_EQ(read_all(target()), pattern_bytes(0, 3 * MiB));
  EXPECT_FALSE(std::filesystem::exists(partial()));
  EXPECT_EQ(progress()["in_progress"], false);
}

// The models folder on a 2 MiB file system of its own, in a private mount
// namespace: the test runs itself again inside `unshare -rm`.
TEST_F(ModelDownload, AFullDiskEndsInAnErrorRecordAndFreesThePartialFile) {
  if (!std::getenv("LUMRA_TEST_IN_MOUNT_NAMESPACE")) {
    // Probes first whether namespaces may be created at all; where they may not, the test is
    // skipped instead of failing.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The variable sends the inner run past this branch, so it does not start itself again. The
    // filter limits it to this test, and its error output is joined in for the failure message.
    const std::string command = "LUMRA_TEST_IN_MOUNT_NAMESPACE=1 unshare -rm " + self +
                                " --gtest_filter=ModelDownload.AFullDiskEndsInAnErrorRecordAndFreesThePartialFile 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Exit status 0 is not enough: a run that skipped the test or matched no test exits with 0 as
    // well.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  const std::filesystem::path models = app->data_dir / "models";
  std::filesystem::create_directories(models);
  // The mount is seen only inside the namespace and goes away with it. The folder has to exist
  // before it can be mounted on.
  ASSERT_EQ(::mount("tmpfs", models.c_str(), "tmpfs", 0, "size=2m"), 0) << std::strerror(errno);
  server.route("/big", {.size = 4 * MiB});
  Status result = download(server.url("/big"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No space left on device (os error 28)");
  expect_error_record(result, result.error());
  // Nothing may remain on the small file system, or the failed download would keep it full.
  EXPECT_TRUE(std::filesystem::is_empty(models));
}

}  // namespace
}  // namespace lumra::mlx
