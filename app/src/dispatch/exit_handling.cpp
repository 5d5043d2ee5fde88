/*
 * Ends the listeners on two fixed ports, one after the other.
 */
#include "dispatch/exit_handling.h"

#include "platform/ports.h"

namespace lumra::dispatch {

void on_exit() {
  platform::kill_port(8090);
  platform::kill_port(8765);
}

}  // namespace lumra::dispatch
