/*
 * The constructor makes a uniquely named folder, write() puts files in it on demand, and the
 * destructor deletes the whole tree, so copying is disabled to keep two owners from deleting one
 * folder.
 */
#pragma once
// A fresh folder for one test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace lumra::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumra-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    // mkdtemp has replaced the X characters in place, so pattern now holds the real name.
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `relative` (folders created) and answers the path.
  std::filesystem::path write(const std::string& relative, const std::string& content = "x",
                              bool executable = false) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    if (executable)
      std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec);
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace lumra::testing
