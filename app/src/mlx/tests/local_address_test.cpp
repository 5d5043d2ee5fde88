/*
 * Checks which socket addresses count as local and how an address is written as text with its
 * port. address_of turns numeric text into the socket structure both functions take, together with
 * its length. The tables hold addresses inside the local ranges and neighbours just outside them,
 * so a range that is one step too wide or too narrow shows up.
 */
#include "mlx/local_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>

namespace lumra::mlx {
namespace {

// The socket address of a numeric IPv4 or IPv6 text, as libcurl hands it over.
sockaddr_storage address_of(const std::string& text, uint16_t port, socklen_t& length) {
  // Zeroed and large enough for both families, so fields that are not set below stay 0.
  sockaddr_storage storage{};
  if (text.find(':') == std::string::npos) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(::inet_pton(AF_INET, text.c_str(), &v4->sin_addr), 1) << text;
    length = sizeof(sockaddr_in);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    EXPECT_EQ(::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr), 1) << text;
    length = sizeof(sockaddr_in6);
  }
  return storage;
}

TEST(LocalAddress, TellsLocalAndPrivateRangesFromPublicOnes) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},         {"127.255.255.254", true}, {"0.0.0.0", true},
      {"0.1.2.3", true},           {"10.0.0.1", true},        {"10.255.255.255", true},
      {"172.16.0.1", true},        {"172.31.255.255", true},  {"192.168.0.1", true},
      {"169.254.169.254", true},   {"::1", true},             {"::", true},
      {"fe80::1", true},           {"febf::1", true},         {"fc00::1", true},
      {"fdff:ffff::1", true},      {"fec0::1", true},         {"::ffff:127.0.0.1", true},
      {"::ffff:10.1.2.3", true},   {"::ffff:192.168.7.7", true},
      {"8.8.8.8", false},          {"1.0.0.1", false},        {"11.0.0.1", false},
      {"172.15.255.255", false},   {"172.32.0.1", false},     {"192.167.255.255", false},
      {"192.169.0.1", false},      {"169.253.0.1", false},    {"169.255.0.1", false},
      {"126.255.255.255", false},  {"128.0.0.1", false},      {"2001:4860::8888", false},
      {"fe7f::1", false},          {"fb00::1", false},        {"::2", false},
      {"::ffff:8.8.8.8", false},   {"64:ff9b::808:808", false},
  };
  for (const auto& [text, local] : cases) {
    socklen_t length = 0;
    const sockaddr_storage storage = address_of(text, 80, length);
    EXPECT_EQ(is_local_address(reinterpret_cast<const sockaddr*>(&storage), length), local) << text;
  }
  // What cannot be judged is refused: another family, a short length.
  sockaddr_storage unix_socket{};
  unix_socket.ss_family = AF_UNIX;
  EXPECT_TRUE(is_local_address(reinterpret_cast<const sockaddr*>(&unix_socket), sizeof unix_socket));
  socklen_t length = 0;
  const sockaddr_storage v6 = address_of("2001:4860::8888", 80, length);
  // The table above finds this same address public at its full length, so the answer here comes
  // from the short length alone.
  EXPECT_TRUE(is_local_address(reinterpret_cast<const sockaddr*>(&v6), sizeof(sockaddr_in)));
}

TEST(LocalAddress, WritesAddressAndPort) {
  // IPv6 gets brackets so that the colon before the port stands apart from those in the address. A
  // mapped address is written as plain IPv4, without brackets.
  const std::tuple<const char*, uint16_t, const char*> cases[] = {
      {"127.0.0.1", 8090, "127.0.0.1:8090"},
      {"::1", 8765, "[::1]:8765"},
      {"fe80::1", 80, "[fe80::1]:80"},
      {"::ffff:10.0.0.1", 443, "10.0.0.1:443"},
  };
  for (const auto& [text, port, want] : cases) {
    socklen_t length = 0;
    const sockaddr_storage storage = address_of(text, port, length);
    EXPECT_EQ(socket_address_text(reinterpret_cast<const sockaddr*>(&storage), length), want);
  }
}

}  // namespace
}  // namespace lumra::mlx
