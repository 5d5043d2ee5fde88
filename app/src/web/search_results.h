#pragma once
// The hits on a web-search results page and their text for the model.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::web {

struct SearchResult {
  std::string title;
  std::string url;
  std::string snippet;
};

// {"title", "url", "snippet"} in this order.
nlohmann::ordered_json to_json(const SearchResult& result);
nlohmann::ordered_json to_json(const std::vector<SearchResult>& results);

// At most `max` hits, in page order: each result link's address (a
// redirect link's "uddg" target decoded), its title and snippet text up to
// the first inner tag. Addresses not starting "http" are dropped.
std::vector<SearchResult> parse_ddg_results(std::string_view html, std::size_t max);

// "Search results for '{query}':" and numbered entries, within 3200
// characters; "No results found for '{query}'" for none.
std::string format_search_results(std::string_view query, const std::vector<SearchResult>& results);

// Every byte but letters, digits and "-", "_", ".", "~" as "%XX".
std::string percent_encode(std::string_view text);
// "%XX" sequences as bytes; a "%" without two hex digits stays.
std::string percent_decode(std::string_view text);

}  // namespace lumra::web
