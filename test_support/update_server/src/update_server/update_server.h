#pragma once
// A stand-in update service on 127.0.0.1: answers the feed and package
// paths it is told to, the way tests describe them (status, body, pieces,
// with or without Content-Length, redirects), and records every request.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace lumra::update_server {

struct Route {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  bool content_length = true;  // false: chunked, the length not announced
  std::size_t piece = 0;       // bytes per write; 0: the body in one write
  std::string location;        // sent as Location when not empty
};

struct SeenRequest {
  std::string path;  // with its query
  std::string accept;
};

class UpdateServer {
 public:
  static constexpr const char* kFeedPath = "/functions/v1/update-manifest";

  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;
  // The feed's address as a build would form it.
  std::string feed_url() const { return url(std::string(kFeedPath) + "?channel=stable"); }

  // Answers GET `path` (without query) with `route` from now on; unknown
  // paths get 404.
  void serve(const std::string& path, Route route);
  std::vector<SeenRequest> requests() const;

 private:
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  // Bodies are shared, so a request never copies a large package.
  std::map<std::string, std::pair<Route, std::shared_ptr<const std::string>>> routes_;
  std::vector<SeenRequest> seen_;
};

// The feed body that offers `version` for linux-x86_64 (declaring the
// package's `size` when given).
std::string feed_json(const std::string& version, const std::string& notes, const std::string& url,
                      const std::string& signature_base64, std::optional<std::uint64_t> size = std::nullopt);

std::string base64(std::string_view bytes);

}  // namespace lumra::update_server
