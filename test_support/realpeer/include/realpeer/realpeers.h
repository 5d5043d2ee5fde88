#pragma once
// Where the real third-party programs for these tests are: llama.cpp's
// `llama-server` and whisper.cpp's `whisper-cli` with tiny random-weight
// models (their text is gibberish; the protocol is real). They are run in
// place, never copied. LUMRA_REALPEERS_DIR (the environment's, else the
// build's) names the folder; a clone without it skips these tests.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace lumra::realpeer {

inline std::filesystem::path realpeers_dir() {
  if (const char* dir = std::getenv("LUMRA_REALPEERS_DIR"); dir && *dir) return dir;
  return LUMRA_REALPEERS_DIR;
}

// Why the tests cannot run here, or empty when they can: the folder must
// hold every file named.
inline std::string missing_peers(std::initializer_list<const char*> files) {
  const std::filesystem::path dir = realpeers_dir();
  for (const char* file : files)
    if (!std::filesystem::exists(dir / file))
      return "the real peers are not here (" + (dir / file).string() + "); set LUMRA_REALPEERS_DIR to run these tests";
  return "";
}

}  // namespace lumra::realpeer
