#pragma once
// Running an outside program to its end: standard input is the null device
// (an inherited terminal would be read for keys, or stop the program when
// it runs in the background), the environment is the application's.
#include <string>
#include <vector>

#include "common/result.h"

namespace lumra::voice {

struct ProgramRun {
  std::string program;  // a path, or a bare name searched on PATH
  std::vector<std::string> args;
  bool capture_output = false;  // else both outputs go to the null device
};

struct ProgramEnd {
  bool success = false;  // exit status 0 (not ended by a signal)
  int exit_status = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

// At most this much of each output is kept; more is a failure of the run.
inline constexpr size_t kMaxProgramOutput = 16 * 1024 * 1024;

// Starts the program and waits for it, reading both outputs at once so a
// child that fills one pipe never blocks. Fails only when it cannot be
// started (the system's text: "No such file or directory (os error 2)");
// an output past the limit gives a failed end with that said in `err`.
Result<ProgramEnd> run_to_end(const ProgramRun& run);

}  // namespace lumra::voice
