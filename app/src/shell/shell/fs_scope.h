#pragma once
// The file-system plugin's scope for window `main`: the home folder itself,
// the entries directly inside it, and whatever the user picked in a file
// dialog during this run (a picked folder with everything below it).
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "common/result.h"

namespace lumra::shell {

class FsScope {
 public:
  explicit FsScope(std::filesystem::path home);

  // Adds a path the user chose in a dialog, for the rest of the run.
  void allow_pick(const std::filesystem::path& picked);

  // The path to operate on when `path` lies inside the scope, after
  // resolving symlinks and ".." (for a path that does not exist yet, its
  // folder is resolved); "forbidden path: {path}" otherwise.
  Result<std::filesystem::path> check(const std::string& path) const;

 private:
  std::filesystem::path home_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> picked_files_;
  std::set<std::filesystem::path> picked_dirs_;
};

}  // namespace lumra::shell
