// Writes the catalogue's TypeScript module to a file (--write FILE), or
// fails when the file differs from it (--check FILE).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "dispatch/commands_ts.h"
#include "main/command_families.h"

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage, 1 a failed write or a difference, 0 success.
  if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
    std::fprintf(stderr, "usage: %s --write|--check FILE\n", argv[0]);
    return 2;
  }
  const std::string wanted = lumra::dispatch::commands_typescript(lumra::main::command_catalog());
  if (std::strcmp(argv[1], "--write") == 0) {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << wanted;
    // Closing flushes the buffer, so the test after it catches a failed open, write or flush
    // alike.
    out.close();
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::ifstream in(argv[2], std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened reads as empty, so it is reported as differing from any non-empty module
  // text.
  const std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (found != wanted) {
    std::fprintf(stderr, "%s differs from the command catalogue; run scripts/write_commands_ts.sh\n", argv[2]);
    return 1;
  }
  std::printf("%s matches the command catalogue\n", argv[2]);
  return 0;
}
