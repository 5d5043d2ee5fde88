#pragma once
// Bodies of the reader threads: each line of a child's error output becomes
// one log line with the child's prefix.
#include <string_view>

namespace lumra::mlx {

// Reads `fd` until end of file (or an unrecoverable read error), logging
// each valid UTF-8 line (LF or CR LF removed) at information level as
// "llama-server: {}"; invalid lines are skipped. Closes `fd`.
void llama_log_pump(int fd);

// The same at debug level as "sdar-server: {}".
void relay_log_pump(int fd);

}  // namespace lumra::mlx
