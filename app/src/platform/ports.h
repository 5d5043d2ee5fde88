#pragma once
// Freeing a local TCP port by killing the processes that listen on it,
// the Linux form of `lsof -ti :PORT | xargs kill -9`.
#include <sys/types.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumra::platform {

// Socket inodes in LISTEN state on `port`, read from the text of
// /proc/net/tcp or /proc/net/tcp6.
std::vector<uint64_t> parse_listen_inodes(std::string_view proc_net_tcp, uint16_t port);

// Processes that own a socket listening on `port` (IPv4 or IPv6). Only
// listeners count: a process that is merely connected to the port as a
// client (the relay talking to the model server, or this application's
// own pooled connections) is not one of them.
std::vector<pid_t> listening_pids(uint16_t port);

// Sends SIGKILL to every listener on `port` except this process and
// answers the pids signalled. Does not wait for them to end.
std::vector<pid_t> kill_port(uint16_t port);

}  // namespace lumra::platform
