/*
 * Runs a ConnectionStream on one end of a local socket pair while the test plays the peer on the
 * other end. The cases cover the time and byte limits of the header phase, the lifting of the byte
 * limit once the body begins, bytes passed from one stream to the next, and a peer that closes.
 * Most reads go through a helper that loops until the stream gives nothing more, so the amount it
 * gathered shows where a limit took hold.
 */
#include "common/http_stream.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace lumra::common {
namespace {

using namespace std::chrono_literals;

struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  void send_text(const std::string& text) { ASSERT_EQ(::send(fds[1], text.data(), text.size(), 0), ssize_t(text.size())); }
  void close_peer() {
    close(fds[1]);
    // The -1 keeps the destructor from closing this number a second time, when it might already
    // belong to another descriptor.
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

// Timeout, spent budget and end of stream all end the loop alike; callers tell them apart only by
// the bytes returned.
std::string read_until_failure(ConnectionStream& stream, std::size_t chunk = 1) {
  std::string got;
  char buffer[8192];
  for (;;) {
    ssize_t n = stream.read(buffer, std::min(chunk, sizeof buffer));
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(ConnectionStream, TheHeaderPhaseEndsAtItsDeadlineWhileBytesStillTrickleIn) {
  SocketPair pair;
  StreamLimits limits;
  // With at least 10 ms between bytes, 300 ms lets in about 30 of the 500.
  limits.header_time = 300ms;
  ConnectionStream stream(pair.fds[0], limits);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  // One byte every 10 ms for up to 5 s: each wait is short, the phase is not.
  std::thread trickle([&] {
    for (int i = 0; i < 500 && !stop; ++i) {
      if (::send(pair.fds[1], "x", 1, MSG_NOSIGNAL) != 1) break;
      ++sent;
      std::this_thread::sleep_for(10ms);
    }
  });
  stream.begin_header();
  std::string got = read_until_failure(stream);
  // Sampled before the join, since the thread may still add to the count until it sees the stop
  // flag.
  const int sent_when_refused = sent;
  stop = true;
  trickle.join();
  EXPECT_LT(sent_when_refused, 500) << "the stream waited for the whole trickle";
  EXPECT_FALSE(got.empty());
  EXPECT_TRUE(stream.in_header());
}

TEST(ConnectionStream, TheHeaderPhaseHasAByteBudgetAndTheBodyNone) {
  SocketPair pair;
  StreamLimits limits;
  limits.header_bytes = 100;
  limits.read_timeout = 200ms;
  ConnectionStream stream(pair.fds[0], limits);
  pair.send_text(std::string(1000, 'h'));
  stream.begin_header();
  // Reads of 7 do not divide 100: after 14 full ones (98 bytes) only 2 are left to give.
  EXPECT_EQ(read_until_failure(stream, 7).size(), 100u);  // a line of any length stops at the budget

  stream.end_header();
  pair.send_text(std::string(5000, 'b'));
  // The 900 header bytes held back by the budget come first. The peer stays open, so the read
  // timeout ends the loop.
  EXPECT_EQ(read_until_failure(stream, 4096).size(), 900u + 5000u);
}

TEST(ConnectionStream, BytesReadAheadStayWithTheConnection) {
  SocketPair pair;
  ConnectionStream first(pair.fds[0], StreamLimits{}, "GE");
  pair.send_text("T / HTTP/1.1\r\n\r\nnext request");
  first.begin_header();
  char got[3] = {};
  ASSERT_EQ(first.read(got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "GE");  // handed-over bytes come first
  ASSERT_EQ(first.read(got, 1), 1);
  EXPECT_EQ(got[0], 'T');
  std::string rest = first.take_buffered();
  EXPECT_EQ(rest, " / HTTP/1.1\r\n\r\nnext request");

  // Whoever takes the connection over reads them before the socket.
  StreamLimits limits;
  limits.read_timeout = 100ms;
  ConnectionStream second(pair.fds[0], limits, rest);
  // The socket is already empty, so only the handed-over bytes can satisfy a wait of 0 ms.
  EXPECT_TRUE(second.wait_for_request(0ms));
  second.end_header();
  EXPECT_EQ(read_until_failure(second, 64).size(), rest.size());
}

TEST(ConnectionStream, AClosedPeerIsNotWritableAndEndsReads) {
  SocketPair pair;
  StreamLimits limits;
  limits.write_timeout = 100ms;
  ConnectionStream stream(pair.fds[0], limits);
  EXPECT_TRUE(stream.is_writable());
  EXPECT_FALSE(stream.wait_for_request(10ms));
  pair.close_peer();
  EXPECT_FALSE(stream.is_writable());
  char byte;
  EXPECT_EQ(stream.read(&byte, 1), 0);
  EXPECT_LT(stream.write("x", 1), 0);
}

}  // namespace
}  // namespace lumra::common
