#pragma once
// The one way the web tools fetch: a GET through the runtime's HTTP module
// with the browser identity, at most 10 redirects (http and https only on
// every hop), a connect and an overall time-out, and at most 8 MiB of
// decoded body, turned into text by its charset.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::web {

inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
inline constexpr uint64_t kMaxBodyBytes = 8u << 20;
inline constexpr int kMaxRedirects = 10;

// The waits of the web tools; LUMRA_TEST_TIMINGS may shorten them
// ("search_timeout", "page_timeout", "fetch_connect", "search_spacing").
struct WebTimings {
  std::chrono::milliseconds search_timeout{10'000};
  std::chrono::milliseconds page_timeout{20'000};
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds search_spacing{3'000};
};
WebTimings web_timings();

struct FetchFailure {
  bool reading_body = false;  // false: the request failed before the response's head
  std::string text;
};

// What a fetch is for. Either way it connects only to public addresses
// (a page the model reads could steer it to a service on this computer or
// the local network), except to the configured search service when it
// searches, and to the pairs of LUMRA_TEST_ALLOW_LOCAL.
enum class FetchFor { kPage, kSearch };

std::expected<std::string, FetchFailure> fetch_text(const std::string& url, std::chrono::milliseconds timeout,
                                                    FetchFor purpose);

// The local "host:port" pairs the tests' stand-ins listen on, from
// LUMRA_TEST_ALLOW_LOCAL ("127.0.0.1:4711,[::1]:4712"); meant only for
// tests, so nothing else sets it.
std::vector<std::string> test_allowed_local();

// {LUMRA_SEARCH_URL, else the public service}/html/?q={query, percent-encoded}
std::string search_page_url(std::string_view query);

}  // namespace lumra::web
