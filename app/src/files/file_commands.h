#pragma once
// The interface's commands over the file sandbox: list_directory,
// find_files and read_file, answering JSON; and extract_file_text, the
// text of a file the user picked, sent as its bytes.
#include "dispatch/dispatcher.h"

namespace lumra::files {

void register_file_commands(dispatch::CommandTable& table);

}  // namespace lumra::files
