#include "content/char_refs.h"

#include <gtest/gtest.h>

namespace lumra::content {
namespace {

struct RefCase {
  const char* in;
  const char* text;       // decoded as page text
  const char* attribute;  // decoded inside an attribute value
};

TEST(CharRefs, DecodeAsBrowsersDo) {
  const RefCase cases[] = {
      {"a&amp;b &lt;c&gt; &quot;&#39;&apos;", "a&b <c> \"''", "a&b <c> \"''"},
      {"&eacute;t&eacute; &Eacute;", "\xC3\xA9t\xC3\xA9 \xC3\x89", "\xC3\xA9t\xC3\xA9 \xC3\x89"},
      // The longest name wins; "&notin;" is one character, "&notit;" is "¬it;"
      // in text (and stays in an attribute, "not" being followed by a letter).
      {"&notin; &notit;", "\xE2\x88\x89 \xC2\xACit;", "\xE2\x88\x89 &notit;"},
      // Legacy names work without ";" in text, not before "=" or a letter in attributes.
      {"&copy 2024", "\xC2\xA9 2024", "\xC2\xA9 2024"},
      {"?a=1&copy=2&ampx", "?a=1\xC2\xA9=2&x", "?a=1&copy=2&ampx"},
      {"&amp;rut=9", "&rut=9", "&rut=9"},
      // Unknown names and a bare ampersand stay.
      {"AT&T &bogus; & x &", "AT&T &bogus; & x &", "AT&T &bogus; & x &"},
      // Numbers: hex and decimal, with or without ";", out-of-range and
      // surrogates as U+FFFD, the C1 range through Windows-1252.
      {"&#x263A;&#9731&#X41;", "\xE2\x98\xBA\xE2\x98\x83" "A", "\xE2\x98\xBA\xE2\x98\x83" "A"},
      {"&#0;&#xD800;&#x110000;&#99999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#128;&#150;&#129;", "\xE2\x82\xAC\xE2\x80\x93\xC2\x81", "\xE2\x82\xAC\xE2\x80\x93\xC2\x81"},
      {"&#; &#x; &#xZ", "&#; &#x; &#xZ", "&#; &#x; &#xZ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_html_references(c.in), c.text) << c.in;
    EXPECT_EQ(decode_html_references(c.in, RefContext::kAttribute), c.attribute) << c.in;
  }
}

TEST(CharRefs, OneReferenceMovesPastItOrLeavesThePosition) {
  std::string out;
  std::size_t pos = 2;
  EXPECT_TRUE(decode_one_reference("x &hellip;y", pos, out));
  EXPECT_EQ(out, "\xE2\x80\xA6");
  EXPECT_EQ(pos, 10u);
  pos = 0;
  EXPECT_FALSE(decode_one_reference("&zz;", pos, out));
  EXPECT_EQ(pos, 0u);
}

}  // namespace
}  // namespace lumra::content
