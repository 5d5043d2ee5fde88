// A burst of calls over the loopback bridge of `lumra-ai --headless`: every
// call opens its own connection, all at once, the way a page that starts
// many fetches together reaches the bridge. Prints the latency of each
// call from its connect to the last byte of its answer, per round, and
// how many calls had no answer or another status than 200 (any makes the
// exit status 1):
//   bridge_burst_bench [calls=1000] [rounds=5] [command=model_startup_status]
// (LUMRA_APP_BINARY overrides the binary.)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support/app_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// State of one connection. In the poll loop fd goes back to -1 once the socket is closed, which
// takes the call out of polling, and ms stays -1 unless a whole answer came in.
struct Call {
  int fd = -1;
  std::string request;
  size_t sent = 0;
  std::string answer;
  Clock::time_point started;
  double ms = -1;  // -1: no complete answer
};

// An answer is complete once its header and Content-Length bytes arrived.
bool complete(const std::string& answer) {
  auto end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  // The name is matched in exactly this spelling, and a match beyond the blank line belongs to the
  // body and does not count.
  auto at = answer.find("Content-Length: ");
  if (at == std::string::npos || at > end) return false;
  // 16 is the length of "Content-Length: ". With the blank line found at offset 100 and a length
  // of 20, the answer is complete at 100 + 4 + 20 = 124 bytes.
  size_t length = std::strtoul(answer.c_str() + at + 16, nullptr, 10);
  return answer.size() >= end + 4 + length;
}

// Starts all connections without waiting, then drives them from one thread with poll until they
// are finished or 30 seconds have passed.
std::vector<Call> burst(uint16_t port, const std::string& token, const std::string& command, int calls) {
  const std::string body = "{}";
  const std::string request = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: Bearer " + token +
                              "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  std::vector<Call> all(calls);
  for (auto& call : all) {
    call.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    call.request = request;
    // Taken before connect, so the time spent waiting for the connection is part of the latency.
    call.started = Clock::now();
    connect(call.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  const auto limit = Clock::now() + std::chrono::seconds(30);
  int open = calls;
  while (open > 0 && Clock::now() < limit) {
    std::vector<pollfd> fds;
    std::vector<Call*> owners;
    for (auto& call : all) {
      if (call.fd < 0) continue;
      // A socket becomes writable once it is connected, so POLLOUT serves both the connect and the
      // sending; POLLIN follows when the request is out.
      fds.push_back({call.fd, static_cast<short>(call.sent < call.request.size() ? POLLOUT : POLLIN), 0});
      // owners runs parallel to fds and points into all, which must not be resized meanwhile.
      owners.push_back(&call);
    }
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      Call& call = *owners[i];
      if (fds[i].revents == 0) continue;
      if (call.sent < call.request.size()) {
        ssize_t n = send(call.fd, call.request.data() + call.sent, call.request.size() - call.sent, MSG_NOSIGNAL);
        if (n > 0) call.sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINPROGRESS) { close(call.fd); call.fd = -1; --open; }
        continue;
      }
      char buffer[4096];
      ssize_t n = recv(call.fd, buffer, sizeof buffer, 0);
      if (n > 0) call.answer.append(buffer, static_cast<size_t>(n));
      if (n > 0 && complete(call.answer)) {
        call.ms = std::chrono::duration<double, std::milli>(Clock::now() - call.started).count();
      }
      // Closes on a whole answer, on the peer's close or on an error; an end before the whole
      // answer leaves ms at -1.
      if (call.ms >= 0 || n == 0 || (n < 0 && errno != EAGAIN)) {
        close(call.fd);
        call.fd = -1;
        --open;
      }
    }
  }
  for (auto& call : all)
    if (call.fd >= 0) close(call.fd);
  return all;
}

// Nearest rank on a sorted copy: for 1000 values and p = 0.99, 0.99 * 999 + 0.5 = 989.51 gives
// index 989. An empty list gives -1.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string command = argc > 3 ? argv[3] : "model_startup_status";
  // One process serves all rounds, and its start-up is not part of the latencies.
  lumra::testing::AppProcess app;
  std::printf("%d calls of %s per round\n", calls, command.c_str());
  std::printf("%6s %10s %10s %10s %10s %10s\n", "round", "p50 ms", "p99 ms", "max ms", "unanswered", "not 200");
  bool all_answered = true;
  for (int round = 1; round <= rounds; ++round) {
    auto all = burst(app.port(), app.token(), command, calls);
    std::vector<double> ms;
    int unanswered = 0, other = 0;
    for (const auto& call : all) {
      // Only calls answered with 200 enter the percentiles, so fast refusals cannot make the
      // figures look better.
      if (call.ms < 0) ++unanswered;
      else if (!call.answer.starts_with("HTTP/1.1 200")) ++other;
      else ms.push_back(call.ms);
    }
    all_answered = all_answered && unanswered == 0 && other == 0;
    std::printf("%6d %10.2f %10.2f %10.2f %10d %10d\n", round, percentile(ms, 0.5), percentile(ms, 0.99),
                percentile(ms, 1.0), unanswered, other);
    std::fflush(stdout);
  }
  return all_answered ? 0 : 1;
}
