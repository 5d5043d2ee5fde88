/*
 * Checks how listeners on a TCP port are found and killed. The parser runs on a fixed table, while
 * the other tests open real loopback sockets and compare process ids. Killing is tried on a forked
 * child, since the calling process must be spared.
 */
#include "platform/ports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace lumra::platform {
namespace {

// Ports are in hexadecimal after the colon of local_address. State 0A marks a listener and 01 an
// established connection; the inode is the number after the timeout column.
constexpr const char* kProcNetTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F9A 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0 100 0 0 10 0\n"
    "   1: 0100007F:D431 0100007F:1F9A 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:1F9A 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 333 1 0 20 4 30 10 -1\n"
    "   3: 00000000:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 444 1 0 100 0 0 10 0\n";

TEST(Ports, OnlyListenersOfThePortAreFound) {
  // 0x1F9A = 8090; the connected client (inode 222) and the accepted
  // connection (333) are not listeners; 0x223D = 8765 is another port.
  EXPECT_EQ(parse_listen_inodes(kProcNetTcp, 8090), std::vector<uint64_t>{111});
  EXPECT_EQ(parse_listen_inodes(kProcNetTcp, 8765), std::vector<uint64_t>{444});
  EXPECT_TRUE(parse_listen_inodes(kProcNetTcp, 9000).empty());
  EXPECT_TRUE(parse_listen_inodes("", 8090).empty());
}

// A listening socket on an ephemeral port, with its port number.
int listen_on_free_port(uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so getsockname has to read back which one it was.
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) return -1;
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

TEST(Ports, KillPortEndsTheListenerButSparesThisProcessAndClients) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint16_t port = 0;
    int fd = listen_on_free_port(port);
    // The port is sent only after listen succeeded, so the parent cannot connect too early. The
    // child leaves with _exit, which skips the exit handlers and buffered output copied from the
    // parent.
    if (write(ready[1], &port, sizeof port) != sizeof port) _exit(2);
    (void)fd;
    // The child never accepts: the kernel completes the parent's connect from the listen backlog.
    // It just stays alive until a signal ends it.
    pause();
    _exit(0);
  }
  uint16_t port = 0;
  ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));

  // This process connects as a client; it must survive the kill.
  int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  // This process now holds a socket connected to the same port, yet the child alone may be listed.
  auto listeners = listening_pids(port);
  EXPECT_EQ(listeners, std::vector<pid_t>{child});
  auto killed = kill_port(port);
  EXPECT_EQ(killed, std::vector<pid_t>{child});
  int status = 0;
  // Collects the child, so that it does not stay a zombie, and yields the signal that ended it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  close(client);
}

TEST(Ports, OwnListenerIsNeverKilled) {
  uint16_t port = 0;
  int fd = listen_on_free_port(port);
  ASSERT_GE(fd, 0);
  // The own process is listed as a listener, so the empty result below comes from kill_port
  // leaving it out and not from a failed search.
  EXPECT_EQ(listening_pids(port), std::vector<pid_t>{getpid()});
  EXPECT_TRUE(kill_port(port).empty());
  close(fd);
}

TEST(Ports, NothingListeningIsNotAnError) {
  uint16_t port = 0;
  int fd = listen_on_free_port(port);
  close(fd);  // the port is free again
  EXPECT_TRUE(kill_port(port).empty());
}

}  // namespace
}  // namespace lumra::platform
