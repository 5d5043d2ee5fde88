// The three operations' own behaviour: order, walk rules, limits, texts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "files/file_ops.h"
#include "files/file_text.h"
#include "files/tests/home_tree.h"

namespace lumra::files {
namespace {

using testing::HomeTree;

// Flattens entries in the order the operation returned them and marks folders with a trailing
// slash, so a single comparison covers order, name and kind at once.
std::vector<std::string> names(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name + (e.is_dir ? "/" : ""));
  return out;
}

// The sort key is the lower-cased name while the shown name keeps its case. So b.txt comes before
// B2.txt because "." sorts below "2", and B2.txt comes before the bad... name because "2" sorts
// below "a". The hidden file must not appear.
TEST(ListDirectory, FoldersFirstThenLowerCaseNamesWithSizesForFilesOnly) {
  HomeTree tree;
  tree.write("Documents/list/b.txt", "12345");
  tree.write("Documents/list/A/x", "");
  tree.write("Documents/list/c/x", "");
  tree.write("Documents/list/B2.txt", "");
  tree.write("Documents/list/.hidden", "");
  tree.write("Documents/list/\xC3\x89t\xC3\xA9.txt", "");
  tree.link("Documents/list/link", "b.txt");
  // The byte FF can't occur in UTF-8, so the listed name must carry the replacement character (EF
  // BF BD) in its place; the raw byte could not go into the JSON answer.
  tree.write(std::string("Documents/list/bad\xFF.txt"), "");
  auto entries = list_directory(current_sandbox(), "~/Documents/list");
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(names(*entries), (std::vector<std::string>{"A/", "c/", "b.txt", "B2.txt", "bad\xEF\xBF\xBD.txt",
                                                       "link", "\xC3\x89t\xC3\xA9.txt"}));
  // The indexes 0, 2 and 5 used from here on rely on the order checked just above.
  const auto& b = (*entries)[2];
  EXPECT_EQ(b.path, tree.at("Documents/list/b.txt"));
  EXPECT_EQ(b.size, 5u);
  EXPECT_EQ((*entries)[0].size, std::nullopt);
  EXPECT_EQ((*entries)[5].size, std::nullopt);  // a link: no size, not a folder
  // The whole dumped text is compared, so the key order name, path, is_dir, size is part of what
  // is checked, and it isn't alphabetical.
  EXPECT_EQ(to_json((*entries)[2]).dump(),
            R"({"name":"b.txt","path":")" + tree.at("Documents/list/b.txt") + R"(","is_dir":false,"size":5})");
  EXPECT_EQ(to_json(std::vector<DirectoryEntry>{}).dump(), "[]");

  // The heading repeats the path as the caller typed it, "~" included, unlike the entries' own
  // paths, which are expanded.
  EXPECT_EQ(list_directory_text("~/Documents/list", {(*entries)[0], (*entries)[2], (*entries)[5]}),
            "Directory: ~/Documents/list\n3 items:\n  A/\n  b.txt (5B)\n  link\n");
}

TEST(ListDirectory, ErrorsNameTheExpandedPath) {
  HomeTree tree;
  const Sandbox sandbox = current_sandbox();
  EXPECT_EQ(list_directory(sandbox, "~/Documents/none").error(), "Path does not exist: " + tree.at("Documents/none"));
  EXPECT_EQ(list_directory(sandbox, "~/Documents/a.txt").error(), "Not a directory: " + tree.at("Documents/a.txt"));
  ::chmod(tree.at("Documents/sub").c_str(), 0);
  // Root may read a folder whatever its mode bits say, so the refusal can only be expected for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(list_directory(sandbox, "~/Documents/sub").error(),
              "Cannot read directory " + tree.at("Documents/sub") + ": Permission denied");
  }
  ::chmod(tree.at("Documents/sub").c_str(), 0755);
  // A lone "~" is expanded for listing. Documents/ comes first because its name is a prefix of
  // Documents2 and Documents.bak, and the hidden .ssh is left out.
  auto home = list_directory(sandbox, "~");
  ASSERT_TRUE(home) << home.error();
  EXPECT_EQ(names(*home).front(), "Documents/");
}

TEST(FindFiles, MatchesNamesAndExtensionsAndWalksDepthFirst) {
  HomeTree tree;
  tree.write("Projects/q/quarterly_report.pdf", "");
  tree.write("Projects/q/Notes.MD", "");
  tree.write("Projects/q/md/inner.txt", "");
  tree.write("Projects/q/archive.", "");
  tree.write("Projects/q/.profile", "");
  tree.write("Projects/q/node_modules/report.js", "");
  tree.write("Projects/q/build/report.o", "");
  tree.write("Projects/q/.git/report", "");
  tree.link("Projects/q/report_link", "quarterly_report.pdf");
  const Sandbox sandbox = current_sandbox();
  // Sorting makes the comparisons independent of walk order, which is checked separately further
  // down. A failed search is reported with EXPECT and gives an empty list, since ASSERT can't be
  // used in a function that returns a value.
  auto find = [&](std::optional<std::string> pattern, std::optional<std::vector<std::string>> exts) {
    auto found = find_files(sandbox, "~/Projects/q", pattern, exts);
    EXPECT_TRUE(found) << found.error();
    auto out = found ? names(*found) : std::vector<std::string>{};
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  // The pattern matches any part of a name, whatever its case. The other names holding "report"
  // stay out because one is a link and the rest lie in node_modules, build and .git, which are not
  // entered.
  EXPECT_EQ(find("Report", std::nullopt), V{"quarterly_report.pdf"});
  // Extensions are given without the dot and compared without regard to case; the folder named md
  // is no match for an extension.
  EXPECT_EQ(find(std::nullopt, V{"md"}), V{"Notes.MD"});
  EXPECT_EQ(find(std::nullopt, V{".md"}), V{});
  // An empty list of extensions matches nothing, whereas no list at all means no filter.
  EXPECT_EQ(find(std::nullopt, V{}), V{});
  EXPECT_EQ(find(std::nullopt, V{""}), V{"archive."});
  // An empty pattern matches every listed name. It shows that build/ and node_modules/ are
  // reported themselves although their contents are not, while hidden names and links are missing
  // altogether.
  EXPECT_EQ(find("", std::nullopt), (V{"Notes.MD", "archive.", "build/", "inner.txt", "md/", "node_modules/",
                                       "quarterly_report.pdf"}));
  // A folder's own entry comes before what it holds.
  auto walked = find_files(sandbox, "~/Projects", std::nullopt, std::nullopt);
  ASSERT_TRUE(walked);
  const auto order = names(*walked);
  auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_LT(at("q/"), at("md/"));
  EXPECT_LT(at("md/"), at("inner.txt"));
  EXPECT_EQ((*walked)[static_cast<size_t>(at("inner.txt"))].path, tree.at("Projects/q/md/inner.txt"));

  // Starting at a file gives an empty result, not an error; only a path that doesn't exist is an
  // error.
  EXPECT_EQ(find_files(sandbox, "~/Projects/q/Notes.MD", std::nullopt, std::nullopt)->size(), 0u);
  EXPECT_EQ(find_files(sandbox, "~/Projects/none", std::nullopt, std::nullopt).error(),
            "Path does not exist: " + tree.at("Projects/none"));
}

TEST(FindFiles, DepthFiveIsReadAndTheCapIsCheckedOnEnteringAFolder) {
  HomeTree tree;
  tree.write("work/1/2/3/4/5/five.txt", "");
  tree.write("work/1/2/3/4/5/6/six.txt", "");
  for (int i = 0; i < 300; ++i) tree.write("work/1/many/m" + std::to_string(i) + ".txt", "");
  tree.write("work/1/zz_after/late.txt", "");
  const Sandbox sandbox = current_sandbox();
  auto deep = find_files(sandbox, "~/work/1/2", std::nullopt, std::nullopt);
  ASSERT_TRUE(deep);
  const auto n = names(*deep);
  EXPECT_NE(std::find(n.begin(), n.end(), "five.txt"), n.end());  // "5" is depth 3 below "2"
  // Counting ~/work as depth 0, folder "5" is depth 5 and still read, so "6/" is listed but not
  // entered. Finding "6/" also needs folder "2" to be walked before "many", whose 300 files would
  // use up the cap.
  auto from_top = find_files(sandbox, "~/work", std::nullopt, std::nullopt);
  const auto top = names(*from_top);
  EXPECT_NE(std::find(top.begin(), top.end(), "6/"), top.end());         // listed at depth 5
  EXPECT_EQ(std::find(top.begin(), top.end(), "six.txt"), top.end());    // inside depth 6: not read

  auto many = find_files(sandbox, "~/work/1/many", std::nullopt, std::nullopt);
  EXPECT_EQ(many->size(), 300u);  // the first folder walked is read whole
  // Once past 200, no further folder is entered.
  auto capped = find_files(sandbox, "~/work/1", "m", std::nullopt);
  // Entries already being read are not cut off at 200: all 300 files of "many" match "m" and are
  // kept.
  EXPECT_GE(capped->size(), 300u);
  const auto c = names(*capped);
  EXPECT_EQ(std::find(c.begin(), c.end(), "late.txt"), c.end());
  EXPECT_TRUE(find_files_text({}).starts_with("No matching files/folders found."));
  // The text marks folders with [DIR] and leaves out sizes, even for the file that has one.
  EXPECT_EQ(find_files_text({{"md", "/h/q/md", true, std::nullopt}, {"a.txt", "/h/a.txt", false, 3}}),
            "Found 2 items:\n  md [DIR] \u2014 /h/q/md\n  a.txt \u2014 /h/a.txt\n");
}

TEST(FindFiles, TheWalkPassesOverClosedPlacesInsideTheTree) {
  HomeTree tree;
  const Sandbox sandbox = current_sandbox();
  auto docs = find_files(sandbox, "~/Documents", "user", std::nullopt);
  ASSERT_TRUE(docs);
  EXPECT_TRUE(docs->empty()) << names(*docs).front();  // appdata/lumra-ai/user.json is the app's own
  auto db = find_files(sandbox, "~/Documents", "lumra.db", std::nullopt);
  EXPECT_TRUE(db->empty());
  auto home = find_files(sandbox, "~", "keychain", std::nullopt);
  ASSERT_TRUE(home);
  const auto n = names(*home);
  // The closed Library/Keychains and the login.keychain inside it are skipped, yet Keychains2
  // beside it is found: closed places are compared by whole path components, not by text prefix.
  EXPECT_EQ(n, (std::vector<std::string>{"Keychains2/"}));
  // Links are neither listed nor followed.
  auto linked = find_files(sandbox, "~/Documents", "k", std::nullopt);
  for (const auto& e : *linked) EXPECT_EQ(e.path.find(".ssh"), std::string::npos) << e.path;
}

TEST(ReadFile, LargeTextIsCutAtACharacterAndBinaryIsRefused) {
  HomeTree tree;
  const Sandbox sandbox = current_sandbox();
  // 99999 bytes of "a" then "é" (2 bytes): the cut at 100000 falls inside it.
  std::string text(99999, 'a');
  // The é takes bytes 99999 and 100000 counted from zero, so a cut after 100000 bytes would keep
  // only its first half. The partial character is dropped, leaving 99999 bytes, while the reported
  // size stays that of the whole file.
  text += "\xC3\xA9";
  text += std::string(120000 - text.size(), 'b');
  tree.write("Documents/big.txt", text);
  auto big = read_file(sandbox, "~/Documents/big.txt");
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->content, std::string(99999, 'a'));
  EXPECT_TRUE(big->truncated);
  EXPECT_EQ(big->size, 120000u);
  EXPECT_EQ(big->extension, "txt");
  EXPECT_EQ(to_json(*big).dump().substr(0, 12), R"({"content":")");

  // The length is given because the text holds NUL bytes; without it the string would end at the
  // first one.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  tree.write("Documents/small.PNG", png);
  tree.write("Documents/large.png", png + std::string(200000, '\xFF'));
  // The same header gives two different errors: 16 bytes fit within the limit and fail as invalid
  // UTF-8, while the file of 200016 bytes is cut and refused as binary.
  EXPECT_EQ(read_file(sandbox, "~/Documents/small.PNG").error(), "Cannot read file: stream did not contain valid UTF-8");
  EXPECT_EQ(read_file(sandbox, "~/Documents/large.png").error(), "File appears to be binary");
  // A limit equal to the file's 5 bytes does not count as truncated; a limit of 0 gives empty
  // content and does.
  auto small = read_file(sandbox, "~/Documents/a.txt", 5);
  EXPECT_FALSE(small->truncated);
  EXPECT_EQ(small->extension, "txt");
  auto none = read_file(sandbox, "~/Documents/a.txt", 0);
  EXPECT_EQ(none->content, "");
  EXPECT_TRUE(none->truncated);

  FileContent shown{"body", "md", "/h/x.md", 2048, true};
  EXPECT_EQ(read_file_text("~/x.md", shown), "File: ~/x.md (md, 2.0KB)\n[Truncated \u2014 showing first 50KB]\n---\nbody");
  shown.truncated = false;
  shown.extension = "";
  EXPECT_EQ(read_file_text("~/x", shown), "File: ~/x (, 2.0KB)\n---\nbody");
}

TEST(ReadFile, AFifoIsNotAFileAndNeverBlocks) {
  HomeTree tree;
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo(tree.at("Documents/pipe").c_str(), 0600), 0);
  EXPECT_EQ(read_file(current_sandbox(), "~/Documents/pipe").error(), "Not a file: " + tree.at("Documents/pipe"));
}

TEST(ReadFile, ATwoGigabyteSparseFileIsReadInBoundedMemory) {
  HomeTree tree;
  const std::string path = tree.at("Documents/sparse.log");
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Growing the empty file this way stores no data; the range reads back as NUL bytes, which are
    // valid UTF-8 and so pass as text.
    ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
    ::close(fd);
  }
  // The read runs in a child whose address space is capped far below the
  // file's size: reading the file whole could not succeed there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::ifstream status("/proc/self/statm");
    unsigned long pages = 0;
    status >> pages;
    // The first field of statm is the process's present size in pages. The cap is that size plus
    // 256 MiB, enough for a bounded read but an eighth of the 2 GiB file.
    const rlim_t cap = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
    limit.rlim_cur = cap;
    ::setrlimit(RLIMIT_AS, &limit);
    auto read = read_file(current_sandbox(), "~/Documents/sparse.log");
    // Test failures recorded in the child would not reach the parent, so the outcome travels as
    // the exit code. Leaving through _exit also keeps the child from running the destructor of the
    // tree it shares with the parent.
    const bool ok = read && read->truncated && read->content.size() == kDefaultReadLimit &&
                    read->size == (2ULL << 30);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal, as after an uncaught allocation failure, is caught here before its
  // exit code is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FormatSize, UnitsAndOneDecimal) {
  // The unit is chosen from the byte count before rounding, so 1048575 bytes stay in KB and round
  // up to 1024.0. MB is the largest unit: 5 TiB is 5 * 1048576 MB.
  const std::pair<uint64_t, const char*> cases[] = {{0, "0B"},          {1023, "1023B"},     {1024, "1.0KB"},
                                                    {1536, "1.5KB"},    {1048575, "1024.0KB"}, {1048576, "1.0MB"},
                                                    {5ULL << 40, "5242880.0MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

TEST(FileExtension, AfterTheLastDotUnlessItIsTheFirstCharacter) {
  // An empty extension and none at all are different answers: a trailing dot gives "", while a
  // leading dot or no dot gives nothing. The search for extension "" depends on this.
  EXPECT_EQ(file_extension("a.tar.gz"), "gz");
  EXPECT_EQ(file_extension("archive."), "");
  EXPECT_EQ(file_extension(".profile"), std::nullopt);
  EXPECT_EQ(file_extension("README"), std::nullopt);
}

}  // namespace
}  // namespace lumra::files
