#pragma once
// A loopback HTTP server for the model download's tests and benchmark. Each
// path is given a reply: status, body length, whether the length is
// announced (Content-Length, chunked or neither: the body ends when the
// connection closes), pauses, a stall and a cut. Bodies are the bytes of
// pattern_bytes, so a downloaded file can be compared with its source.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumra::testing {

enum class Framing { Length, Chunked, Close };

struct DownloadReply {
  int status = 200;
  uint64_t size = 0;
  Framing framing = Framing::Length;
  uint64_t piece = 64 * 1024;               // bytes per write
  std::chrono::milliseconds piece_pause{0};  // after each write
  uint64_t stall_at = UINT64_MAX;           // pause once when this many bytes are sent
  std::chrono::milliseconds stall{0};       // (ended early by release_stalls or the server's end)
  uint64_t cut_at = UINT64_MAX;             // close the connection here
  std::string location = {};                // sent as Location
};

// The byte at every offset of every body.
std::string pattern_bytes(uint64_t offset, uint64_t count);

class DownloadServer {
 public:
  DownloadServer();
  ~DownloadServer();
  DownloadServer(const DownloadServer&) = delete;
  DownloadServer& operator=(const DownloadServer&) = delete;

  uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;  // path with its leading "/"
  void route(const std::string& path, DownloadReply reply);
  // Requests received for `path` so far.
  int requests(const std::string& path);
  // Ends every stall now and every later one at once.
  void release_stalls();

 private:
  void accept_loop();
  void serve(int fd);
  bool pause(std::chrono::milliseconds length);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  bool stopping_ = false;
  std::map<std::string, DownloadReply> routes_;
  std::map<std::string, int> counts_;
  std::vector<int> clients_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace lumra::testing
