#include "web/search_results.h"

#include <gtest/gtest.h>

#include "web_standin/web_standin.h"

namespace lumra::web {
namespace {

TEST(ParseResults, TheFixturePage) {
  const auto results = parse_ddg_results(test::results_page(), 10);
  ASSERT_EQ(results.size(), 10u);
  const SearchResult expected[] = {
      // The redirect target ends at the first "&" (a trailing "&amp;rut=" is not part of it).
      {"Example & Co", "https://example.com/a?x=1&y=2", "First "},
      // A target that decodes to invalid UTF-8 keeps the link as it is.
      {"Broken target", "https://example.org/l/?uddg=%FF%FE", "Raw address kept"},
      {"It's direct", "https://direct.example/page?a=1&b=2", "Direct \"link\" \xC3\xA9t\xC3\xA9"},
      // The relative link is dropped; the title stops at its first inner tag.
      {"Caf\xC3\xA9 ", "https://news.example/cafe", "Caf\xC3\xA9 opens"},
      {"No snippet here", "https://nosnippet.example/", ""},
      {"Seventh", "https://seven.example/", "Seven"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(results[i].title, expected[i].title) << i;
    EXPECT_EQ(results[i].url, expected[i].url) << i;
    EXPECT_EQ(results[i].snippet, expected[i].snippet) << i;
  }
  EXPECT_EQ(results[9].title, "Eleventh");
  EXPECT_EQ(parse_ddg_results(test::results_page(), 8).size(), 8u);
  EXPECT_EQ(parse_ddg_results(test::results_page(), 0).size(), 0u);
  EXPECT_EQ(to_json(results[0]).dump(),
            R"({"title":"Example & Co","url":"https://example.com/a?x=1&y=2","snippet":"First "})");
}

TEST(ParseResults, EdgesOfTheMarkup) {
  const std::string a = "class=\"result__a\"";
  // No ">" after the address: "Untitled"; no closing quote: skipped.
  auto r = parse_ddg_results(a + " href=\"https://x.example/\"", 5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].title, "Untitled");
  EXPECT_TRUE(parse_ddg_results(a + " href=\"https://x.example/", 5).empty());
  // A plain https link without "uddg" is kept unchanged; a later result fills the list.
  r = parse_ddg_results(a + " href=\"relative\">R</a>" + a + " href=\"https://b.example/?q=1\">B</a>", 5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].url, "https://b.example/?q=1");
  // A snippet marker without a ">" after it gives no snippet.
  r = parse_ddg_results(a + " href=\"https://c.example/\">C</a> class=\"result__snippet\"", 5);
  EXPECT_EQ(r[0].snippet, "");
}

TEST(FormatResults, NumberedWithinTheCharacterBudget) {
  EXPECT_EQ(format_search_results("q", {}), "No results found for 'q'");
  EXPECT_EQ(format_search_results("q", {{"T", "https://t", "S"}}), "Search results for 'q':\n\n1. T \u2014 https://t\n   S");
  auto entries = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n') / 2; };
  // The header is 24 characters, each entry 277 (278 from the tenth on):
  // eleven fit in 3200, the twelfth would not. Snippets show 240 of 300.
  const std::vector<SearchResult> twenty(20, SearchResult{"Title", "https://example.com/x", std::string(300, 's')});
  const std::string cut = format_search_results("q", twenty);
  EXPECT_EQ(entries(cut), 11);
  EXPECT_NE(cut.find("\n11. Title"), std::string::npos);
  EXPECT_NE(cut.find("   " + std::string(240, 's')), std::string::npos);
  EXPECT_EQ(cut.find(std::string(241, 's')), std::string::npos);
  // Characters are counted, not bytes: eight entries of 240 "é" all fit.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
  const std::string wide = format_search_results("q", std::vector<SearchResult>(8, {"Title", "https://example.com/x", accents}));
  EXPECT_EQ(entries(wide), 8);
  std::string shown;
  for (int i = 0; i < 240; ++i) shown += "\xC3\xA9";
  EXPECT_TRUE(wide.ends_with("   " + shown));
}

TEST(PercentCodes, EncodeAllButUnreservedAndDecodeValidPairs) {
  EXPECT_EQ(percent_encode("a b+c/\xC3\xA9~_.-"), "a%20b%2Bc%2F%C3%A9~_.-");
  EXPECT_EQ(percent_decode("a%20b%2bc%zz%4"), "a b+c%zz%4");
  EXPECT_EQ(percent_decode("100%"), "100%");
}

}  // namespace
}  // namespace lumra::web
