#include "web/web_fetch.h"

#include "mlx/env.h"
#include "mlx/http.h"
#include "mlx/timings.h"
#include "web/charset.h"
#include "web/search_results.h"

namespace lumra::web {
namespace {

constexpr std::string_view kDefaultSearchBase = "https://html.duckduckgo.com";

}  // namespace

WebTimings web_timings() {
  WebTimings t;
  t.search_timeout = mlx::test_timing("search_timeout").value_or(t.search_timeout);
  t.page_timeout = mlx::test_timing("page_timeout").value_or(t.page_timeout);
  t.connect_timeout = mlx::test_timing("fetch_connect").value_or(t.connect_timeout);
  t.search_spacing = mlx::test_timing("search_spacing").value_or(t.search_spacing);
  return t;
}

std::expected<std::string, FetchFailure> fetch_text(const std::string& url, std::chrono::milliseconds timeout) {
  mlx::GetOptions options;
  options.timeout = timeout;
  options.connect_timeout = web_timings().connect_timeout;
  options.max_redirects = kMaxRedirects;
  // Pages move between http and https both ways; only the scheme is held.
  options.refuse_https_to_http = false;
  options.headers = {"User-Agent: " + std::string(kBrowserUserAgent)};
  options.decode_content = true;
  options.max_body_bytes = kMaxBodyBytes;
  std::string body;
  auto got = mlx::http_get_stream(
      url, options, [](const mlx::GetHead&) { return true; },
      [&](std::string_view piece) {
        body.append(piece);
        return true;
      });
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
