// Where a download of window `main` lands and under which name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "shell/download_names.h"
#include "shell/downloads.h"

namespace lumra::shell {
namespace {
namespace fs = std::filesystem;

// Checks how a download gets its name and its folder, mostly through tables that pair an input
// with the exact result. A suggested name is first cleaned and shortened, then numbered when that
// name is taken, while the folder comes from the desktop's user-dirs text or falls back to
// Downloads in the home. A last test separates addresses the page made itself from ordinary links.
// The folder test changes HOME and XDG_CONFIG_HOME for the whole process, so it must not run
// beside code that reads them.
TEST(DownloadNames, SafeFileNames) {
  const std::string long_name = std::string(200, 'x');
  const std::string long_csv = std::string(200, 'r') + ".csv";
  const std::string emoji = "\xF0\x9F\x93\x8A";  // 4 bytes, one character
  std::string many_emoji;
  // 100 emoji plus ".png" are 104 characters, under the 120 character limit, but 404 bytes, so
  // this row reaches the byte limit alone.
  for (int i = 0; i < 100; ++i) many_emoji += emoji;
  struct Row {
    std::string name;
    std::string expected;
  };
  // Separators become underscores before leading dots are stripped: "../../etc/passwd" turns into
  // ".._.._etc_passwd" and then "_.._etc_passwd". An overlong extension is not kept, so that name
  // is simply cut at 120 characters.
  const std::vector<Row> rows = {
      {"Report Q3.pdf", "Report Q3.pdf"},
      {"a/../b", "a_.._b"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..\\..\\boot.ini", "_.._boot.ini"},
      {".hidden.csv", "hidden.csv"},
      {"...", "fallback"},
      {" . .notes.md  ", "notes.md"},
      {"tab\there\nnew\rline\x7f\xC2\x85.txt", "tabherenewline.txt"},
      {"", "fallback"},
      {"\x01\x02", "fallback"},
      {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},  // not UTF-8: the byte is replaced
      {emoji + " Sales.xlsx", emoji + " Sales.xlsx"},
      {long_name, std::string(120, 'x')},
      {long_csv, std::string(116, 'r') + ".csv"},  // the extension is kept
      {std::string(150, 'y') + ".averyveryverylongextension", std::string(120, 'y')},
      {many_emoji + ".png", [&] {  // 240 bytes at most: 59 emoji and ".png"
         std::string s;
         // 59 emoji of 4 bytes are 236 bytes, and ".png" brings the name to exactly 240; a
         // character is never split.
         for (int i = 0; i < 59; ++i) s += emoji;
         return s + ".png";
       }()},
      {std::string(114, 'z') + "     .txt", std::string(114, 'z') + ".txt"},  // no blank left before the extension
      {std::string(119, 'w') + " " + std::string(20, 'v'), std::string(119, 'w')},  // no trailing blank after the cut
  };
  for (const auto& row : rows) EXPECT_EQ(safe_file_name(row.name, "fallback"), row.expected) << row.name;
}

// The number goes before the last dot only, so "archive.tar.gz" keeps just ".gz" as its extension.
TEST(DownloadNames, NumberedAndUniqueNames) {
  EXPECT_EQ(numbered_file_name("report.csv", 1), "report (1).csv");
  EXPECT_EQ(numbered_file_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_file_name("notes", 3), "notes (3)");

  std::set<std::string> taken;
  // Captures the set by reference, so each new assignment to `taken` changes what the next call
  // sees.
  auto is_taken = [&](const std::string& n) { return taken.contains(n); };
  EXPECT_EQ(unique_file_name("a.csv", is_taken), "a.csv");
  taken = {"a.csv"};
  EXPECT_EQ(unique_file_name("a.csv", is_taken), "a (1).csv");
  // Number 3 is taken but 2 is free: the search takes the first gap, not the highest number plus
  // one.
  taken = {"a.csv", "a (1).csv", "a (3).csv"};
  EXPECT_EQ(unique_file_name("a.csv", is_taken), "a (2).csv");
  taken = {"a.csv"};
  // The plain name and the numbers 1 to 999 are all taken, so the search gives up with no name.
  for (int n = 1; n <= 999; ++n) taken.insert(numbered_file_name("a.csv", n));
  EXPECT_EQ(unique_file_name("a.csv", is_taken), std::nullopt);
}

TEST(DownloadNames, DownloadFolderFromUserDirs) {
  const fs::path home = "/home/ada";
  struct Row {
    std::string text;
    std::optional<fs::path> expected;
  };
  // Only a quoted value that is absolute or starts with $HOME counts. A trailing slash, a carriage
  // return and escaped quotes are resolved, and a commented line is ignored.
  const std::vector<Row> rows = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Downloads"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
       "chargements\"\n",
       home / "T\xC3\xA9l\xC3\xA9" "chargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/incoming/\"\r\n", fs::path("/data/incoming")},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"", home},  // pointed at the home: saving goes there
      {"XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", home / "My \"Files\""},
      {"XDG_DOWNLOAD_DIR=\"relative/dir\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted", std::nullopt},
      {"#XDG_DOWNLOAD_DIR=\"$HOME/commented\"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(user_dirs_download(row.text, home), row.expected) << row.text;
}

TEST(DownloadNames, DownloadFolderFallsBackToHomeDownloads) {
  const fs::path root = fs::temp_directory_path() / ("lumra-dl-" + std::to_string(::getpid()));
  fs::create_directories(root / "config");
  const std::string old_home = ::getenv("HOME") ? ::getenv("HOME") : "";
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // The config folder exists but holds no user-dirs.dirs yet, so the fallback answers.
  EXPECT_EQ(download_folder(), root / "home" / "Downloads");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next call reads it.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\n";
  EXPECT_EQ(download_folder(), root / "home" / "Saved");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(download_folder(), root / "home" / "Downloads");  // ~/.config has no file
  ::setenv("HOME", old_home.c_str(), 1);
  fs::remove_all(root);
}

TEST(DownloadNames, OnlyThePagesOwnFilesAreDownloads) {
  // The scheme of a data: address is matched without regard to case.
  for (const char* yes : {"blob:lumra://localhost/6f1c-44", "data:text/csv;base64,YSxi", "DATA:text/plain,x"})
    EXPECT_TRUE(is_page_download(yes)) << yes;
  // A blob: address counts only with the app's own origin, and "localhostile" shows that a mere
  // prefix of the host is not enough.
  for (const char* no : {"blob:https://example.org/6f1c", "blob:lumra://localhostile/x", "blob:", "lumra://localhost/a",
                         "https://example.org/a.csv", "file:///etc/passwd", "javascript:alert(1)"})
    EXPECT_FALSE(is_page_download(no)) << no;
}

}  // namespace
}  // namespace lumra::shell
