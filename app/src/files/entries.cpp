/*
 * Turns file results into the JSON that the commands answer with, and holds the small name tests
 * on extensions. The functions keep no state and touch no files.
 */
#include "files/file_ops.h"

namespace lumra::files {

nlohmann::ordered_json to_json(const DirectoryEntry& entry) {
  nlohmann::ordered_json out;
  out["name"] = entry.name;
  out["path"] = entry.path;
  out["is_dir"] = entry.is_dir;
  // A missing size is written as null, so the key is there for folders too.
  out["size"] = entry.size ? nlohmann::ordered_json(*entry.size) : nlohmann::ordered_json(nullptr);
  return out;
}

nlohmann::ordered_json to_json(const std::vector<DirectoryEntry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(to_json(entry));
  return out;
}

nlohmann::json to_json(const FileContent& file) {
  nlohmann::json out;
  out["content"] = file.content;
  out["extension"] = file.extension;
  out["path"] = file.path;
  out["size"] = file.size;
  out["truncated"] = file.truncated;
  return out;
}

std::optional<std::string> file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz", ".profile" gives nothing, and "name." gives an empty extension, which
  // is not the same as none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

bool is_pdf_extension(std::string_view extension) {
  // Setting bit 0x20 turns an ASCII capital into its small letter; only "P" and "p" come out as
  // "p", so no other byte passes.
  return extension.size() == 3 && (extension[0] | 0x20) == 'p' && (extension[1] | 0x20) == 'd' &&
         (extension[2] | 0x20) == 'f';
}

}  // namespace lumra::files
