/*
 * Checks the three page scans with small literal pages, using tables where many inputs share one
 * expectation. The inputs lean toward the edges: mixed case, unclosed tags, the length limit and
 * references that decode twice. The last test looks at the resulting text, not at the time taken.
 */
#include "web/page_text.h"

#include <gtest/gtest.h>

namespace lumra::web {
namespace {

TEST(IsCaptcha, WordsInAnyCaseAndSecurityOnlyOnShortPagesAsWritten) {
  // 3000 blanks lift these pages over the 2000-byte limit, so the "security" rule cannot cause the
  // match.
  const std::string filler(3000, ' ');
  EXPECT_TRUE(is_captcha("Please solve the CAPTCHA" + filler));
  EXPECT_TRUE(is_captcha("AntiBot check" + filler));
  EXPECT_TRUE(is_captcha("<title>Just a Moment...</title>" + filler));
  const std::string short_page(1500, 'a');
  // 1508 bytes is under the limit, so only the capital S prevents a match.
  EXPECT_FALSE(is_captcha(short_page + "Security"));
  EXPECT_TRUE(is_captcha(short_page + "security"));
  EXPECT_FALSE(is_captcha(std::string(2000, 'a') + "security"));
  EXPECT_FALSE(is_captcha("<html>ordinary page</html>"));
}

TEST(HtmlTitle, BetweenTheTagsTrimmedOrEmpty) {
  // The first title ends in U+2003, three bytes long, so trimming has to know Unicode white space.
  const std::pair<const char*, const char*> cases[] = {
      {"<html><TITLE lang=en>  Hello \xE2\x80\x83</Title></html>", "Hello"},
      {"<title>a &amp; b</title>", "a &amp; b"},
      {"<title>no end", ""},
      {"<title no close", ""},
      {"no title", ""},
      {"<title></title>", ""},
  };
  for (const auto& [html, title] : cases) EXPECT_EQ(html_title(html), title) << html;
}

TEST(StripHtml, TagsLeaveNothingAndScriptsGoOnlyWhenClosed) {
  // In the last row the ">" inside the quotes already ends the tag, which leaves "'>y" as text.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>a</p><p>b</p>", "ab"},
      {"a < b", "a < b"},
      {"x<script>var a = 1;</script>y", "xy"},
      {"x<SCRIPT type=x>code</ScRiPt>y", "xy"},
      {"x<script>code never closed", "xcode never closed"},
      {"x<style>p{}</style>y<style>unclosed", "xyunclosed"},
      {"&amp;lt; &nbsp;&quot;q&quot; &#39;s&apos;", "< \"q\" 's'"},
      {"  many \n\t spaces\xC2\xA0here  ", "many spaces here"},
      {"<b>bold</b> and <i>it</i>", "bold and it"},
      {"", ""},
      {"<>", ""},
      {"x<a href='>'>y", "x'>y"},
  };
  for (const auto& [html, text] : cases) EXPECT_EQ(strip_html(html), text) << html;
}

TEST(StripHtml, ManyUnclosedScriptTagsStayLinear) {
  // Each unclosed "<script" is an ordinary tag; the page's text survives.
  std::string page;
  for (int i = 0; i < 10000; ++i) page += "<script>t" + std::to_string(i % 10) + " ";
  const std::string text = strip_html(page);
  EXPECT_TRUE(text.starts_with("t0 t1 t2")) << text.substr(0, 20);
  // Each tag leaves three bytes such as "t0 ", and the blank at the very end is dropped: 30000 - 1
  // = 29999.
  EXPECT_EQ(text.size(), 10000u * 3 - 1);
}

}  // namespace
}  // namespace lumra::web
