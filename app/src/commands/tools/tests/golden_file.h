#pragma once
// Compares a text a test produced with the file kept beside the tests.
// With LUMRA_WRITE_GOLDEN=1 in the environment the file is written instead,
// for a change of the texts that is meant.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumra::golden {

inline void expect_matches_golden(const std::filesystem::path& file, const std::string& produced) {
  const char* write = getenv("LUMRA_WRITE_GOLDEN");
  if (write && std::strcmp(write, "1") == 0) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << produced;
    ASSERT_TRUE(out.good()) << "could not write " << file;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing " << file << " (LUMRA_WRITE_GOLDEN=1 writes it)";
  std::stringstream kept;
  kept << in.rdbuf();
  const std::string expected = kept.str();
  if (expected == produced) return;
  // The first differing line says more than two whole files.
  std::istringstream a(expected), b(produced);
  std::string la, lb;
  int line = 1;
  while (true) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) break;
    if (!more_a || !more_b || la != lb) {
      ADD_FAILURE() << file << " differs at line " << line << "\nkept:     " << (more_a ? la : "<end>")
                    << "\nproduced: " << (more_b ? lb : "<end>");
      return;
    }
    ++line;
  }
  ADD_FAILURE() << file << " differs (line endings or a final newline)";
}

}  // namespace lumra::golden
