// extract_file_text: a picked file's bytes in, its text out, through the
// dispatcher as the bridges call it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "encoding/base64.h"
#include "files/picked_file.h"
#include "files/tests/file_command.h"
#include "files/tests/home_tree.h"
#include "pdf/generate.h"

namespace lumra::files {
namespace {

using testing::HomeTree;

std::string to_base64(std::string_view bytes) {
  return encoding::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Binary mode keeps the PDF's bytes unchanged, and the empty braces stand for the end-of-stream
// iterator.
std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// {"text": ...} or the error text.
std::string extract(const std::string& bytes_base64, const std::string& file_name) {
  // Errors come back as text with a prefix, so a table row can expect success or failure through
  // the same string comparison.
  auto answer = testing::file_command("extract_file_text", {{"bytesBase64", bytes_base64}, {"fileName", file_name}});
  if (!answer) return "ERROR: " + answer.error();
  return answer->dump();
}

// The expected answer is built with the JSON library too, so line breaks and other escapes come
// out the same as in the real answer.
std::string text_answer(const std::string& text) { return nlohmann::ordered_json{{"text", text}}.dump(); }

TEST(ExtractFileText, TextAndRefusedContent) {
  const std::string png_head("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Row {
    std::string bytes;
    std::string name;
    std::string expected;
  };
  // Content decides between text and binary, but a .pdf name sends the bytes to the PDF extractor,
  // whose error repeats the file name. The 16-byte PNG header is called binary here, where
  // read_file reports invalid UTF-8. In the Latin-1 row, E9 followed by a space is a broken UTF-8
  // sequence.
  const std::vector<Row> rows = {
      {"Quarterly figures\nr\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x88\n", "notes.txt",
       text_answer("Quarterly figures\nr\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x88\n")},
      {"a,b\n1,2\n", "table.CSV", text_answer("a,b\n1,2\n")},
      {"no extension at all", "README", text_answer("no extension at all")},
      {"", "empty.md", text_answer("")},
      {png_head, "photo.png", "ERROR: File appears to be binary"},
      {png_head, "photo.txt", "ERROR: File appears to be binary"},  // the name decides nothing here
      {"caf\xE9 au lait", "latin1.txt", "ERROR: Cannot read file: stream did not contain valid UTF-8"},
      {"plain text, not a PDF", "fake.pdf",
       "ERROR: Could not extract PDF text: Failed to open PDF fake.pdf: the file is not a readable PDF document"},
  };
  for (const auto& row : rows) EXPECT_EQ(extract(to_base64(row.bytes), row.name), row.expected) << row.name;
}

TEST(ExtractFileText, APdfFromAnywhereIsReadThroughTheExtractor) {
  HomeTree tree;
  // Outside every allowed folder: the user's pick is the grant.
  const auto file = tree.root() / "outside" / "report.pdf";
  ASSERT_TRUE(pdf::generate_pdf("Field Report", "Soil samples from the north ridge.", file));
  // Reading the same file by its path must fail; otherwise the success below would not show that
  // handing over the bytes goes round the folder rule.
  ASSERT_FALSE(testing::file_command("read_file", {{"path", file.string()}}));

  // The upper-case extension checks that PDF names are recognised whatever their case; the name
  // need not match the file on disk.
  auto answer = testing::file_command("extract_file_text", {{"bytesBase64", to_base64(bytes_of(file))}, {"fileName", "Report.PDF"}});
  ASSERT_TRUE(answer) << answer.error();
  const std::string text = (*answer)["text"];
  EXPECT_NE(text.find("Field Report"), std::string::npos) << text;
  EXPECT_NE(text.find("Soil samples from the north ridge."), std::string::npos) << text;

  // A PDF without any text on its pages.
  const auto blank = tree.root() / "outside" / "blank.pdf";
  ASSERT_TRUE(pdf::generate_pdf("", "", blank));
  // A PDF without text is an error, whereas an empty text file gives an empty answer.
  EXPECT_EQ(extract(to_base64(bytes_of(blank)), "blank.pdf"),
            "ERROR: Could not extract PDF text: No text content found in PDF (may be scanned/image-only)");
}

// The early check works out the size from the Base64 length: 40 MiB of characters is 41943040 / 4
// * 3 = 31457280 bytes, the number in the error.
TEST(ExtractFileText, SizeAndBase64Bounds) {
  // Exactly 25 MiB is taken; one byte more is refused before decoding, and
  // after decoding when the padding hides the count.
  const std::string at_limit(kMaxPickedFileBytes, 'a');
  // The limit is 26214400 bytes, which leaves 1 over when divided by 3, so its encoding ends in
  // "==". With one byte more it ends in "=" at the same length, 34952536 characters, so only the
  // decoded count can tell the two apart.
  auto answer = picked_file_text(to_base64(at_limit), "big.txt");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->size(), kMaxPickedFileBytes);
  EXPECT_EQ(extract(to_base64(at_limit + "b"), "big.txt"), "ERROR: File too large: 26214401 bytes (max 25 MB)");
  // Far beyond the limit with no valid Base64 at all: the size is refused first.
  EXPECT_EQ(picked_file_text(std::string(40u << 20, '*'), "x.txt").error(),
            "File too large: 31457280 bytes (max 25 MB)");

  // The error field holds only the start of the message; the decoder's own detail after it is left
  // open. The first row is "hello" without its final "=", and the "-" in the last belongs to the
  // URL-safe alphabet.
  struct Row {
    std::string text;
    std::string error;
  };
  for (const Row& row : std::vector<Row>{
           {"aGVsbG8", "base64 decode failed: "},        // padding missing
           {"aGVs bG8=", "base64 decode failed: "},      // white space
           {"aGVsbG8-", "base64 decode failed: "},       // another alphabet
       }) {
    auto refused = picked_file_text(row.text, "a.txt");
    ASSERT_FALSE(refused) << row.text;
    EXPECT_TRUE(refused.error().starts_with(row.error)) << refused.error();
  }
}

TEST(ExtractFileText, ArgumentsAreCheckedAsDeclared) {
  // The bytes are valid here, so the missing name alone causes the refusal. The last check sends
  // the same bytes with a name and gets "hi".
  EXPECT_EQ(testing::file_command("extract_file_text", {{"bytesBase64", "aGk="}}).error(),
            "invalid args `fileName` for command `extract_file_text`: command extract_file_text missing required key "
            "fileName");
  EXPECT_EQ(testing::file_command("extract_file_text", {{"bytesBase64", 5}, {"fileName", "a.txt"}}).error(),
            "invalid args `bytesBase64` for command `extract_file_text`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(extract("aGk=", "hi.txt"), text_answer("hi"));
}

}  // namespace
}  // namespace lumra::files
