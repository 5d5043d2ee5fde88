#pragma once
// The three read-only file operations behind the sandbox: list one folder,
// search a folder tree by name, read one file. Each answers the error text
// that the interface and the model see.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/sandbox.h"
#include "common/result.h"

namespace lumra::files {

struct DirectoryEntry {
  std::string name;             // UTF-8, invalid bytes replaced
  std::string path;             // the folder as given joined with the name
  bool is_dir = false;
  std::optional<uint64_t> size;  // regular files only
};

// {"name", "path", "is_dir", "size"} in this order; size is null when absent.
nlohmann::ordered_json to_json(const DirectoryEntry& entry);
nlohmann::ordered_json to_json(const std::vector<DirectoryEntry>& entries);

struct FileContent {
  std::string content;
  std::string extension;
  std::string path;  // after home expansion, not resolved
  uint64_t size = 0;
  bool truncated = false;
};

// A dynamic object: keys content, extension, path, size, truncated.
nlohmann::json to_json(const FileContent& file);

inline constexpr uint64_t kDefaultReadLimit = 100000;

// Folders first, then by full lower-case name.
Result<std::vector<DirectoryEntry>> list_directory(const Sandbox& sandbox, std::string_view path);

// Depth first, at most 5 folders down; names containing `pattern` (any
// case); with `extensions`, only regular files with one of them.
Result<std::vector<DirectoryEntry>> find_files(const Sandbox& sandbox, std::string_view directory,
                                               const std::optional<std::string>& pattern,
                                               const std::optional<std::vector<std::string>>& extensions);

// At most `max_bytes` bytes (characters of a PDF's text) of one file.
Result<FileContent> read_file(const Sandbox& sandbox, std::string_view path, uint64_t max_bytes = kDefaultReadLimit);

// The raw bytes of a regular file inside the sandbox ("~/" expanded),
// handed over piece by piece; `on_piece` answers false to stop.
Status read_file_pieces(const Sandbox& sandbox, std::string_view path,
                        const std::function<bool(std::string_view)>& on_piece);

// The text after a name's last ".", unless that "." is its first character.
std::optional<std::string> file_extension(std::string_view name);

// "pdf" in any ASCII case: such files are read through the PDF extractor.
bool is_pdf_extension(std::string_view extension);

// The system's wording for bytes that are not UTF-8.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace lumra::files
