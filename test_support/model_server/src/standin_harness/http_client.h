#pragma once
// Test support: a plain HTTP client (libcurl) for talking to the stand-in
// and to the programs under test. Every call has a time limit, so a fault
// shows as a failure rather than a hung test.
#include <functional>
#include <string>
#include <string_view>

namespace lumra::test {

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string content_type;
  std::string error;        // transport failure (broken stream, refused, ...); empty when complete
  bool hung_up = false;     // the caller stopped reading on purpose
  bool complete() const { return error.empty() && !hung_up; }
};

HttpResponse http_get(const std::string& url, double timeout_s = 30);
HttpResponse http_post(const std::string& url, const std::string& body, double timeout_s = 30);
// Hands each piece of the body to `on_data` as it arrives; `on_data`
// answers false to hang up.
HttpResponse http_post_stream(const std::string& url, const std::string& body,
                              const std::function<bool(std::string_view)>& on_data,
                              double timeout_s = 30);

}  // namespace lumra::test
