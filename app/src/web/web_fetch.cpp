/*
 * Turns a URL into decoded page text for both searching and page reading. fetch_text sets the
 * limits, gathers the body piece by piece and decodes it by the response's content type.
 * Time-outs, allowed local pairs and the search base are read from the environment for each fetch,
 * so a changed variable counts from the next one.
 */
#include "web/web_fetch.h"

#include <optional>

#include "common/text.h"
#include "mlx/env.h"
#include "mlx/http.h"
#include "mlx/timings.h"
#include "web/charset.h"
#include "web/search_results.h"

namespace lumra::web {
namespace {

constexpr std::string_view kDefaultSearchBase = "https://html.duckduckgo.com";

// "host:port" of the configured search service; none when it is not set.
std::optional<std::string> search_service_authority() {
  const std::string base = mlx::env_text("LUMRA_SEARCH_URL").value_or("");
  if (base.empty()) return std::nullopt;
  return mlx::url_authority(base);
}

}  // namespace

std::vector<std::string> test_allowed_local() {
  std::vector<std::string> pairs;
  const std::string text = mlx::env_text("LUMRA_TEST_ALLOW_LOCAL").value_or("");
  // For "A:1, b:2" (8 characters) the first comma is at 3, giving "a:1"; the second piece runs to
  // the end and is trimmed to "b:2"; then at is 9 and the loop ends. Blank pieces are dropped.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view pair = text::trim(std::string_view(text).substr(at, comma - at));
    if (!pair.empty()) pairs.push_back(text::ascii_lower(pair));
    at = comma + 1;
  }
  return pairs;
}

WebTimings web_timings() {
  WebTimings t;
  t.search_timeout = mlx::test_timing("search_timeout").value_or(t.search_timeout);
  t.page_timeout = mlx::test_timing("page_timeout").value_or(t.page_timeout);
  t.connect_timeout = mlx::test_timing("fetch_connect").value_or(t.connect_timeout);
  t.search_spacing = mlx::test_timing("search_spacing").value_or(t.search_spacing);
  return t;
}

std::expected<std::string, FetchFailure> fetch_text(const std::string& url, std::chrono::milliseconds timeout,
                                                    FetchFor purpose) {
  mlx::GetOptions options;
  options.timeout = timeout;
  options.connect_timeout = web_timings().connect_timeout;
  options.max_redirects = kMaxRedirects;
  // Pages move between http and https both ways; only the scheme is held.
  options.refuse_https_to_http = false;
  options.headers = {"User-Agent: " + std::string(kBrowserUserAgent)};
  options.decode_content = true;
  options.max_body_bytes = kMaxBodyBytes;
  options.public_addresses_only = true;
  options.local_allowed = test_allowed_local();
  // Added for searches only, so reading a page at the same local address is still refused.
  if (purpose == FetchFor::kSearch)
    if (auto service = search_service_authority()) options.local_allowed.push_back(*service);
  std::string body;
  // Every response head is accepted, so the page of an error status such as 404 is read like any
  // other.
  auto got = mlx::http_get_stream(
      url, options, [](const mlx::GetHead&) { return true; },
      [&](std::string_view piece) {
        body.append(piece);
        return true;
      });
  // A body cut short is dropped whole; while_reading lets callers word the two kinds of failure
  // differently.
  if (!got) return std::unexpected(FetchFailure{got.error().while_reading, got.error().text});
  return decode_body(body, got->head.content_type);
}

std::string search_page_url(std::string_view query) {
  std::string base = mlx::env_text("LUMRA_SEARCH_URL").value_or("");
  if (base.empty()) base = kDefaultSearchBase;
  while (base.ends_with('/')) base.pop_back();
  return base + "/html/?q=" + percent_encode(query);
}

}  // namespace lumra::web
