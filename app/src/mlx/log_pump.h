#pragma once
// Bodies of the reader threads: each line of a child's error output becomes
// one log line with the child's prefix.
#include <functional>
#include <string_view>

namespace lumra::mlx {

// Called with each line a reader logs (also kept for a failure reason).
using LineKeeper = std::function<void(std::string_view)>;

// Reads `fd` until end of file (or an unrecoverable read error), logging
// each valid UTF-8 line (LF or CR LF removed) at information level as
// "llama-server: {}"; invalid lines are skipped. Closes `fd`.
void llama_log_pump(int fd);

// The same at debug level as "sdar-server: {}".
void relay_log_pump(int fd);

// Either pump, each logged line also handed to `keep`.
void llama_log_pump(int fd, const LineKeeper& keep);
void relay_log_pump(int fd, const LineKeeper& keep);

}  // namespace lumra::mlx
