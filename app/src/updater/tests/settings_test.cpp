/*
 * Runs `updater_settings` over combinations of build settings and environment values, and checks
 * the resulting feed URL and key or the single error text. Either build part alone already shuts
 * out the environment: a host without a key fails instead of borrowing ENVKEY.
 */
#include "updater/settings.h"

#include <gtest/gtest.h>

namespace lumra::updater {
namespace {

TEST(UpdaterSettings, TheBuildsSettingsWinThenTheEnvironmentBothPartsNeeded) {
  const std::string key(152, 'K');
  const auto built = manifest::updater_config("updates.example.test", key);
  const auto host_only = manifest::updater_config("updates.example.test", "");
  const auto key_only = manifest::updater_config("", key);
  const auto none = manifest::updater_config("", "");
  struct Case {
    const char* name;
    manifest::UpdaterConfig config;
    // Null stands for a variable that is not set, "" for one set to nothing; both end in the same
    // error.
    const char* env_url;
    const char* env_key;
    std::string url;  // empty: not configured
  };
  for (const Case& c : std::vector<Case>{
           {"build", built, "http://127.0.0.1:1/feed", "ENVKEY",
            "https://updates.example.test/functions/v1/update-manifest?channel=stable"},
           {"build host without key", host_only, "http://127.0.0.1:1/feed", "ENVKEY", ""},
           {"build key without host", key_only, "http://127.0.0.1:1/feed", "ENVKEY", ""},
           {"environment", none, "http://127.0.0.1:1/feed", "ENVKEY", "http://127.0.0.1:1/feed"},
           {"environment url only", none, "http://127.0.0.1:1/feed", nullptr, ""},
           {"environment key only", none, nullptr, "ENVKEY", ""},
           {"environment empty", none, "", "", ""},
           {"nothing", none, nullptr, nullptr, ""},
       }) {
    SCOPED_TRACE(c.name);
    auto settings = updater_settings(c.config, c.env_url, c.env_key);
    if (c.url.empty()) {
      ASSERT_FALSE(settings);
      EXPECT_EQ(settings.error(), "Updates are not configured in this build");
    } else {
      ASSERT_TRUE(settings) << settings.error();
      EXPECT_EQ(settings->feed_url, c.url);
      // A successful case has either both build parts or neither, so an empty build key means the
      // key must have come from the environment.
      EXPECT_EQ(settings->public_key, c.config.pubkey.empty() ? "ENVKEY" : c.config.pubkey);
    }
  }
}

}  // namespace
}  // namespace lumra::updater
