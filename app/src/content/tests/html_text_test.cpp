/*
 * Pins the exact output of the HTML text helpers: three levels of escaping, joining a new fragment
 * onto an existing document, and cutting text by characters. The join cases run as a parameterised
 * suite, one AppendCase per test, with the case index in the test name. Results are compared
 * whole, so a changed separator or entity shows up here.
 */
#include "content/html_text.h"

#include <gtest/gtest.h>

namespace lumra::content {
namespace {

TEST(HtmlEscape, EscapesEachLevel) {
  // One input holds all five special characters, so the calls show what each level adds: the first
  // leaves both quotes alone, the second converts the double quote, the third the apostrophe as
  // well.
  const std::string in = "a&b<c>d\"e'f";
  EXPECT_EQ(html_text_escape(in), "a&amp;b&lt;c&gt;d\"e'f");
  EXPECT_EQ(html_quote_escape(in), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(html_attr_escape(in), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(html_attr_escape("plain ü"), "plain ü");
}

struct AppendCase {
  const char* existing;
  const char* addition;
  // Matched exactly: "Beginning" and "" both put the addition at the end in the cases below.
  const char* position;
  bool new_page;
  const char* expected;
};

class AppendDocHtml : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendDocHtml, Joins) {
  const AppendCase& c = GetParam();
  EXPECT_EQ(append_doc_html(c.existing, c.addition, c.position, c.new_page), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendDocHtml,
    ::testing::Values(
        AppendCase{"", "<p>x</p>", "end", true, "<p>x</p>"},
        AppendCase{"  <p>a</p>\n", "   ", "end", true, "<p>a</p>"},
        AppendCase{"<p>a</p>", "<p>b</p>", "end", false, "<p>a</p>\n\n<p>b</p>"},
        AppendCase{"<p>a</p>", "<p>b</p>", "end", true, "<p>a</p>\n<hr data-lumra-page-break>\n<p>b</p>"},
        AppendCase{"<p>a</p>", "<p>b</p>", "beginning", false, "<p>b</p>\n\n<p>a</p>"},
        AppendCase{"<p>a</p>", "<p>b</p>", "Beginning", false, "<p>a</p>\n\n<p>b</p>"},
        AppendCase{"\u3000<p>a</p>\u00A0", "<p>b</p>", "", false, "<p>a</p>\n\n<p>b</p>"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CharSafeTruncate, CountsCharactersNotBytes) {
  EXPECT_EQ(char_safe_truncate("héllo", 5), "héllo");
  // é takes two bytes but counts once, so a limit of 4 keeps "héll". The ellipsis comes on top of
  // the limit.
  EXPECT_EQ(char_safe_truncate("héllo", 4), "héll\u2026");
  EXPECT_EQ(char_safe_truncate("日本語テキスト", 3), "日本語\u2026");
  EXPECT_EQ(char_safe_truncate("🙂🙂", 1), "🙂\u2026");
  EXPECT_EQ(char_safe_truncate("", 0), "");
  EXPECT_EQ(char_safe_truncate("ab", 0), "\u2026");
  // A byte that starts no whole character is one character: the cut never
  // swallows the bytes after it.
  EXPECT_EQ(char_safe_truncate("\xE2" "ab", 1), "\xE2\u2026");
}

}  // namespace
}  // namespace lumra::content
