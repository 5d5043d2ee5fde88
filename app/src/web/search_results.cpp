/*
 * Cuts a results page into pieces at the link marker and reads an address, a title and a snippet
 * from each piece by plain string searches. Addresses pass through reference decoding and, for
 * redirect links, percent-decoding before they are tested for "http". The hits can then be written
 * as JSON or as a numbered text with a character budget. The percent coders work on bytes and know
 * nothing of characters.
 */
#include "web/search_results.h"

#include "common/text.h"
#include "content/char_refs.h"

namespace lumra::web {
namespace {

constexpr std::string_view kResultMarker = "class=\"result__a\"";
constexpr std::string_view kSnippetMarker = "class=\"result__snippet\"";
constexpr std::size_t kSnippetChars = 240;
constexpr std::size_t kMaxResultChars = 3200;

// The text between the first ">" and the next ">" (or the end), up to its
// first "<": an element's text when nothing is nested in it.
std::optional<std::string_view> element_text(std::string_view from) {
  const std::size_t open = from.find('>');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inner = from.substr(open + 1);
  // With ">Caf <b>x</b>" the inner text is first cut to "Caf <b" and then, at the "<", to "Caf ".
  inner = inner.substr(0, inner.find('>'));
  return inner.substr(0, inner.find('<'));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A redirect link carries its target in "uddg", percent-encoded and
// followed by other parameters after "&".
std::string result_address(std::string_view href_raw) {
  // References are decoded first so that "&amp;" also ends the value, and the cut comes before
  // percent-decoding so that "%26" does not. "uddg=a%26b&amp;rut=1" becomes "uddg=a%26b&rut=1", is
  // cut to "a%26b" and gives "a&b".
  const std::string href = content::decode_html_references(href_raw, content::RefContext::kAttribute);
  const std::size_t at = href.find("uddg=");
  if (at == std::string::npos) return href;
  std::string_view value = std::string_view(href).substr(at + 5);
  value = value.substr(0, value.find('&'));
  std::string target = percent_decode(value);
  // The address goes into JSON, and nlohmann's dump throws by default on invalid UTF-8.
  return text::is_valid_utf8(target) ? target : href;
}

}  // namespace

nlohmann::ordered_json to_json(const SearchResult& result) {
  nlohmann::ordered_json out;
  out["title"] = result.title;
  out["url"] = result.url;
  out["snippet"] = result.snippet;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<SearchResult>& results) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : results) out.push_back(to_json(r));
  return out;
}

std::vector<SearchResult> parse_ddg_results(std::string_view html, std::size_t max) {
  std::vector<SearchResult> results;
  std::size_t start = 0;
  while (start <= html.size()) {
    // Counts kept hits, so pieces skipped or dropped below do not use up max.
    if (results.size() >= max) break;
    const std::size_t marker = html.find(kResultMarker, start);
    const std::string_view piece =
        html.substr(start, marker == std::string_view::npos ? std::string_view::npos : marker - start);
    // One past the size ends the loop. The size itself would not, as it is a valid start: a marker
    // at the very end of the page leaves an empty last piece.
    start = marker == std::string_view::npos ? html.size() + 1 : marker + kResultMarker.size();

    const std::size_t href = piece.find("href=\"");
    if (href == std::string_view::npos) continue;
    const std::string_view from_address = piece.substr(href + 6);
    const std::size_t quote = from_address.find('"');
    if (quote == std::string_view::npos) continue;
    SearchResult result;
    result.url = result_address(from_address.substr(0, quote));
    // The first ">" behind the start of the address is taken as the end of the link's opening tag.
    const auto title = element_text(from_address);
    // "Untitled" stands for a missing ">"; a link with no text gets an empty title.
    result.title = title ? content::decode_html_references(*title) : "Untitled";
    if (const std::size_t snippet = piece.find(kSnippetMarker); snippet != std::string_view::npos) {
      std::string_view part = piece.substr(snippet + kSnippetMarker.size());
      // Stops at a second snippet marker, so a first one without ">" does not pick up the text of
      // the next.
      part = part.substr(0, part.find(kSnippetMarker));
      if (const auto text = element_text(part)) result.snippet = content::decode_html_references(*text);
    }
    if (result.url.starts_with("http")) results.push_back(std::move(result));
  }
  return results;
}

std::string format_search_results(std::string_view query, const std::vector<SearchResult>& results) {
  if (results.empty()) return "No results found for '" + std::string(query) + "'";
  std::string out = "Search results for '" + std::string(query) + "':\n";
  // The header counts toward the budget too, in characters and not bytes.
  std::size_t chars = text::char_count(out);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    const std::string entry = "\n" + std::to_string(i + 1) + ". " + r.title + " \u2014 " + r.url + "\n   " +
                              std::string(text::first_chars(r.snippet, kSnippetChars));
    const std::size_t entry_chars = text::char_count(entry);
    // Entries go in whole or not at all, and the first that does not fit ends the list, even if a
    // later one is shorter.
    if (chars + entry_chars > kMaxResultChars) break;
    out += entry;
    chars += entry_chars;
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Room for the worst case, where each byte becomes three.
  out.reserve(text.size() * 3);
  // unsigned char keeps c >> 4 within 0 to 15; a negative char would index outside kHex. The byte
  // 0xC3 gives "%C3".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a final "%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2b" gives 2 * 16 + 11 = 43, which is "+". A literal "+" is copied unchanged, not read
        // as a space.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace lumra::web
