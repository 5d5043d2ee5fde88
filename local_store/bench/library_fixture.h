#pragma once
// A generated library for the store benchmark: documents with realistic
// bodies and their chunks, notes, conversations and audit rows.
#include <filesystem>
#include <string>

namespace lumra::store::bench {

struct LibrarySize {
  int documents = 10000;
  int notes = 2000;
  int reward_rows = 100000;
  int tool_audit_rows = 100000;
};

// Builds the library once into a temporary folder and answers its database
// path; later calls answer the same file.
const std::filesystem::path& library(const LibrarySize& size = {});

// A paragraph-structured body of about `bytes` bytes from a fixed vocabulary.
std::string body_text(unsigned seed, std::size_t bytes);

}  // namespace lumra::store::bench
