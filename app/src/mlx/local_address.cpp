/*
 * Classifies raw socket addresses as local or not and writes them as text. Both public functions
 * unwrap an IPv4-mapped IPv6 address through mapped_v4, so either spelling of an IPv4 address gets
 * the same verdict and the same text.
 */
#include "mlx/local_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace lumra::mlx {
namespace {

bool local_v4(uint32_t host_order) {
  const auto in = [&](uint32_t net, int bits) { return (host_order >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) ||
         in(0xC0A80000, 16) || in(0xA9FE0000, 16);
}

// The IPv4 address inside an IPv4-mapped one (::ffff:a.b.c.d), in host order.
bool mapped_v4(const in6_addr& address, uint32_t& v4) {
  static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(address.s6_addr, prefix, sizeof prefix) != 0) return false;
  uint32_t net = 0;
  std::memcpy(&net, address.s6_addr + 12, 4);
  v4 = ntohl(net);
  return true;
}

bool local_v6(const in6_addr& address) {
  uint32_t v4 = 0;
  if (mapped_v4(address, v4)) return local_v4(v4);
  const uint8_t* b = address.s6_addr;
  static const uint8_t zeros[15] = {};
  if (std::memcmp(b, zeros, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
  // The mask drops the lowest bit, so both 0xFC and 0xFD match.
  if ((b[0] & 0xFE) == 0xFC) return true;                                         // fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                          // fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;                          // fec0::/10
  return false;
}

}  // namespace

bool is_local_address(const sockaddr* address, std::size_t length) {
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4{};
    // Copied out, not cast, so alignment and aliasing rules hold; the length test above keeps the
    // copy within the caller's buffer.
    std::memcpy(&v4, address, sizeof v4);
    return local_v4(ntohl(v4.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    return local_v6(v6.sin6_addr);
  }
  return true;
}

std::string socket_address_text(const sockaddr* address, std::size_t length) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    const std::string port = ":" + std::to_string(ntohs(v6.sin6_port));
    uint32_t v4 = 0;
    if (mapped_v4(v6.sin6_addr, v4)) {
      // mapped_v4 answers in host order, while inet_ntop expects network order.
      const in_addr net{htonl(v4)};
      ::inet_ntop(AF_INET, &net, text, sizeof text);
      return std::string(text) + port;
    }
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]" + port;
  }
  return "address family " + std::to_string(address->sa_family);
}

}  // namespace lumra::mlx
