// The shared helpers where tests of several folders rely on one behaviour:
// the environment comes back as it was, and the log capture answers both
// the messages and the lines as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/logging.h"
#include "test_support/log_capture.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::testing {
namespace {

std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnv, PutsEveryVariableBackAsItWas) {
  struct Case {
    const char* label;
    std::optional<std::string> before;
    std::optional<std::string> during;
  };
  const Case cases[] = {
      {"unset, then set", std::nullopt, "x"},
      {"unset, then cleared", std::nullopt, std::nullopt},
      {"set, then replaced", "old", "new"},
      {"set, then cleared", "old", std::nullopt},
      {"empty, then set", "", "x"},
  };
  const char* name = "LUMRA_TEST_SUPPORT_PROBE";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.before) ::setenv(name, c.before->c_str(), 1);
    else ::unsetenv(name);
    {
      ScopedEnv env;
      env.set(name, c.during);
      EXPECT_EQ(read_env(name), c.during);
      // A second change of the same variable is undone too.
      env.set(name, "again");
    }
    EXPECT_EQ(read_env(name), c.before);
  }
  ::unsetenv(name);
}

TEST(LogCapture, AnswersMessagesAndTheLinesAsWritten) {
  LogCapture log("info");
  log::get("lumra::probe")->info("Store opened");
  log::get("lumra::probe")->debug("below the filter");
  log::get("lumra::probe")->warn("Disk low: {} left", "5%");

  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Store opened", "Disk low: 5% left"}));
  // A message matches whole; the written line carries level and module.
  EXPECT_TRUE(log.contains("Store opened"));
  EXPECT_FALSE(log.contains("Store"));
  EXPECT_TRUE(log.mentions("info lumra::probe: Store opened\n")) << log.text();
  EXPECT_TRUE(log.mentions("warning lumra::probe: Disk low: 5% left\n")) << log.text();
  EXPECT_FALSE(log.mentions("below the filter"));
  EXPECT_EQ(log.find("Disk"), 1);
}

TEST(LogCapture, CapturesEveryLevelUnlessAFilterIsGiven) {
  LogCapture log;
  log::get("lumra::probe")->trace("finest");
  EXPECT_TRUE(log.contains("finest"));
}

TEST(TempDir, WritesBelowItselfAndIsRemovedAtTheEnd) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    const auto file = dir.write("a/b/c.txt", "text", true);
    EXPECT_EQ(file, dir.path() / "a/b/c.txt");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_NE(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace lumra::testing
