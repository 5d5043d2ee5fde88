/*
 * Checks extract_text on PDFs drawn for the purpose, on files that are not PDFs and on open
 * descriptors. The cases pin down where page markers appear and the exact wording of errors, which
 * name the path given by the caller.
 */
#include "pdf/extract.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "pdf/tests/pdf_fixture.h"

namespace lumra::pdf {
namespace {

using namespace testing;

// Folds success and failure into one string, so a test can compare either directly; an error is
// recognised by its "ERROR: " prefix.
std::string extract_pages(const std::vector<std::string>& pages) {
  TempDir dir;
  const auto file = dir.path() / "in.pdf";
  write_pages_pdf(file, pages);
  auto text = extract_text(file);
  return text ? *text : "ERROR: " + text.error();
}


TEST(ExtractText, PagesAndMarkers) {
  const std::string three = extract_pages({"first page", "", "third page"});
  EXPECT_TRUE(three.starts_with("first page")) << three;
  // The marker carries the page's real number: the blank second page gets no marker but is still
  // counted, so the third page is not called 2.
  EXPECT_NE(three.find("\n\n--- Page 3 ---\n\nthird page"), std::string::npos) << three;
  EXPECT_EQ(three.find("--- Page 2"), std::string::npos) << three;
  EXPECT_EQ(three.find("--- Page 1"), std::string::npos) << three;

  const std::string blank_first = extract_pages({"", "second"});
  // A marker only separates a page from earlier text. With page 1 blank, page 2 opens the result
  // and has none.
  EXPECT_TRUE(blank_first.starts_with("second")) << blank_first;
  EXPECT_EQ(blank_first.find("--- Page"), std::string::npos) << blank_first;

  EXPECT_EQ(extract_pages({"", ""}), "ERROR: No text content found in PDF (may be scanned/image-only)");
}

TEST(ExtractText, UnreadableFiles) {
  TempDir dir;
  const auto missing = dir.path() / "missing.pdf";
  EXPECT_EQ(extract_text(missing).error(), "Failed to open PDF " + missing.string() + ": No such file or directory");

  const auto not_pdf = dir.path() / "note.pdf";
  std::ofstream(not_pdf) << "just some text, not a PDF";
  EXPECT_EQ(extract_text(not_pdf).error(),
            "Failed to open PDF " + not_pdf.string() + ": the file is not a readable PDF document");

  // Only the start is compared, since the rest of the message for a folder is not fixed here.
  EXPECT_TRUE(extract_text(dir.path()).error().starts_with("Failed to open PDF "));
}

TEST(ExtractText, FromAnOpenDescriptorNamesTheShownPath) {
  TempDir dir;
  const auto file = dir.path() / "in.pdf";
  write_pages_pdf(file, {"through a descriptor"});
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The file's name may be gone by now: the descriptor alone is read.
  std::filesystem::remove(file);
  auto text = extract_text(fd, "~/Documents/in.pdf");
  ::close(fd);
  ASSERT_TRUE(text) << text.error();
  EXPECT_TRUE(text->starts_with("through a descriptor")) << *text;

  // Opening a folder for reading succeeds, so the failure comes later, when the descriptor is
  // used, and must still name the shown path.
  const int bad = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(extract_text(bad, "~/Documents/x.pdf").error(), "Failed to open PDF ~/Documents/x.pdf: Is a directory");
  ::close(bad);
}

}  // namespace
}  // namespace lumra::pdf
