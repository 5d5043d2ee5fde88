/*
 * Checks where the app's data folder lies: under XDG_DATA_HOME if that is usable, else under the
 * home folder, which itself falls back to the password database. Each case sets both variables, so
 * the result does not depend on who runs the tests.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "test_support/scoped_env.h"

namespace lumra::platform {
namespace {

using lumra::testing::ScopedEnv;

TEST(Paths, XdgDataHomeHoldsTheAppFolder) {
  ScopedEnv env;
  env.set("XDG_DATA_HOME", "/tmp/xdg-test");
  env.set("HOME", "/home/someone");
  EXPECT_EQ(app_data_dir(), "/tmp/xdg-test/lumra-ai");
}

TEST(Paths, WithoutXdgTheHomeLocalShareIsUsed) {
  struct Case {
    std::optional<std::string> xdg;
  };
  // Unset, empty and relative values all fall back to the home folder.
  for (const auto& c : {Case{std::nullopt}, Case{""}, Case{"relative/dir"}}) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", "/home/someone");
    EXPECT_EQ(app_data_dir(), "/home/someone/.local/share/lumra-ai") << c.xdg.value_or("(unset)");
  }
}

TEST(Paths, EmptyHomeFallsBackToThePasswordDatabase) {
  ScopedEnv env;
  env.set("HOME", "");
  // With this unset, app_data_dir has to go through the home folder, so the last check covers the
  // password fallback as well.
  env.set("XDG_DATA_HOME", std::nullopt);
  passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  auto home = home_dir();
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(*home, pw->pw_dir);
  EXPECT_EQ(app_data_dir(), std::filesystem::path(pw->pw_dir) / ".local/share/lumra-ai");
}

}  // namespace
}  // namespace lumra::platform
