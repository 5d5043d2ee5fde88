// find_files over a tree of 100,000 files, against `find` walking the
// same tree with the same depth and name test. The pattern matches a few
// files only, so both walk the whole tree.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_ops.h"

namespace {

namespace fs = std::filesystem;

// home/Documents/tree: 100 folders of 10 subfolders of 100 files each.
struct Tree {
  fs::path root, home, tree;
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "lumra-find-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a string it can change.
    root = ::mkdtemp(pattern.data());
    home = root / "home";
    tree = home / "Documents" / "tree";
    for (int a = 0; a < 100; ++a)
      for (int b = 0; b < 10; ++b) {
        const fs::path dir = tree / ("dir" + std::to_string(a)) / ("sub" + std::to_string(b));
        fs::create_directories(dir);
        for (int c = 0; c < 100; ++c) {
          // True for folders 0, 25, 50 and 75 only, so 4 of the 100,000 files match. The capital N
          // makes the search for "needle" depend on ignoring case.
          const bool needle = a % 25 == 0 && b == 0 && c == 0;
          std::ofstream(dir / ((needle ? "Needle_" : "file_") + std::to_string(c) + ".txt"));
        }
      }
    ::setenv("HOME", home.c_str(), 1);
  }
  ~Tree() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built on the first call and shared by both benchmarks, so the files are created once and removed
// at exit.
Tree& tree() {
  static Tree t;
  return t;
}

void BM_FindFiles100k(benchmark::State& state) {
  // This must come before the sandbox is made, because building the tree sets HOME, which the "~/"
  // path relies on.
  Tree& t = tree();
  const auto sandbox = lumra::files::current_sandbox();
  std::size_t found = 0;
  for (auto _ : state) {
    auto result = lumra::files::find_files(sandbox, "~/Documents/tree", std::string("needle"), std::nullopt);
    found = result ? result->size() : 0;
  }
  state.counters["found"] = static_cast<double>(found);
  (void)t;
}
BENCHMARK(BM_FindFiles100k)->Unit(benchmark::kMillisecond);

void BM_FindProgram100k(benchmark::State& state) {
  Tree& t = tree();
  // The start folder is depth 0 for find, so these files lie at depth 3, within the limit. The
  // quotes keep the shell from expanding the patterns.
  const std::string command = "find " + t.tree.string() + " -maxdepth 6 -iname '*needle*' -not -path '*/.*'";
  std::size_t found = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[4096];
    // Reset in each round, so the counter shows the matches of one walk and not their sum.
    found = 0;
    while (std::fgets(line, sizeof line, pipe)) ++found;
    ::pclose(pipe);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindProgram100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
