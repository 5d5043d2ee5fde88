#pragma once
// The interface's chart command: generate_chart_config.
#include "dispatch/dispatcher.h"

namespace lumra::charts {

void register_chart_commands(dispatch::CommandTable& table);

}  // namespace lumra::charts
