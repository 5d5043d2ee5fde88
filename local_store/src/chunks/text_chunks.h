#pragma once
// The pure text rules of retrieval: cutting a body into paragraph chunks,
// the excerpt shown with a search hit, and a literal form of search text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::store {

// Paragraphs (lines, trimmed, empty ones dropped) gathered into chunks of
// roughly 400 to 1200 bytes; a heading ("#...") after 400 bytes starts a new
// chunk. Paragraphs are never split and are joined by two line feeds.
std::vector<std::string> split_chunks(std::string_view content);

// Up to `max_len` bytes of `content` around the first query word found in
// it (60 bytes of context before it), with "..." marking cut ends.
std::string extract_snippet(std::string_view content, std::string_view query, std::size_t max_len);

// The query as FTS5 literal terms: each white-space separated word in
// double quotes (a trailing * stays a prefix), so punctuation such as
// "what's" or "Q3-report" searches as text instead of failing as syntax.
std::string fts5_quote_terms(std::string_view query);

}  // namespace lumra::store
