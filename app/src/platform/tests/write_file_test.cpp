/*
 * Checks that files are replaced whole: content goes to a side file in the same folder, which then
 * takes the target's name. Some tests use the one-call write_file_whole, others drive SideFile
 * through create, append and commit. Most end by listing the folder, since neither success nor
 * failure may leave a side file behind.
 */
#include "platform/write_file.h"
#include "file_text.h"
#include "test_support/temp_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace lumra::platform {
namespace {

namespace fs = std::filesystem;

using lumra::testing::TempDir;

// The names in the folder, which a write must leave without temporary files.
std::vector<std::string> entries(const TempDir& dir) {
  // The order of a directory listing is unspecified. Callers compare a single name or just the
  // count, so nothing is sorted.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  return names;
}

TEST(WriteFileWhole, CreatesAndReplacesWithTheModeAskedFor) {
  TempDir dir;
  const fs::path file = dir.path() / "user.json";
  ASSERT_TRUE(write_file_whole(file, "first"));
  // The length is given because the text holds a zero byte; without it the string would end after
  // "se". The second write also has to bring the mode to 0600.
  ASSERT_TRUE(write_file_whole(file, std::string("se\0cond", 7), 0600));
  EXPECT_EQ(read_all(file), std::string("se\0cond", 7));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"user.json"});
}

TEST(WriteFileWhole, AFailedWriteKeepsTheOldContentAndLeavesNoSideFile) {
  TempDir dir;
  // A folder in the file's place: the rename fails after the side file was written.
  fs::create_directory(dir.path() / "library.json");
  fs::path inner = dir.path() / "library.json" / "kept";
  std::ofstream(inner) << "old";
  auto status = write_file_whole(dir.path() / "library.json", "[]");
  ASSERT_FALSE(status);
  EXPECT_FALSE(status.error().empty());
  EXPECT_EQ(read_all(inner), "old");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"library.json"});

  // Here it fails earlier: the parent folder does not exist and is not created, and the system's
  // error text is passed on.
  auto missing = write_file_whole(dir.path() / "absent" / "x.json", "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(WriteFileWhole, ALinkInTheTargetsPlaceIsReplacedNotFollowed) {
  TempDir dir;
  std::ofstream(dir.path() / "elsewhere") << "untouched";
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "notes.json");
  ASSERT_TRUE(write_file_whole(dir.path() / "notes.json", "new"));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "notes.json"));
  EXPECT_EQ(read_all(dir.path() / "notes.json"), "new");
  EXPECT_EQ(read_all(dir.path() / "elsewhere"), "untouched");
}

TEST(WriteFileWhole, ConcurrentWritersNeverMixTheirContent) {
  TempDir dir;
  const fs::path file = dir.path() / "model_notes.json";
  std::set<std::string> written;
  // Each text repeats its own letter and has its own length, from 4096 to 4111 bytes, so a mixed
  // or cut file would equal none of them.
  for (int i = 0; i < 16; ++i) written.insert(std::string(4096 + i, static_cast<char>('a' + i)));
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (const std::string& text : written) {
    writers.emplace_back([&, text] {
      for (int round = 0; round < 20; ++round)
        if (!write_file_whole(file, text)) ++failures;
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  // Which writer comes last is open, so any one of the whole texts is accepted.
  EXPECT_TRUE(written.contains(read_all(file)));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"model_notes.json"});
}

TEST(SideFile, NothingChangesUntilCommitAndADroppedSideFileIsRemoved) {
  TempDir dir;
  const fs::path target = dir.path() / "lumra-ai";
  std::ofstream(target) << "old program";
  {
    auto side = SideFile::create(target, 0600);
    ASSERT_TRUE(side) << side.error();
    ASSERT_TRUE(side->append("new "));
    ASSERT_TRUE(side->append("program"));
    EXPECT_EQ(side->path().parent_path(), dir.path());
    // The target and the side file, both in the same folder while the write is pending.
    EXPECT_EQ(entries(dir).size(), 2u);
    EXPECT_EQ(read_all(target), "old program");
  }
  // The side file went out of scope without a commit, which removes it and leaves the target as it
  // was.
  EXPECT_EQ(read_all(target), "old program");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"lumra-ai"});

  auto side = SideFile::create(target, 0600);
  ASSERT_TRUE(side);
  ASSERT_TRUE(side->append("new program"));
  // The side file starts with 0600 and gets its final mode before the commit, so the target never
  // appears under its name with the narrower one.
  ASSERT_TRUE(side->set_mode(0755));
  ASSERT_TRUE(side->commit());
  EXPECT_EQ(read_all(target), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"lumra-ai"});
  // A committed file is no longer the side file's to remove or write.
  EXPECT_FALSE(side->append("more"));
  EXPECT_FALSE(side->commit());
  EXPECT_EQ(read_all(target), "new program");
}

TEST(SideFile, ANewFileNeverReplacesOneThatExists) {
  TempDir dir;
  const fs::path target = dir.path() / "img_1.png";
  auto first = SideFile::create(target);
  ASSERT_TRUE(first && first->append("first"));
  // Unlike commit, commit_new refuses a name that is taken; here the name is still free.
  ASSERT_TRUE(first->commit_new());
  auto second = SideFile::create(target);
  ASSERT_TRUE(second && second->append("second"));
  auto refused = second->commit_new();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "File exists");
  EXPECT_EQ(read_all(target), "first");
  // The second side file is already gone although its object is still in scope, so the refused
  // commit must have removed it.
  EXPECT_EQ(entries(dir), std::vector<std::string>{"img_1.png"});
}

}  // namespace
}  // namespace lumra::platform
