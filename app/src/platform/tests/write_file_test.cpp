#include "platform/write_file.h"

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

struct TempFolder {
  fs::path path;
  TempFolder() {
    char name[] = "/tmp/lumra-write-file-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    return names;
  }
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WriteFileWhole, CreatesAndReplacesWithTheModeAskedFor) {
  TempFolder dir;
  const fs::path file = dir.path / "user.json";
  ASSERT_TRUE(write_file_whole(file, "first"));
  ASSERT_TRUE(write_file_whole(file, std::string("se\0cond", 7), 0600));
  EXPECT_EQ(read_all(file), std::string("se\0cond", 7));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"user.json"});
}

TEST(WriteFileWhole, AFailedWriteKeepsTheOldContentAndLeavesNoSideFile) {
  TempFolder dir;
  // A folder in the file's place: the rename fails after the side file was written.
  fs::create_directory(dir.path / "library.json");
  fs::path inner = dir.path / "library.json" / "kept";
  std::ofstream(inner) << "old";
  auto status = write_file_whole(dir.path / "library.json", "[]");
  ASSERT_FALSE(status);
  EXPECT_FALSE(status.error().empty());
  EXPECT_EQ(read_all(inner), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"library.json"});

  auto missing = write_file_whole(dir.path / "absent" / "x.json", "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(WriteFileWhole, ALinkInTheTargetsPlaceIsReplacedNotFollowed) {
  TempFolder dir;
  std::ofstream(dir.path / "elsewhere") << "untouched";
  fs::create_symlink(dir.path / "elsewhere", dir.path / "notes.json");
  ASSERT_TRUE(write_file_whole(dir.path / "notes.json", "new"));
  EXPECT_FALSE(fs::is_symlink(dir.path / "notes.json"));
  EXPECT_EQ(read_all(dir.path / "notes.json"), "new");
  EXPECT_EQ(read_all(dir.path / "elsewhere"), "untouched");
}

TEST(WriteFileWhole, ConcurrentWritersNeverMixTheirContent) {
  TempFolder dir;
  const fs::path file = dir.path / "model_notes.json";
  std::set<std::string> written;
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
  EXPECT_TRUE(written.contains(read_all(file)));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"model_notes.json"});
}

}  // namespace
}  // namespace lumra::platform
