#pragma once
// The interface's chart command: generate_chart_config.
#include "lib/dispatcher.h"

namespace lumra::charts {

void register_chart_commands(lib::CommandTable& table);

}  // namespace lumra::charts
