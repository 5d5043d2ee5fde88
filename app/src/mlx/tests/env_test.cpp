/*
 * Checks how settings are read: two loopback addresses, number parsing at fixed widths, the
 * development base directory and the test timings. Where a variable is involved, a test sets or
 * unsets it through ScopedEnv and then calls the reader. Text that is not a number as a whole
 * gives the default or nullopt, not a partial value.
 */
#include "mlx/env.h"

#include <gtest/gtest.h>

#include "mlx/timings.h"
#include "test_support/scoped_env.h"

namespace lumra::mlx {
namespace {

using testing::ScopedEnv;

struct PortCase {
  const char* value;  // nullptr: unset
  const char* llama_url;
};

TEST(Endpoints, LlamaPortFollowsTheWholeValueRule) {
  // One leading plus and leading zeros are accepted ("0009000" is 9000), but a space, a second
  // sign or a value above 65535 drops the whole text and leaves 8090.
  const PortCase cases[] = {
      {nullptr, "http://127.0.0.1:8090"}, {"+8100", "http://127.0.0.1:8100"},
      {"8100 ", "http://127.0.0.1:8090"}, {" 8100", "http://127.0.0.1:8090"},
      {"abc", "http://127.0.0.1:8090"},   {"", "http://127.0.0.1:8090"},
      {"+", "http://127.0.0.1:8090"},     {"70000", "http://127.0.0.1:8090"},
      {"65535", "http://127.0.0.1:65535"}, {"65536", "http://127.0.0.1:8090"},
      {"-1", "http://127.0.0.1:8090"},    {"0", "http://127.0.0.1:0"},
      {"++1", "http://127.0.0.1:8090"},   {"0009000", "http://127.0.0.1:9000"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    if (c.value)
      env.set("LUMRA_LLAMA_PORT", c.value);
    else
      env.unset("LUMRA_LLAMA_PORT");
    EXPECT_EQ(llama_server_url(), c.llama_url) << (c.value ? c.value : "(unset)");
  }
}

TEST(Endpoints, RelayUrlDefaultsAndAcceptsZero) {
  ScopedEnv env;
  env.unset("LUMRA_PORT");
  EXPECT_EQ(server_url(), "http://127.0.0.1:8765");
  env.set("LUMRA_PORT", "0");
  EXPECT_EQ(server_url(), "http://127.0.0.1:0");
}

TEST(Endpoints, NonUnicodeValueGivesTheDefault) {
  ScopedEnv env;
  // The literal is split because a hex escape takes in all hex digits after it, and "\xFF80" would
  // be one escape too large for a char.
  env.set("LUMRA_PORT", "\xFF" "80");
  EXPECT_EQ(server_url(), "http://127.0.0.1:8765");
}

TEST(EnvNumbers, SignedAndUnsignedWidths) {
  EXPECT_EQ(parse_i32("-1"), -1);
  EXPECT_EQ(parse_i32("+20"), 20);
  EXPECT_EQ(parse_i32("-2147483648"), INT32_MIN);
  EXPECT_EQ(parse_i32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_i32("-"), std::nullopt);
  // A negative text is refused for unsigned widths, not wrapped round to 4294967291.
  EXPECT_EQ(parse_u32("-5"), std::nullopt);
  EXPECT_EQ(parse_u32("4294967295"), UINT32_MAX);
  EXPECT_EQ(parse_u32("4096abc"), std::nullopt);
  EXPECT_EQ(parse_u64("+18446744073709551615"), UINT64_MAX);
}

TEST(DevBaseDir, OverrideIsUsedAsGivenElseTheRecordedParent) {
  ScopedEnv env;
  // Set but empty still counts as an override here, unlike the port variables, where an empty
  // value gives the default.
  env.set("LUMRA_APP_DIR", "");
  EXPECT_EQ(dev_base_dir(), std::filesystem::path(""));
  env.set("LUMRA_APP_DIR", "/opt/dev");
  EXPECT_EQ(dev_base_dir(), std::filesystem::path("/opt/dev"));
  env.unset("LUMRA_APP_DIR");
  // Built from app/ inside the repository: the base is the repository root.
  EXPECT_TRUE(std::filesystem::exists(dev_base_dir() / "app" / "src" / "mlx"));
}

TEST(TestTimings, NamedValuesFromTheListOthersSkipped) {
  ScopedEnv env;
  env.unset("LUMRA_TEST_TIMINGS");
  EXPECT_EQ(test_timing("search_spacing"), std::nullopt);
  // The unreadable page_timeout=x does not block the later page_timeout=1500, and connect=-1
  // counts as not given.
  env.set("LUMRA_TEST_TIMINGS", "page_timeout=x,search_spacing=100,bogus,page_timeout=1500,=5,connect=-1");
  EXPECT_EQ(test_timing("search_spacing"), milliseconds(100));
  EXPECT_EQ(test_timing("page_timeout"), milliseconds(1500));
  EXPECT_EQ(test_timing("connect"), std::nullopt);
  EXPECT_EQ(test_timing("search"), std::nullopt);
}

}  // namespace
}  // namespace lumra::mlx
