/*
 * Checks the codec against known pairs in both directions, then that the decoder refuses malformed
 * text with the expected messages.
 */
#include "encoding/base64.h"

#include <gtest/gtest.h>

namespace lumra::encoding {
namespace {

TEST(Base64, RoundTripsEveryLength) {
  // The lengths cover no, one and two padding signs; the last pair adds bytes above 127 and the
  // symbol "/".
  const std::vector<std::pair<std::string, std::string>> known = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (const auto& [plain, encoded] : known) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64_encode(bytes), encoded);
    EXPECT_EQ(base64_decode(encoded), bytes) << encoded;
  }
}

TEST(Base64, RefusesNonCanonicalInput) {
  // These fail for different reasons: wrong length, a symbol outside the alphabet, misplaced
  // padding, or leftover bits that aren't zero ("Zh==").
  for (const char* bad : {"Zg=", "Zm9v\n", "Zm9v YmFy", "Zm-v", "Zh==", "====", "Z===", "Zm=v"}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
  EXPECT_EQ(base64_decode("Zm!v").error(), "Invalid symbol 33, offset 2.");
  EXPECT_EQ(base64_decode("abc").error(), "Invalid input length.");
}

}  // namespace
}  // namespace lumra::encoding
