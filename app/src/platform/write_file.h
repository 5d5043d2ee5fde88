#pragma once
// Writing a file so that readers and a crash only ever see the old or the
// new content, never a part of it.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "store/result.h"

namespace lumra::platform {

// Writes `bytes` to a side file of its own in the target's folder (created
// exclusively, never through a link), flushes it to disk, renames it over
// `path` and flushes the folder. On failure the old file stays as it was,
// no side file is left, and the error is the system's text ("No space left
// on device"); callers put their own words in front.
Status write_file_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

// Flushes a folder's entries to disk, so a rename or a new file in it
// survives a crash. Errors are ignored: the data itself is already synced.
void sync_folder(const std::filesystem::path& folder);

}  // namespace lumra::platform
