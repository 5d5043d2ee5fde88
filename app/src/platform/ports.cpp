/*
 * Finds listeners in two steps: the kernel's TCP tables give the inodes of the listening sockets,
 * then the descriptor links of each process under /proc show who holds those inodes. When neither
 * table yields text, lsof is asked instead. Killing a port works on the resulting list of process
 * ids.
 */
#include "platform/ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/child_start.h"

namespace lumra::platform {
namespace {

// A file that cannot be opened gives an empty string, which listening_pids takes as unreadable.
std::string read_file(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// The pieces are views into `line`, so its text must outlive them. Runs of spaces count as one
// separator.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

// Fallback when /proc/net is not readable: ask lsof for listeners only.
std::vector<pid_t> lsof_listeners(uint16_t port) {
  std::vector<pid_t> pids;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return pids;
  auto lsof = start_child({.program = "lsof",
                           .args = {"-t", "-iTCP:" + std::to_string(port), "-sTCP:LISTEN"},
                           .in = ChildStream::null(),
                           .out = ChildStream::descriptor(out[1]),
                           .err = ChildStream::null()});
  ::close(out[1]);
  // Our copy of the write end is closed by now; otherwise read would not report the end of the
  // output after lsof exits.
  std::string text;
  char buffer[4096];
  // A few hundred bytes in practice; more than this is not a list of ids.
  for (ssize_t n; lsof && text.size() < (1 << 20) && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  if (!lsof) return pids;
  // Reaps the child so that it does not stay a zombie, and waits again when a signal interrupts.
  // The read end is closed before this, so a child with more to write cannot block on a full pipe.
  while (::waitpid(*lsof, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    pid_t pid = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
    // Zero and negative numbers are dropped because kill() would take them as process groups.
    if (ec == std::errc() && pid > 0) pids.push_back(pid);
  }
  return pids;
}

}  // namespace

std::vector<uint64_t> parse_listen_inodes(std::string_view text, uint16_t port) {
  std::vector<uint64_t> inodes;
  // `at` rests on the newline before the line to read next, so each round starts at at + 1.
  size_t at = text.find('\n');  // the first line is the column header
  while (at != std::string_view::npos && at < text.size()) {
    size_t end = text.find('\n', at + 1);
    std::string_view line = text.substr(at + 1, end == std::string_view::npos ? text.npos : end - at - 1);
    at = end;
    auto f = fields(line);
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
    if (f.size() < 10 || f[3] != "0A") continue;
    // The port is the hexadecimal part after the last colon: "0100007F:1F90" gives 1F90, which is
    // 8080.
    size_t colon = f[1].rfind(':');
    if (colon == std::string_view::npos) continue;
    unsigned local_port = 0;
    std::string_view hex = f[1].substr(colon + 1);
    if (std::from_chars(hex.data(), hex.data() + hex.size(), local_port, 16).ec != std::errc()) continue;
    if (local_port != port) continue;
    uint64_t inode = 0;
    if (std::from_chars(f[9].data(), f[9].data() + f[9].size(), inode).ec == std::errc() && inode != 0)
      inodes.push_back(inode);
  }
  return inodes;
}

std::vector<pid_t> listening_pids(uint16_t port) {
  std::string tcp4 = read_file("/proc/net/tcp");
  std::string tcp6 = read_file("/proc/net/tcp6");
  // A readable table has at least its header line, so a port without listeners does not start
  // lsof.
  if (tcp4.empty() && tcp6.empty()) return lsof_listeners(port);
  // Spelled the way a descriptor link names its socket, for example "socket:[12345]".
  std::set<std::string> wanted;
  for (const std::string* text : {&tcp4, &tcp6})
    for (uint64_t inode : parse_listen_inodes(*text, port)) wanted.insert("socket:[" + std::to_string(inode) + "]");
  std::vector<pid_t> pids;
  if (wanted.empty()) return pids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    // A process whose descriptors we may not list yields no entries and is left out.
    std::error_code fd_ec;
    for (const auto& fd : std::filesystem::directory_iterator(entry.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      auto target = std::filesystem::read_symlink(fd.path(), link_ec);
      if (!link_ec && wanted.contains(target.string())) {
        pids.push_back(pid);
        // One match is enough; going on would list a process twice when it listens on both IPv4
        // and IPv6.
        break;
      }
    }
  }
  return pids;
}

std::vector<pid_t> kill_port(uint16_t port) {
  std::vector<pid_t> killed;
  const pid_t self = getpid();
  for (pid_t pid : listening_pids(port)) {
    if (pid == self) continue;
    // Processes that could not be signalled, such as one that has already ended, are left out of
    // the answer.
    if (kill(pid, SIGKILL) == 0) killed.push_back(pid);
  }
  return killed;
}

}  // namespace lumra::platform
