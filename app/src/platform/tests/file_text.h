#pragma once
// The whole content of a file, as the tests read back what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumra::platform {

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace lumra::platform
