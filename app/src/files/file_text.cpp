/*
 * Turns the results of listing, searching and reading into plain text. Each function builds its
 * answer from its arguments alone and keeps no state; format_size supplies the sizes for both the
 * listing and the header of a read file.
 */
#include "files/file_text.h"

#include <cstdio>

namespace lumra::files {

std::string format_size(uint64_t bytes) {
  char text[64];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%lluB", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1048576) {
    // 1536 bytes give 1536 / 1024.0 = "1.5KB"; 1048575, the last value of this branch, rounds to
    // "1024.0KB".
    std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(bytes) / 1048576.0);
  }
  return text;
}

std::string list_directory_text(std::string_view shown, const std::vector<DirectoryEntry>& entries) {
  std::string out = "Directory: " + std::string(shown) + "\n" + std::to_string(entries.size()) + " items:\n";
  for (const auto& entry : entries) {
    out += "  " + entry.name;
    // An entry that is neither a folder nor has a size gets its bare name.
    if (entry.is_dir) out += "/";
    else if (entry.size) out += " (" + format_size(*entry.size) + ")";
    out += "\n";
  }
  return out;
}

std::string find_files_text(const std::vector<DirectoryEntry>& entries) {
  // No match gets a sentence of its own, whereas an empty folder is still reported above as "0
  // items:".
  if (entries.empty()) return "No matching files/folders found.";
  std::string out = "Found " + std::to_string(entries.size()) + " items:\n";
  for (const auto& entry : entries) {
    out += "  " + entry.name;
    if (entry.is_dir) out += " [DIR]";
    out += " \u2014 " + entry.path + "\n";
  }
  return out;
}

std::string read_file_text(std::string_view shown, const FileContent& file) {
  std::string out = "File: " + std::string(shown) + " (" + file.extension + ", " + format_size(file.size) + ")\n";
  if (file.truncated) out += "[Truncated \u2014 showing first 50KB]\n";
  out += "---\n";
  out += file.content;
  return out;
}

}  // namespace lumra::files
