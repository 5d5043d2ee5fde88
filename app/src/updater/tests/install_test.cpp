// install_update in-process against the stand-in service, with a per-run
// minisign key; the restart is the test's hook.
#include "updater/install_update.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <thread>

#include "update_server/minisign_keys.h"
#include "update_server/suite_keys.h"
#include "updater/install.h"
#include "updater/tests/updater_fixture.h"

namespace lumra::updater::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using update_server::MinisignKeys;
using update_server::read_all;
using update_server::Route;

// Puts an old program under the fixture's temporary root and installs over it, without a second
// process. A test publishes a package and calls install_update with the fixture's hooks, or
// download_and_install directly when it needs its own limits. The restart is a hook, so control
// returns to the test, which can then look at the file, its folder and the recorded events.
class Install : public update_server::WithSuiteKeys<UpdaterTest> {
 protected:
  void SetUp() override {
    if (!keys) GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
    UpdaterTest::SetUp();
    public_key = keys->public_key_base64();
    fs::create_directories(target().parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the mode is set.
    std::ofstream(target(), std::ios::binary) << old_program;
    fs::permissions(target(), fs::perms(0755));
  }

  fs::path target() const { return root / "bin" / "lumra-ai"; }

  // Serves `bytes` as the package and offers it signed by `signer` (none:
  // no signature).
  void publish(const std::string& bytes, const MinisignKeys* signer, Route route = {}) {
    const fs::path file = root / "package";
    // Closed at once as well, so the signature covers the whole package.
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string signature = signer ? signer->sign_base64(file) : "";
    route.body = bytes;
    server.serve("/package", std::move(route));
    offer("0.2.0", server.url("/package"), signature);
  }

  // The payloads stay as text, so key order and the exact wording are compared too.
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    for (const auto& e : events_named("update-status")) out.push_back(e.payload);
    return out;
  }
  // Shows anything an install leaves beside the program, not just the program itself.
  std::vector<std::string> bin_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target().parent_path())) names.push_back(e.path().filename().string());
    return names;
  }

  const std::string old_program = "#!/bin/sh\necho old\n";
};

const std::string kDownloading = R"({"message":"Downloading update...","status":"downloading"})";
const std::string kInstalling = R"({"message":"Installing update...","status":"installing"})";
// An ordinary literal, because a raw one would keep the escapes as typed. The three bytes are the
// UTF-8 form of a long dash.
const std::string kReady = "{\"message\":\"Update installed \xE2\x80\x94 restarting...\",\"status\":\"ready\"}";
std::string progress(int percent) {
  return R"({"message":"Downloading update...","percent":)" + std::to_string(percent) + R"(,"status":"downloading"})";
}

TEST_F(Install, ReportsProgressInstallsExecutableThenRestarts) {
  // 200,011 bytes in pieces of 4,000 is about 2 % a piece, so a report is due after roughly three
  // pieces. That leaves room for well over the two progress reports asked for below, even when the
  // network joins some pieces.
  const std::string package = std::string(200'000, 'n') + "new program";
  publish(package, keys.get(), Route{.piece = 4000});
  ASSERT_TRUE(install_update(*app, hooks));
  // The hook counts instead of restarting, which is why install_update can return and the file can
  // be examined.
  EXPECT_EQ(restarts.load(), 1);
  EXPECT_EQ(read_all(target()), package);
  struct stat info {};
  ASSERT_EQ(::stat(target().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});

  // The first report, reports at 5 % or more and each at least 5 points
  // above the one before, up to 99 at most (pieces arrive as the network
  // groups them), then the two steps.
  auto seen = statuses();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), kDownloading);
  EXPECT_EQ(seen[seen.size() - 2], kInstalling);
  EXPECT_EQ(seen.back(), kReady);
  int last = 0;
  for (std::size_t i = 1; i + 2 < seen.size(); ++i) {
    const json report = json::parse(seen[i]);
    const int percent = report.at("percent");
    // Building the payload again from its percentage proves that the report holds no other fields.
    EXPECT_EQ(seen[i], progress(percent));
    EXPECT_GE(percent, last + 5) << seen[i];
    EXPECT_LE(percent, 99);
    last = percent;
  }
  EXPECT_GE(seen.size(), 6u) << "too few reports for " << package.size() << " bytes in pieces of 4,000";
  bool asked_for_octets = false;
  // The server's log holds the feed's requests too, so the path has to match along with the
  // accepted type.
  for (const auto& r : server.requests()) asked_for_octets |= r.path == "/package" && r.accept == "application/octet-stream";
  EXPECT_TRUE(asked_for_octets);
}

TEST_F(Install, WithoutAnAnnouncedLengthOnlyTheStepsAreReported) {
  publish("legacy signed, sent chunked", nullptr);
  const fs::path file = root / "package";
  // publish was called without a signer only to write the file and route. This second offer
  // carries the signature in the older format, which has to be accepted as well.
  offer("0.2.0", server.url("/package"), update_server::base64(keys->sign(file, /*legacy=*/true)));
  // Neither the feed nor the download gives a length, so there is no total to work a percentage
  // from, and only the three steps are reported.
  server.serve("/package", Route{.body = "legacy signed, sent chunked", .content_length = false, .piece = 3});
  ASSERT_TRUE(install_update(*app, hooks));
  EXPECT_EQ(read_all(target()), "legacy signed, sent chunked");
  EXPECT_EQ(statuses(), (std::vector<std::string>{kDownloading, kInstalling, kReady}));
}

// Failures fall into three groups. With no usable offer, the error has no prefix and nothing is
// reported. An unusable signature or a failed download shows the downloading step only. A
// signature that does not fit shows both steps, since it can be judged only once the bytes are
// there.
TEST_F(Install, EveryFailureKeepsTheInstalledProgramAndLeavesNoSideFile) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    bool downloaded;  // the "installing" step was reached
  };
  const std::string package = "the new program";
  for (const Case& c : std::vector<Case>{
           {"tampered",
            [&] {
              publish(package, keys.get());
              // The altered text is as long as the original, 15 characters, so no length check
              // could catch it and only the signature can. The case cut short has no announced
              // length for the same reason: its end looks like a normal one.
              server.serve("/package", Route{.body = "the new pr0gram"});
            },
            "Update install failed: The update's signature does not match its content", true},
           {"unsigned", [&] { publish(package, nullptr); }, "Update install failed: the update is not signed", false},
           {"signed with another key", [&] { publish(package, other.get()); },
            "Update install failed: The update is signed with another key", true},
           {"not found",
            [&] {
              publish(package, keys.get());
              server.serve("/package", Route{.status = 404, .body = "gone"});
            },
            "Update install failed: Download request failed with status: 404 Not Found", false},
           {"garbled signature",
            [&] {
              publish(package, keys.get());
              offer("0.2.0", server.url("/package"), "not*base64");
            },
            "Update install failed: Invalid update signature: not Base64: ", false},
           {"redirected to plain http elsewhere",
            [&] {
              publish(package, keys.get());
              server.serve("/package", Route{.status = 302, .location = "http://mirror.example.test/lumra-ai"});
            },
            "Update install failed: Redirect refused: http://mirror.example.test/lumra-ai", false},
           {"cut short",
            [&] {
              publish(package, keys.get());
              server.serve("/package", Route{.status = 200, .body = "the new", .content_length = false});
            },
            "Update install failed: The update's signature does not match its content", true},
           {"up to date", [&] { offer("0.1.17"); }, "No update available", false},
           {"feed down", [&] { feed_status(502); }, "Update feed answered with status: 502 Bad Gateway", false},
       }) {
    SCOPED_TRACE(c.name);
    {
      // Events pile up over the cases, and the step checks below need those of this case alone.
      std::lock_guard guard(events_mutex);
      events.clear();
    }
    c.arrange();
    auto installed = install_update(*app, hooks);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().find(c.error), 0u) << installed.error();
    EXPECT_EQ(read_all(target()), old_program);
    EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});
    EXPECT_EQ(restarts.load(), 0);
    auto seen = statuses();
    // The prefix marks the errors that arise after the downloading step was announced, so it also
    // tells whether any status is expected.
    const bool started = c.error.starts_with("Update install failed");
    EXPECT_EQ(!seen.empty(), started);
    if (started) {
      EXPECT_EQ(seen.front(), kDownloading);
    }
    EXPECT_EQ(std::find(seen.begin(), seen.end(), kInstalling) != seen.end(), c.downloaded);
    // The ready message may be sent only after the program has been replaced, so no failure may
    // show it.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), kReady), seen.end());
  }
  // Not configured: the text as it stands, nothing reported.
  hooks.settings = []() -> Result<UpdaterSettings> { return fail(kNotConfigured); };
  EXPECT_EQ(install_update(*app, hooks).error(), "Updates are not configured in this build");
}

TEST_F(Install, APackageBeyondTheLimitIsRefusedFromItsAnnouncedOrActualLength) {
  const std::string package(5000, 'p');
  publish(package, keys.get());
  // Built by hand because download_and_install takes the offer itself and does not read the feed.
  // The size is left out, so only the download's own length can be judged.
  auto offered = FeedOffer{"0.2.0", "", server.url("/package"), keys->sign_base64(root / "package")};
  DownloadLimits small;
  small.max_bytes = 4999;
  auto announced = download_and_install(offered, public_key, target(), {}, small);
  ASSERT_FALSE(announced);
  // The announced length is known before any content, so the message can name it. Without a
  // length, the download is stopped as it passes the limit and the total stays unknown, hence the
  // shorter message below.
  EXPECT_EQ(announced.error(), "the update is too large (5000 bytes)");
  server.serve("/package", Route{.body = package, .content_length = false, .piece = 1000});
  auto streamed = download_and_install(offered, public_key, target(), {}, small);
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error(), "the update is too large");
  EXPECT_EQ(read_all(target()), old_program);
  EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});
  // The limit is inclusive: 5000 bytes pass at 5000 and fail at 4999. The route still sends no
  // length, so the count is made on the bytes that arrive.
  small.max_bytes = 5000;
  EXPECT_TRUE(download_and_install(offered, public_key, target(), {}, small));
}

TEST_F(Install, TheDeclaredLengthIsCheckedFirstAndNothingPastTheBoundIsWritten) {
  const std::string package(5000, 'p');
  publish(package, keys.get());
  const std::string signature = keys->sign_base64(root / "package");
  struct Case {
    const char* name;
    std::optional<std::uint64_t> feed_size;
    Route route;
    std::string error;       // empty: installed
    std::uint64_t at_most;   // bytes that may have been written
    bool fetched = true;     // the package was asked for at all
  };
  DownloadLimits limits;
  // Two bounds apply: 10,000 when a length is declared and 2,000 when nobody declares one. The
  // last row installs 5,000 bytes with no size in the feed, because the length announced by the
  // download is enough to use the higher bound.
  limits.max_bytes = 10'000;
  limits.max_undeclared_bytes = 2000;
  const Route chunked{.body = package, .content_length = false, .piece = 500};
  // The feed's 10,001 is refused without a request for the package. A feed size of 4,000 against
  // an announced 5,000 is refused before the first byte is written. With no announced length, the
  // feed's size becomes the bound: 3,000 stops the download there, and 6,000 lets all 5,000 bytes
  // in before it is found to be short.
  for (const Case& c : std::vector<Case>{
           {"the feed declares more than the limit", 10'001, {.body = package}, "the update is too large (10001 bytes)", 0,
            false},
           {"the download announces another length than the feed", 4000, {.body = package},
            "the download's length (5000 bytes) is not the update's (4000 bytes)", 0},
           {"sent without a length, past the feed's", 3000, chunked, "the update is too large (more than 3000 bytes)",
            3000},
           {"sent without a length, short of the feed's", 6000, chunked, "the download ended early", 5000},
           {"declared by nobody, past the bound for that", std::nullopt, chunked,
            "the update is too large (more than 2000 bytes)", 2000},
           {"declared by the feed only, and right", 5000, chunked, "", 5000},
           {"declared by the download only", std::nullopt, {.body = package, .piece = 500}, "", 5000},
       }) {
    SCOPED_TRACE(c.name);
    Route route = c.route;
    route.body = package;
    server.serve("/fresh", route);
    // The log grows over the rows, so a request for this row shows as a count above this one.
    const std::size_t asked_before = server.requests().size();
    std::uint64_t written = 0;
    InstallProgress counting;
    // Adds up the length of each piece reported, which gives the bytes that at_most is held
    // against.
    counting.on_piece = [&](std::uint64_t length, std::optional<std::uint64_t>) { written += length; };
    FeedOffer offered{"0.2.0", "", server.url("/fresh"), signature, c.feed_size};
    auto installed = download_and_install(offered, public_key, target(), counting, limits);
    if (c.error.empty()) {
      EXPECT_TRUE(installed) << installed.error();
      EXPECT_EQ(read_all(target()), package);
      // The next rows expect the old program again, so a successful row puts it back.
      std::ofstream(target(), std::ios::binary) << old_program;
    } else {
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error(), c.error);
      EXPECT_EQ(read_all(target()), old_program);
    }
    EXPECT_LE(written, c.at_most);
    EXPECT_EQ(server.requests().size() > asked_before, c.fetched);
    EXPECT_EQ(bin_entries(), std::vector<std::string>{"lumra-ai"});
  }
}

TEST_F(Install, ASizeInTheFeedIsHeldToAndReportedAsTheCommandsFailure) {
  const std::string package(3000, 'q');
  publish(package, keys.get(), Route{.content_length = false, .piece = 700});
  // The package has 3,000 bytes and is sent without a length, so the 2,100 from the feed is the
  // bound that stops it. The error now has the command's prefix, which download_and_install does
  // not add by itself.
  offer("0.2.0", server.url("/package"), keys->sign_base64(root / "package"), 2100);
  auto installed = install_update(*app, hooks);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Update install failed: the update is too large (more than 2100 bytes)");
  EXPECT_EQ(read_all(target()), old_program);
  // The same package and route with the right size installs, so it was the declared size that
  // caused the refusal.
  offer("0.2.0", server.url("/package"), keys->sign_base64(root / "package"), 3000);
  ASSERT_TRUE(install_update(*app, hooks));
  EXPECT_EQ(read_all(target()), package);
}

TEST_F(Install, ASecondInstallWhileOneRunsIsRefused) {
  publish("new", keys.get());
  // The first promise says that the hook has been reached, and the second lets it go on. Together
  // they hold one install open at a known point, with no sleeping or guessing.
  std::promise<void> restarting, release;
  auto released = release.get_future().share();
  // A promise can be set only once, so this hook must be replaced before another install reaches
  // the restart.
  hooks.restart = [&]() -> Status {
    restarting.set_value();
    released.wait();
    return fail("stopped by the test");
  };
  std::thread first([&] {
    auto installed = install_update(*app, hooks);
    EXPECT_EQ(installed.error(), "The update is installed but the restart failed: stopped by the test");
  });
  // Without this wait the second call could come before the first has begun, and would then run as
  // a normal install.
  restarting.get_future().wait();
  EXPECT_EQ(install_update(*app, hooks).error(), "Update already in progress");
  release.set_value();
  // The thread uses the hooks until it ends, so it has to be joined before the restart hook is
  // replaced.
  first.join();
  // Once it has ended, another may run.
  hooks.restart = [] { return Status{}; };
  // A failed restart has to clear the in-progress mark as well. The offer is still newer than the
  // running version, so the same package can be installed again.
  EXPECT_TRUE(install_update(*app, hooks));
}

}  // namespace
}  // namespace lumra::updater::testing
