/*
 * Makes blocking HTTP requests through libcurl and returns the outcome as a value, with transport
 * failures as text in the response instead of exceptions. The public functions are thin wrappers
 * around one routine: a null body means GET, and a null callback means the answer is only
 * collected. Received data flows through a write callback that can end the transfer early.
 */
#include "standin_harness/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace lumra::test {
namespace {

struct Receiver {
  const std::function<bool(std::string_view)>* on_data = nullptr;
  HttpResponse* response = nullptr;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& receiver = *static_cast<Receiver*>(user);
  std::size_t length = size * count;
  if (receiver.on_data != nullptr) {
    if (!(*receiver.on_data)(std::string_view(data, length))) {
      // Returning fewer bytes than were offered makes libcurl abort with a write error. The flag
      // lets perform tell this from a real failure, and the refused piece is not added to the
      // body.
      receiver.response->hung_up = true;
      return 0;
    }
  }
  receiver.response->body.append(data, length);
  return length;
}

HttpResponse perform(const std::string& url, const std::string* body,
                     const std::function<bool(std::string_view)>* on_data, double timeout_s) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpResponse response;
  Receiver receiver{on_data, &response};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  CURL* c = curl.get();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // An empty value removes the Expect header, which libcurl may otherwise send with larger bodies
  // and then pause for the server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_s * 1000));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);
  if (body != nullptr) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so the body must outlive the transfer; the explicit size
    // lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  }
  CURLcode code = curl_easy_perform(c);
  // Read even after a failure: a stream cut midway keeps the status it began with, while a refused
  // connection leaves 0.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  if (type != nullptr) response.content_type = type;
  if (code != CURLE_OK && !response.hung_up) response.error = curl_easy_strerror(code);
  return response;
}

}  // namespace

HttpResponse http_get(const std::string& url, double timeout_s) {
  return perform(url, nullptr, nullptr, timeout_s);
}

HttpResponse http_post(const std::string& url, const std::string& body, double timeout_s) {
  return perform(url, &body, nullptr, timeout_s);
}

HttpResponse http_post_stream(const std::string& url, const std::string& body,
                              const std::function<bool(std::string_view)>& on_data, double timeout_s) {
  return perform(url, &body, &on_data, timeout_s);
}

}  // namespace lumra::test
