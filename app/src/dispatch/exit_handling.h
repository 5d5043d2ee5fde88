#pragma once
// What the application does when its event loop ends.
namespace lumra::dispatch {

// Frees the model server's port 8090, then the relay's port 8765, by
// killing their listeners. These are fixed numbers, whatever the port
// settings say; failures are ignored.
void on_exit();

}  // namespace lumra::dispatch
