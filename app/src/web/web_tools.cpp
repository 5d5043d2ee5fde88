/*
 * Answers web searches and page readings for the agent's tools, and searches for the interface.
 * Each path checks its argument, fetches through fetch_text, turns away CAPTCHA pages and only
 * then parses the page. The tools always answer with a text, errors included, and attach a record
 * only when the page could be used; storing it is left to record_research_entry. The interface's
 * search returns results or an error, keeps no record, and shares its last search time through
 * AppState to space its requests.
 */
#include "web/web_tools.h"

#include <memory>
#include <thread>

#include "common/text.h"
#include "content/html_text.h"
#include "mlx/curl_library.h"
#include "research/research.h"
#include "web/page_text.h"
#include "web/web_fetch.h"

namespace lumra::web {
namespace {

constexpr const char* kNoQuery = "Error: no search query provided";
constexpr const char* kQueryTooLong = "Query too long \u2014 keep it under 120 characters for best results";
constexpr const char* kRateLimited = "Search temporarily unavailable \u2014 rate limited. Try again shortly.";

// The size is in UTF-8 bytes: 120 ASCII letters pass, while 61 two-byte letters make 122 and are
// refused.
std::optional<std::string> query_problem(const std::string& query) {
  if (query.empty()) return kNoQuery;
  if (query.size() > kMaxQueryBytes) return kQueryTooLong;
  return std::nullopt;
}

struct ParsedUrl {
  std::string url;
  std::string scheme;
};

// The address as the URL parser reads it: "Invalid URL: ..." when it does
// not, and only http and https go further.
Result<ParsedUrl> parse_page_url(const std::string& text) {
  auto lib = mlx::curl_library();
  if (!lib) return fail("Invalid URL: " + lib.error());
  const mlx::CurlLibrary& curl = **lib;
  // The handle is released through the library's own cleanup on every return below.
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> url(curl.url(), curl.url_cleanup);
  if (!url) return fail("Invalid URL: out of memory");
  // The flag lets the parser accept schemes curl does not support, so that they reach the scheme
  // check below and get its message instead of a parser error.
  const CURLUcode rc = curl.url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    // Without a scheme the text is relative, which the tool cannot place.
    if (text.find("://") == std::string::npos && rc == CURLUE_BAD_SCHEME)
      return fail("Invalid URL: relative URL without a base");
    return fail(std::string("Invalid URL: ") + curl.url_strerror(rc));
  }
  ParsedUrl out;
  // url_get allocates the string it hands out, so it is copied and then given back to curl's free.
  // A part that cannot be read comes out empty, and an empty scheme is refused below.
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string s;
    if (curl.url_get(url.get(), which, &value, 0) == CURLUE_OK && value) s = value;
    curl.free(value);
    return s;
  };
  out.scheme = part(CURLUPART_SCHEME);
  for (char& c : out.scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (out.scheme != "http" && out.scheme != "https")
    return fail("Unsupported URL scheme: " + out.scheme + ". Only http/https are allowed.");
  // The fetch uses the address as the parser wrote it out, while the answer and the record keep
  // the caller's spelling.
  out.url = part(CURLUPART_URL);
  return out;
}

}  // namespace

// Unlike web_search_command, this neither waits for the spacing nor marks the search time, and it
// takes 8 results instead of 10.
ToolAnswer web_search_tool(const std::optional<std::string>& query) {
  if (!query || query->empty()) return {kNoQuery, std::nullopt};
  if (auto problem = query_problem(*query)) return {*problem, std::nullopt};
  auto page = fetch_text(search_page_url(*query), web_timings().search_timeout, FetchFor::kSearch);
  if (!page) {
    const char* what = page.error().reading_body ? "Search failed: " : "Search request failed: ";
    return {what + page.error().text, std::nullopt};
  }
  if (is_captcha(*page)) return {kRateLimited, std::nullopt};
  std::string text = format_search_results(*query, parse_ddg_results(*page, 8));
  // The record copies the text before the return moves it into the answer; the other way round it
  // would store an emptied string. A search without results is recorded too.
  ResearchRecord record{"search", *query, std::nullopt, std::nullopt, text};
  return {std::move(text), std::move(record)};
}

ToolAnswer read_url_tool(const std::optional<std::string>& url) {
  if (!url || url->empty()) return {"Error: no URL provided", std::nullopt};
  if (url->size() > kMaxUrlBytes)
    return {"Error: URL too long \u2014 keep it under " + std::to_string(kMaxUrlBytes) + " characters", std::nullopt};
  auto failed = [](const std::string& why) { return ToolAnswer{"Failed to read page: " + why, std::nullopt}; };
  auto parsed = parse_page_url(*url);
  if (!parsed) return failed(parsed.error());
  auto page = fetch_text(parsed->url, web_timings().page_timeout, FetchFor::kPage);
  if (!page) {
    const char* what = page.error().reading_body ? "Failed to read response: " : "Request failed: ";
    return failed(what + page.error().text);
  }
  // Checked before the text is extracted, so that a wall's own wording is not passed off as the
  // page's content.
  if (is_captcha(*page)) return failed("Page is behind a CAPTCHA or anti-bot check \u2014 could not read its content.");
  std::string title = html_title(*page);
  const std::string text = strip_html(*page);
  if (text.empty()) return failed("No readable text content found on the page.");
  std::string kept = content::char_safe_truncate(text, kPageTextChars);
  std::string answer;
  if (!title.empty()) answer += "Title: " + title + "\n";
  answer += "URL: " + *url + "\n\n" + kept;
  // This counts the full text, not the cut one: 4000 characters get no note, 4001 do.
  if (text::char_count(text) > kPageTextChars)
    answer += "\n\n[Content truncated \u2014 showing first " + std::to_string(kPageTextChars) +
              " characters. Use more targeted extraction or a shorter page.]";
  // title and kept are moved only now, after the answer has copied them. A page without a title is
  // recorded with an empty one, not with none.
  ResearchRecord record{"reading", *url, *url, std::move(title), std::move(kept)};
  return {std::move(answer), std::move(record)};
}

void record_research_entry(state::StoreSlot& slot, const ResearchRecord& r) {
  state::with_store(slot, [&](store::LocalStore& db) {
    (void)store::research_add(db, r.kind, std::nullopt, r.query, r.url, r.title, r.snippet);
  });
}

std::chrono::milliseconds search_cooldown(state::AppState& state) {
  const auto elapsed = state.last_search.since_last();
  const auto spacing = web_timings().search_spacing;
  if (elapsed >= spacing) return std::chrono::milliseconds(0);
  // Rounded up so that a search never goes out early: with a spacing of 3000 ms and 1200.4 ms
  // elapsed, the wait is 1800 ms, not 1799.
  return std::chrono::ceil<std::chrono::milliseconds>(spacing - elapsed);
}

void update_search_time(state::AppState& state) { state.last_search.mark(); }

// A bad query is answered before any waiting. The wait itself blocks the calling thread.
Result<std::vector<SearchResult>> web_search_command(state::AppState& state, const std::string& query) {
  if (auto problem = query_problem(query)) return fail(*problem);
  if (auto wait = search_cooldown(state); wait.count() > 0) std::this_thread::sleep_for(wait);
  auto page = fetch_text(search_page_url(query), web_timings().search_timeout, FetchFor::kSearch);
  if (!page) {
    const char* what = page.error().reading_body ? "Failed to read response: " : "Search request failed: ";
    return fail(what + page.error().text);
  }
  if (is_captcha(*page)) return fail(kRateLimited);
  // Marked after the page has arrived and passed the CAPTCHA check, so the spacing runs from the
  // answer, and a failed or walled search leaves the earlier mark as it was.
  update_search_time(state);
  return parse_ddg_results(*page, 10);
}

}  // namespace lumra::web
