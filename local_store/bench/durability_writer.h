#pragma once
// The kill loop's writer: a forked child that makes writes into the
// library one at a time and reports each on a pipe, one line per report:
//
//   B <no> <type> <stamped 0|1> <tag> <target or ->   before the store call
//   A <no> <id> <stamp>                                after it returned
//   E <no> <error>                                     a call failed (no -1: the open)
//
// So a kill leaves at most one write begun and not reported.
#include <cstdint>
#include <filesystem>
#include <string>

#include "durability_ops.h"

namespace lumra::store::durability {

// Runs in the child after fork: opens the library at `path`, then writes
// forever, choosing each write from `model` (the records as the parent
// last saw them) and a generator seeded by `seed` and `trial`, and reports
// on `fd`. Never returns: it ends by SIGKILL (which the parent's death
// also sends), or exits non-zero after an "E" line when a call fails.
[[noreturn]] void run_writer(const std::filesystem::path& path, Model model, std::uint64_t seed, int trial, int fd);

// The write a "B " line announces.
Op parse_begin(const std::string& line);

// The write number and the store's answer on an "A " line.
struct AckLine {
  int no = 0;
  Ack ack;
};
AckLine parse_ack(const std::string& line);

}  // namespace lumra::store::durability
