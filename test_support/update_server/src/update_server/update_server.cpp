/*
 * Answers HTTP GETs on a loopback port with whatever routes a test has set. serve stores a route,
 * the one catch-all handler records each request and looks up its path, and requests hands back a
 * copy of the record. The handler runs on the server's threads, so mutex_ guards both the routes
 * and the record. feed_json and base64 build the update feed that such a route can carry.
 */
#include "update_server/update_server.h"

#include <httplib.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

namespace lumra::update_server {

UpdateServer::UpdateServer() : http_(std::make_unique<httplib::Server>()) {
  http_->Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
    Route route;
    std::shared_ptr<const std::string> body;
    {
      std::lock_guard guard(mutex_);
      // The target keeps the query and the path does not: "/a?x=1" is recorded whole but answered
      // by the route "/a".
      std::string target = req.target.empty() ? req.path : req.target;
      seen_.push_back({target, req.get_header_value("Accept")});
      auto it = routes_.find(req.path);
      if (it == routes_.end()) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
      }
      // Route and body pointer are copied out under the lock, so serve may replace the route while
      // the old body is still being sent.
      route = it->second.first;
      body = it->second.second;
    }
    res.status = route.status;
    if (!route.location.empty()) res.set_header("Location", route.location);
    if (body->empty()) {
      if (route.status != 204 && route.status != 304) res.set_content("", route.content_type);
      return;
    }
    const std::size_t piece = route.piece == 0 ? std::max<std::size_t>(body->size(), 1) : route.piece;
    if (route.content_length) {
      // The provider is called again with a new offset until the whole body is out: 10 bytes with
      // a piece of 4 go as 4, 4 and 2.
      res.set_content_provider(body->size(), route.content_type,
                               [body, piece](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, std::min(length, piece));
                               });
    } else {
      res.set_chunked_content_provider(route.content_type, [body, piece](size_t offset, httplib::DataSink& sink) {
        // No length was announced here, so the end has to be signalled with done().
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min(piece, body->size() - offset));
      });
    }
  });
  // Binding before the thread starts fixes the port, and the loop below holds the constructor back
  // until the server runs.
  port_ = http_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdateServer::~UpdateServer() {
  http_->stop();
  thread_.join();
}

std::string UpdateServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void UpdateServer::serve(const std::string& path, Route route) {
  auto body = std::make_shared<const std::string>(std::move(route.body));
  // A moved-from string has no promised content; clearing it keeps the stored route's copies
  // small.
  route.body.clear();
  std::lock_guard guard(mutex_);
  routes_[path] = {std::move(route), std::move(body)};
}

std::vector<SeenRequest> UpdateServer::requests() const {
  std::lock_guard guard(mutex_);
  return seen_;
}

std::string feed_json(const std::string& version, const std::string& notes, const std::string& url,
                      const std::string& signature_base64, std::optional<std::uint64_t> size) {
  nlohmann::json feed;
  feed["version"] = version;
  feed["notes"] = notes;
  feed["pub_date"] = "2025-01-01T00:00:00Z";
  feed["platforms"]["linux-x86_64"] = {{"url", url}, {"signature", signature_base64}};
  if (size) feed["platforms"]["linux-x86_64"]["size"] = *size;
  return feed.dump();
}

std::string base64(std::string_view bytes) {
  // The length includes the terminating NUL: 3 bytes need 5 characters here, cut to 4 below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace lumra::update_server
