// The update check's gates (the clock set by the test), the user's check,
// dismissal and the pending update, against the stand-in feed.
#include "updater/check.h"

#include <future>

#include "dispatch/dispatcher.h"
#include "state/app_handle.h"
#include "updater/register.h"
#include "updater/tests/updater_fixture.h"

namespace lumra::updater::testing {
namespace {

using nlohmann::json;

using StartupCheck = UpdaterTest;

// The rows sit on both sides of the 604800-second week: an age of exactly 604800 checks, 604799
// does not, and a stored time ahead of the clock holds the check back. The int64 minimum still has
// to count as long ago, although now minus that value does not fit in 64 signed bits. A fraction,
// a text or 18446744073709551615, which is past the signed range, is treated like no stored time.
TEST_F(StartupCheck, RunsOnceAWeekCountingFromTheStoredTime) {
  offer("0.2.0");
  struct Case {
    const char* name;
    std::optional<json> last;  // stored "last_update_check"
    bool checks;
  };
  for (const Case& c : std::vector<Case>{
           {"never checked", std::nullopt, true},
           {"exactly a week ago", now - 604800, true},
           {"a second short of a week", now - 604799, false},
           {"in the future", now + 3600, false},
           {"far in the future", std::numeric_limits<std::int64_t>::max(), false},
           {"far in the past", std::numeric_limits<std::int64_t>::min(), true},
           {"a fraction", 1.5, true},
           {"a text", "1700000000", true},
           {"beyond 64 bits", json::parse("18446744073709551615"), true},
       }) {
    SCOPED_TRACE(c.name);
    // The row without a stored time has to stay first. Later rows leave a value under this key,
    // and the else branch writes an unrelated key instead of clearing this one.
    if (c.last) set_setting("last_update_check", *c.last);
    else ASSERT_TRUE(store::kv_set(*app->store->store, "settings", "unused", 0));
    const std::size_t before = feed_requests();
    startup_check(*app, hooks);
    EXPECT_EQ(feed_requests() - before, c.checks ? 1u : 0u);
    // A check stores the current time and a skipped one leaves the old value as it was.
    // Dereferencing c.last relies on the table: a row that expects no check must give a stored
    // time.
    EXPECT_EQ(setting("last_update_check"), c.checks ? json(now.load()) : *c.last);
  }
}

TEST_F(StartupCheck, OnlyTheBooleanFalseSwitchesItOff) {
  offer("0.2.0");
  // The text "false", the number 0 and null leave the check on, because the switch is compared by
  // type as well as by value.
  for (const json& value : {json(true), json("false"), json(0), json(nullptr)}) {
    set_setting("auto_update_check", value);
    // Each check stores the time, so without this reset the weekly gate would stop the second
    // value's check and hide what the switch does.
    set_setting("last_update_check", 0);
    const std::size_t before = feed_requests();
    startup_check(*app, hooks);
    EXPECT_EQ(feed_requests() - before, 1u) << value.dump();
  }
  set_setting("auto_update_check", false);
  // With 0 stored the weekly gate is open, so only the switch can hold the request back. The 0
  // must also survive: a start with checks switched off does not use up the week.
  set_setting("last_update_check", 0);
  const std::size_t before = feed_requests();
  startup_check(*app, hooks);
  EXPECT_EQ(feed_requests(), before);
  EXPECT_EQ(setting("last_update_check"), json(0));
}

TEST_F(StartupCheck, AFailedCheckStillStoresTheTimeSoTheNextStartWaits) {
  feed_status(503);
  startup_check(*app, hooks);
  EXPECT_EQ(feed_requests(), 1u);
  EXPECT_EQ(setting("last_update_check"), json(now.load()));
  EXPECT_TRUE(events_named("update-available").empty());

  offer("0.2.0");
  // One second short of a week after the failed check, so no second request goes out. The single
  // second added below makes it 604800 and opens the gate.
  now += 604799;
  startup_check(*app, hooks);
  EXPECT_EQ(feed_requests(), 1u);
  now += 1;
  startup_check(*app, hooks);
  EXPECT_EQ(feed_requests(), 2u);
  EXPECT_EQ(events_named("update-available").size(), 1u);

  // Not configured at all counts as a failed check too.
  hooks.settings = []() -> Result<UpdaterSettings> { return fail(kNotConfigured); };
  // The successful check just before stored its own time, so another full week has to pass before
  // this start gets as far as asking for the settings.
  now += 604800;
  startup_check(*app, hooks);
  EXPECT_EQ(setting("last_update_check"), json(now.load()));
}

// A dismissal holds only while its end is later than now and its version text is the offered one.
// An end equal to now no longer counts, and "0.2.0+1" does not silence "0.2.0", although build
// metadata makes no difference when versions are ordered.
TEST_F(StartupCheck, AnnouncesUnlessThatVersionIsDismissedUntilAfterNow) {
  struct Case {
    const char* name;
    std::string dismissed;
    std::int64_t until_from_now;
    std::string offered;
    bool announced;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing dismissed", "", 0, "0.2.0", true},
           {"dismissed for a second more", "0.2.0", 1, "0.2.0", false},
           {"dismissal ending this second", "0.2.0", 0, "0.2.0", true},
           {"dismissal over", "0.2.0", -1, "0.2.0", true},
           {"another version dismissed", "0.2.0", 604800, "0.3.0", true},
           {"dismissed with build metadata", "0.2.0+1", 604800, "0.2.0", true},
       }) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard guard(events_mutex);
      events.clear();
    }
    // Taking the update also empties its place, so the checks at the end of a row see only what
    // that row's start put there.
    take_pending_update(*app);
    // The clock stands still in this test, so the time stored by the row before would otherwise
    // close the weekly gate.
    set_setting("last_update_check", 0);
    set_setting("update_dismissed_version", c.dismissed.empty() ? json(nullptr) : json(c.dismissed));
    set_setting("update_dismissed_until", now + c.until_from_now);
    offer(c.offered);
    startup_check(*app, hooks);
    auto announced = events_named("update-available");
    // This stops the test on a wrong count, because the next lines index the first event.
    ASSERT_EQ(announced.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(announced[0].payload, R"({"version":")" + c.offered + R"(","notes":"Notes for )" + c.offered + R"("})");
      auto pending = take_pending_update(*app);
      ASSERT_TRUE(pending);
      EXPECT_EQ(pending->version, c.offered);
    } else {
      // A dismissed offer is neither announced nor kept as pending.
      EXPECT_FALSE(take_pending_update(*app));
    }
  }
}

TEST_F(StartupCheck, UpToDateOrWithoutAStoreStillChecks) {
  offer("0.1.17");
  startup_check(*app, hooks);
  EXPECT_TRUE(events_named("update-available").empty());
  EXPECT_FALSE(take_pending_update(*app));

  // Without a library every start checks, and nothing is kept.
  close_store();
  offer("0.2.0");
  startup_check(*app, hooks);
  startup_check(*app, hooks);
  // One request from the up-to-date start and two from the starts without a store. The clock has
  // not moved, so the last one asks again only because no earlier time could be kept.
  EXPECT_EQ(feed_requests(), 3u);
  EXPECT_EQ(events_named("update-available").size(), 2u);
}

// The commands, through a dispatcher with the test's hooks.
class UpdateCommands : public UpdaterTest {
 protected:
  // The base set-up comes first because the command table and the dispatcher are given its hooks
  // and app.
  void SetUp() override {
    UpdaterTest::SetUp();
    dispatch::CommandTable table;
    register_update_commands(table, hooks);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
  }
  void TearDown() override {
    // The dispatcher was handed the app, so it goes before the base takes its own things down, in
    // the reverse order of SetUp.
    dispatcher.reset();
    UpdaterTest::TearDown();
  }
  // Turns the dispatcher's callback into a plain return value by blocking until the answer
  // arrives. The callback captures the local promise by reference, which holds because the
  // function does not return before get() does.
  dispatch::Answer call(const std::string& name, const json& args = json::object()) {
    std::promise<dispatch::Answer> promise;
    auto answered = promise.get_future();
    EXPECT_TRUE(dispatcher->invoke(name, dispatch::Payload::json(args), [&](dispatch::Answer a) { promise.set_value(std::move(a)); }));
    return answered.get();
  }
  // Puts success and failure into one string so a test can compare either in a single line. A
  // command that succeeds with nothing reads "null".
  std::string text(const dispatch::Answer& answer) { return answer ? answer->dump() : "error: " + answer.error(); }

  // Declared before the dispatcher that receives it, so it is destroyed after it.
  state::Runtime runtime;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(UpdateCommands, CheckForUpdatesIgnoresTheGatesAndStoresTheTimeOnlyWhenItWorked) {
  // The switch is off, the last check is this very second and the version is about to be
  // dismissed: each of these alone would keep a start from announcing 0.2.0.
  set_setting("auto_update_check", false);
  set_setting("last_update_check", now.load());
  ASSERT_EQ(text(call("dismiss_update", {{"version", "0.2.0"}})), "null");
  EXPECT_EQ(setting("update_dismissed_version"), json("0.2.0"));
  EXPECT_EQ(setting("update_dismissed_until"), json(now + 604800));

  offer("0.2.0");
  now += 10;
  EXPECT_EQ(text(call("check_for_updates")), R"({"version":"0.2.0","notes":"Notes for 0.2.0"})");
  EXPECT_EQ(setting("last_update_check"), json(now.load()));
  EXPECT_EQ(events_named("update-available").size(), 1u);

  feed_status(500);
  now += 10;
  EXPECT_EQ(text(call("check_for_updates")), "error: Update feed answered with status: 500 Internal Server Error");
  // Still the time of the successful check ten seconds earlier. A failed check by the user does
  // not move it, unlike a failed check at start.
  EXPECT_EQ(setting("last_update_check"), json(now - 10));

  offer("0.1.17");
  // Being up to date is a check that worked, so it answers null and does store the time.
  EXPECT_EQ(text(call("check_for_updates")), "null");
  EXPECT_EQ(setting("last_update_check"), json(now.load()));
}

TEST_F(UpdateCommands, ThePendingUpdateIsTakenOnce) {
  EXPECT_EQ(text(call("get_pending_update")), "null");
  offer("0.2.0");
  ASSERT_EQ(text(call("check_for_updates")), R"({"version":"0.2.0","notes":"Notes for 0.2.0"})");
  EXPECT_EQ(text(call("get_pending_update")), R"({"version":"0.2.0","notes":"Notes for 0.2.0"})");
  EXPECT_EQ(text(call("get_pending_update")), "null");
  // A later check fills it again, replacing what was there.
  offer("0.2.1");
  call("check_for_updates");
  offer("0.2.2");
  call("check_for_updates");
  // There is one place for a pending update, not a queue: 0.2.1 was not taken before 0.2.2 arrived
  // and is gone.
  EXPECT_EQ(text(call("get_pending_update")), R"({"version":"0.2.2","notes":"Notes for 0.2.2"})");
}

TEST_F(UpdateCommands, DismissAnswersNullWithoutALibraryAndNeedsAVersion) {
  // With no store the dismissal has nowhere to go and still counts as success, but the missing
  // argument is reported all the same.
  close_store();
  EXPECT_EQ(text(call("dismiss_update", {{"version", "0.2.0"}})), "null");
  EXPECT_EQ(text(call("dismiss_update")),
            "error: invalid args `version` for command `dismiss_update`: command dismiss_update missing required key version");
}

}  // namespace
}  // namespace lumra::updater::testing
