#pragma once
// Real documents as a model may write them out (the project's README,
// licence texts, lists, tables and code), by file name in name order.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lumra::chat::testing {

inline std::vector<std::pair<std::string, std::string>> real_texts() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : std::filesystem::directory_iterator(LUMRA_REAL_TEXTS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back(entry.path().filename().string(),
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace lumra::chat::testing
