// Reading the relay's settings from the environment.
#include <gtest/gtest.h>

#include <map>

#include "relay/settings.h"

namespace lumra::relay {
namespace {

EnvLookup env_of(std::map<std::string, std::string> values) {
  // The map is captured by value, so the lookup stays valid after env_of returns. A missing name
  // gives nullopt, which is not the same as a variable set to an empty string: the first leads to
  // the default, the second is refused for the port.
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Settings, DefaultsWhenNothingIsSet) {
  auto settings = read_settings(env_of({}));
  // The result holds either settings or an error text, so it is checked before its fields are
  // read.
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->backend_url, "http://localhost:8090");
  EXPECT_EQ(settings->port, 8765);
  EXPECT_EQ(settings->host, "127.0.0.1");
  EXPECT_EQ(settings->backend_timeout_s, 300.0);
  EXPECT_EQ(settings->pacing.step_ms, 0.1);
  EXPECT_EQ(settings->pacing.step_variance_ms, 0.1);
  EXPECT_EQ(settings->pacing.block_gap_ms, 0.1);
  EXPECT_EQ(settings->pacing.prefill_ms, 1.0);
}

TEST(Settings, ReadsEveryVariable) {
  // Each value differs from its default, so a variable that was not read would show. Some also
  // test the format: blanks around the port are dropped, and 1e1 is read as 10.
  auto settings = read_settings(env_of({{"LUMRA_BACKEND_URL", "http://127.0.0.1:9000/"},
                                        {"LUMRA_RLY_PORT", " 9001 "},
                                        {"LUMRA_RLY_HOST", "0.0.0.0"},
                                        {"LUMRA_BACKEND_TIMEOUT", "2.5"},
                                        {"LUMRA_DENOISE_STEP_MS", "1e1"},
                                        {"LUMRA_STEP_VARIANCE_MS", "0"},
                                        {"LUMRA_INTER_BLOCK_GAP_MS", "-1"},
                                        {"LUMRA_PREFILL_OVERHEAD_MS", "3"}}));
  ASSERT_TRUE(settings) << settings.error();
  // The trailing slash is gone, so a path that starts with a slash can be appended directly.
  EXPECT_EQ(settings->backend_url, "http://127.0.0.1:9000");
  EXPECT_EQ(settings->port, 9001);
  EXPECT_EQ(settings->host, "0.0.0.0");
  EXPECT_EQ(settings->backend_timeout_s, 2.5);
  EXPECT_EQ(settings->pacing.step_ms, 10.0);
  EXPECT_EQ(settings->pacing.step_variance_ms, 0.0);
  // A negative gap is accepted and kept as it is, while a negative timeout is refused.
  EXPECT_EQ(settings->pacing.block_gap_ms, -1.0);
  EXPECT_EQ(settings->pacing.prefill_ms, 3.0);
}

TEST(Settings, RefusesValuesThatDoNotParse) {
  // Some of these are numbers but out of range: a port of 0 or 70000, a timeout of 0 or below. The
  // values nan and inf are refused too, though common number parsers accept them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LUMRA_RLY_PORT", "abc"},         {"LUMRA_RLY_PORT", ""},
      {"LUMRA_RLY_PORT", "12.5"},        {"LUMRA_RLY_PORT", "8765x"},
      {"LUMRA_RLY_PORT", "0"},           {"LUMRA_RLY_PORT", "70000"},
      {"LUMRA_BACKEND_TIMEOUT", "soon"}, {"LUMRA_BACKEND_TIMEOUT", "0"},
      {"LUMRA_BACKEND_TIMEOUT", "-1"},   {"LUMRA_DENOISE_STEP_MS", "fast"},
      {"LUMRA_STEP_VARIANCE_MS", "nan"}, {"LUMRA_INTER_BLOCK_GAP_MS", "inf"},
      {"LUMRA_PREFILL_OVERHEAD_MS", "1ms"},
  };
  for (const auto& [name, value] : cases) {
    // One variable is set at a time, so the error can come from no other.
    auto settings = read_settings(env_of({{name, value}}));
    ASSERT_FALSE(settings) << name << "=" << value;
    EXPECT_NE(settings.error().find(name), std::string::npos) << settings.error();
  }
}

}  // namespace
}  // namespace lumra::relay
