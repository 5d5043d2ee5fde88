#pragma once
// Which socket addresses lead into this computer or its local networks:
// fetches made for the model must not reach the services there (the model
// server, the bridge, a router's page) however the address is written.
#include <sys/socket.h>

#include <cstddef>
#include <string>

namespace lumra::mlx {

// True for loopback (127.0.0.0/8, ::1), unspecified ("this network"
// 0.0.0.0/8, ::), private (10/8, 172.16/12, 192.168/16), link-local
// (169.254/16, fe80::/10), unique-local (fc00::/7) and site-local
// (fec0::/10) addresses, IPv4 ones also when written as IPv4-mapped IPv6;
// also for a family other than IPv4 and IPv6 (or a length too short for
// its family), which cannot be judged.
bool is_local_address(const sockaddr* address, std::size_t length);

// "127.0.0.1:8080", "[::1]:8080"; an IPv4-mapped address in its IPv4 form.
std::string socket_address_text(const sockaddr* address, std::size_t length);

}  // namespace lumra::mlx
