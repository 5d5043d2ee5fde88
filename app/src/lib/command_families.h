#pragma once
// The command table with every command family's bodies registered.
#include "lib/dispatcher.h"

namespace lumra::lib {

CommandTable build_command_table();

}  // namespace lumra::lib
