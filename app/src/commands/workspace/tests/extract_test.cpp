// extract_document: trimming by the White_Space property, full lower-casing
// of the extension, the byte length, and the empty-content error.
#include "commands/workspace/extract.h"

#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

TEST(ExtractContent, TrimsWhiteSpaceAndMeasuresBytes) {
  struct Case {
    std::string content, ext;
    std::string text, extension;
  };
  // Each row holds the input content and extension, then the expected text and extension. The
  // second row loses a no-break space, an ideographic space, a tab and a line separator on its
  // left, but keeps the blanks and the newline inside the text. A leading dot in the extension
  // stays.
  const Case cases[] = {
      {"  Hello world \n", "PDF", "Hello world", "pdf"},
      {"\u00a0\u3000\t\u2028inner  \n text\u2003\u0085", ".Docx", "inner  \n text", ".docx"},
      {"h\u00e9llo", "TXT", "h\u00e9llo", "txt"},
      // Full case mapping: capital I with dot becomes i plus a combining dot.
      {"x", "\u0130MG", "x", "i\u0307mg"},
      {"\u200bzero width is no blank\u200b", "", "\u200bzero width is no blank\u200b", ""},
      {"\xff", "bin", "\xff", "bin"},  // ill-formed bytes are kept, never blank
  };
  for (const auto& c : cases) {
    auto out = extract_content(c.content, c.ext);
    ASSERT_TRUE(out) << c.content;
    EXPECT_EQ(out->text, c.text);
    EXPECT_EQ(out->extension, c.extension);
    // The length counts bytes, not characters: the accented word has five letters, but its
    // accented one takes two bytes in UTF-8, so 6 is expected.
    EXPECT_EQ(out->length, c.text.size());
  }
}

TEST(ExtractContent, OnlyBlanksIsAnError) {
  // An empty input gets the same error as one that trimming reduces to nothing.
  for (const char* blank : {"", " ", " \t\n\r", "\u00a0\u3000\u2029"}) {
    auto out = extract_content(blank, "txt");
    ASSERT_FALSE(out) << blank;
    EXPECT_EQ(out.error(), "Extracted content is empty");
  }
}

TEST_F(Workspace, ExtractDocumentAnswersItsKeysInByteOrder) {
  EXPECT_EQ(ok("extract_document", R"({"content":"  Hello world \n","ext":"PDF"})"),
            R"({"extension":"pdf","length":11,"text":"Hello world"})");
  EXPECT_EQ(ok("extract_document", R"({"content":"h\u00e9llo","ext":".Docx"})"),
            "{\"extension\":\".docx\",\"length\":6,\"text\":\"h\u00e9llo\"}");
  EXPECT_EQ(error("extract_document", R"({"content":" \t\n","ext":"txt"})"), "Extracted content is empty");
  // An absent key and a null value are both refused, but with different reasons after the shared
  // prefix.
  EXPECT_EQ(error("extract_document", R"({"ext":"txt"})"),
            "invalid args `content` for command `extract_document`: command extract_document missing required key "
            "content");
  EXPECT_EQ(error("extract_document", R"({"content":"x","ext":null})"),
            "invalid args `ext` for command `extract_document`: invalid type: null, expected a string");
}

}  // namespace
}  // namespace lumra::workspace::testing
