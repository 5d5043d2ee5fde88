#pragma once
// The file operations' answers as plain text for the model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"

namespace lumra::files {

// "1023B", "1.5KB", "2.0MB": no larger unit, no space before the unit.
std::string format_size(uint64_t bytes);

// `shown` is the path as the model gave it.
std::string list_directory_text(std::string_view shown, const std::vector<DirectoryEntry>& entries);
std::string find_files_text(const std::vector<DirectoryEntry>& entries);
std::string read_file_text(std::string_view shown, const FileContent& file);

}  // namespace lumra::files
