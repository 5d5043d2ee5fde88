#include "commands/chat/json_quotes.h"

#include <string>

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

// Each byte of `text` that the tracker counts as outside strings.
std::string outside_bytes(std::string_view text) {
  JsonQuoteTracker quotes;
  std::string out;
  for (char c : text)
    if (quotes.outside(c)) out += c;
  return out;
}

TEST(JsonQuoteTracker, BracketsInsideStringsAndEscapesDoNotCount) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"a": [1]})", "{: [1]}"},
      {R"({"x{\"}": "]"})", "{: }"},
      {R"({"back\\": {}})", "{: {}}"},
      {R"("open {)", ""},
      {R"(\"{)", "\\"},  // a backslash outside a string escapes nothing
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(outside_bytes(in), out) << in;
}

}  // namespace
}  // namespace lumra::chat
