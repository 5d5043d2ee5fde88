// Test entry for tests that use the fixed ports 8090 and 8765: each test
// process moves into a network namespace of its own first, with only a
// loopback interface, so freeing those ports can never touch a process
// outside the test and parallel tests do not meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "test_support/private_network.h"

namespace {

bool write_text(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool enter_private_network() {
  if (::unshare(CLONE_NEWNET) != 0) {
    // Without the right to do so directly, a user namespace grants it.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    write_text("/proc/self/setgroups", "deny");
    if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return false;
    if (!write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return false;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

}  // namespace

namespace lumra::testing {
bool g_private_network = false;
}

int main(int argc, char** argv) {
  // Before gtest or anything else starts a thread: unshare needs that.
  lumra::testing::g_private_network = enter_private_network();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
