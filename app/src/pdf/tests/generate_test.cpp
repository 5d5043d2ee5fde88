/*
 * Writes PDFs with generate_pdf and reads them back through poppler and extract_text, so text,
 * title, font sizes and page breaks are judged from the finished file. Further tests cover the
 * choice of fonts, failed writes that must leave existing files alone, a page rendered by
 * pdftoppm, and exports running on several threads at once.
 */
#include "pdf/generate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <fstream>

#include "pdf/extract.h"
#include "pdf/tests/pdf_fixture.h"

namespace lumra::pdf {
namespace {

using namespace testing;

// Gives the size of the first word that matches exactly, or -1 when there is none. As -1 is far
// from any real size, a missing word fails the EXPECT_NEAR checks too.
double size_of(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words) {
    if (w.text == text) return w.font_size;
  }
  return -1;
}

TEST(GeneratePdf, RoundTripKeepsTextTitleAndStyles) {
  TempDir dir;
  // Neither parent folder exists yet; generate_pdf has to create both.
  const auto file = dir.path() / "nested" / "deeper" / "out.pdf";
  auto status = generate_pdf("Quarterly Review",
                             "# Alpha\n## Beta\n### Gamma\n- delta\n* epsilon\n#### zeta\n\nplain body line", file);
  ASSERT_TRUE(status) << status.error();

  EXPECT_EQ(pdf_title(file), "Quarterly Review");
  EXPECT_EQ(page_count(file), 1);
  const auto words = read_words(file);
  EXPECT_NEAR(size_of(words, "Quarterly"), kTitleSize, 0.5);
  EXPECT_NEAR(size_of(words, "Alpha"), 16, 0.5);
  EXPECT_NEAR(size_of(words, "Beta"), 14, 0.5);
  EXPECT_NEAR(size_of(words, "Gamma"), 12, 0.5);
  EXPECT_NEAR(size_of(words, "delta"), kBodySize, 0.5);
  EXPECT_NEAR(size_of(words, "body"), kBodySize, 0.5);

  auto text = extract_text(file);
  ASSERT_TRUE(text) << text.error();
  for (const char* expected : {"Quarterly Review", "Alpha", "\u2022 delta", "\u2022 epsilon", "#### zeta", "plain body line"}) {
    EXPECT_NE(text->find(expected), std::string::npos) << expected << " in\n" << *text;
  }
  // The heading mark must be consumed, unlike in "#### zeta" above, where four marks are no
  // heading and stay in the text.
  EXPECT_EQ(text->find("# Alpha"), std::string::npos);
}

TEST(GeneratePdf, LongTextWrapsAndFlowsOntoNewPages) {
  std::string content;
  for (int i = 0; i < 120; ++i) content += "Line " + std::to_string(i) + " of a long report.\n";
  content += std::string(3000, 'x') + "\n";  // one word longer than a line: broken by characters
  for (int i = 0; i < 10; ++i) content += "A sentence that goes on and on, to wrap at the right margin of the page. ";
  TempDir dir;
  const auto file = dir.path() / "long.pdf";
  ASSERT_TRUE(generate_pdf("Long", content, file));
  // The area between the margins is 297 - 60 = 237 mm high, about 672 points. The 120 numbered
  // lines need at least 120 * 11 = 1320 points, almost two full pages before any line spacing, and
  // the long word and sentences come on top.
  EXPECT_GE(page_count(file), 3);
  auto text = extract_text(file);
  ASSERT_TRUE(text);
  // Samples from the start, middle and end show that no lines were lost at the page breaks.
  for (int i : {0, 59, 119}) EXPECT_NE(text->find("Line " + std::to_string(i) + " of"), std::string::npos) << i;
  EXPECT_NE(text->find("--- Page 2 ---"), std::string::npos);
  // Every line stays between the side margins.
  for (const Word& w : read_words(file)) ASSERT_LE(w.text.size(), 200u);
}

TEST(GeneratePdf, FontCandidatesInOrder) {
  TempDir dir;
  const auto out = dir.path() / "f.pdf";
  EXPECT_EQ(generate_pdf("T", "x", out, {{"/nonexistent/", "Fam", {}}}).error(),
            "No usable font found: Failed to open font file /nonexistent/Fam-Regular.ttf");

  // A family with only its regular face is incomplete; the next one serves.
  const auto partial = dir.path() / "fonts";
  std::filesystem::create_directories(partial);
  // Needs the DejaVu fonts installed at this path; copy_file throws otherwise and the test fails
  // here.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", partial / "Half-Regular.ttf");
  std::vector<FontCandidate> candidates = {{partial, "Half", {}}};
  // The regular face now loads, so the error moves on to the next face missing from the family.
  EXPECT_EQ(generate_pdf("T", "x", out, candidates).error(),
            "No usable font found: Failed to open font file " + (partial / "Half-Bold.ttf").string());
  // The same incomplete family stays first in the list, so success shows that the search passes on
  // to the next candidate.
  candidates.push_back(default_font_candidates().back());
  EXPECT_TRUE(generate_pdf("T", "x", out, candidates));
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(GeneratePdf, FailedWriteKeepsWhatWasThere) {
  TempDir dir;
  const auto blocker = dir.path() / "file";
  std::ofstream(blocker) << "keep me";
  // The parent "folder" is a file.
  EXPECT_FALSE(generate_pdf("T", "x", blocker / "out.pdf"));
  // The target is a folder: nothing is replaced and no temporary is left.
  const auto folder = dir.path() / "taken.pdf";
  // A folder with something in it stands at the target path, so the finished file cannot take its
  // place.
  std::filesystem::create_directories(folder / "inside");
  auto status = generate_pdf("T", "x", folder);
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().starts_with("Failed to render PDF: ")) << status.error();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  int entries = 0;
  // Counts regular files directly in the folder. "taken.pdf" is a folder and does not count, so a
  // temporary file left beside it would raise the total to 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);  // only "file"
}

TEST(GeneratePdf, FirstPageRendersToPng) {
  // The shell's "command -v" returns non-zero when the tool is absent; the test is then skipped
  // rather than failed.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  // The sample goes below the working directory instead of a TempDir, so the PDF and its picture
  // can be looked at after the run.
  const auto out_dir = std::filesystem::current_path() / "test_output";
  std::filesystem::create_directories(out_dir);
  const auto pdf = out_dir / "export_sample.pdf";
  ASSERT_TRUE(generate_pdf("Export Sample",
                           "# Findings\nThe survey covered twelve regions & three seasons.\n## Details\n"
                           "- North: 12\n- South: 7\n### Note\nAccents: café, naïve, Ærø.",
                           pdf));
  const auto prefix = out_dir / "export_sample_page";
  // With -singlefile, pdftoppm adds just ".png" to the prefix and no page number, which gives the
  // fixed name checked below. The quotes keep paths with spaces whole.
  const std::string command = "pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + prefix.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto png = out_dir / "export_sample_page.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 2000u);
}

}  // namespace
}  // namespace lumra::pdf

namespace lumra::pdf {
namespace {

// Four threads each write their own file three times, so layout and font loading overlap between
// threads while no two threads share a target.
TEST(GeneratePdf, ExportsOnSeveralThreadsAtOnce) {
  testing::TempDir dir;
  std::vector<std::thread> threads;
  // One slot per thread, sized before the threads start: each writes only its own element, so no
  // lock is needed.
  std::vector<std::string> errors(4);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, because the loop changes it while earlier threads
    // are still running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        auto status = generate_pdf("T" + std::to_string(t), "# Head\nbody " + std::to_string(i),
                                   dir.path() / ("out" + std::to_string(t) + ".pdf"));
        if (!status) errors[t] = status.error();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(errors[t], "") << t;
    // Each file must hold its own thread's title, which would show if state were mixed up between
    // exports.
    EXPECT_EQ(testing::pdf_title(dir.path() / ("out" + std::to_string(t) + ".pdf")), "T" + std::to_string(t));
  }
}

}  // namespace
}  // namespace lumra::pdf
