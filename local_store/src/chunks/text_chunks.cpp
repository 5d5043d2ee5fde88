/*
 * Cuts bodies into chunks, picks the excerpt for a search hit and quotes search words, working
 * only on the strings passed in. split_chunks walks the lines once and grows a single buffer,
 * which it flushes when a heading or an oversized join arrives. extract_snippet and
 * fts5_quote_terms split a query into words the same way, but the excerpt needs the raw words, not
 * the quoted ones.
 */
#include "chunks/text_chunks.h"

#include "common/text.h"

namespace lumra::store {

namespace {

constexpr std::size_t kFlushAbove = 400;
constexpr std::size_t kMaxJoined = 1200;
constexpr std::size_t kContextBefore = 60;

}  // namespace

std::vector<std::string> split_chunks(std::string_view content) {
  std::vector<std::string> chunks;
  std::string buffer;
  std::size_t line_start = 0;
  while (line_start <= content.size()) {
    std::size_t nl = content.find('\n', line_start);
    std::size_t line_end = nl == std::string_view::npos ? content.size() : nl;
    std::string_view para = text::trim(content.substr(line_start, line_end - line_start));
    line_start = line_end + 1;
    if (!para.empty()) {
      bool heading = para.front() == '#';
      bool full = buffer.size() > kFlushAbove;
      // With 401 bytes buffered, a 797-byte paragraph still joins (401 + 2 + 797 = 1200) and one
      // of 798 flushes. At 400 bytes or fewer neither test fires, so a paragraph of any length
      // joins.
      if ((heading && full) || (full && buffer.size() + 2 + para.size() > kMaxJoined)) {
        chunks.push_back(std::move(buffer));
        buffer.assign(para);
      } else {
        if (!buffer.empty()) buffer += "\n\n";
        buffer += para;
      }
    }
    if (nl == std::string_view::npos) break;
  }
  if (!buffer.empty()) chunks.push_back(std::move(buffer));
  return chunks;
}

std::string extract_snippet(std::string_view content, std::string_view query, std::size_t max_len) {
  std::string lowered = text::to_lower(content);
  std::size_t match = std::string::npos;
  for (auto word : text::split_white_space(query)) {
    std::size_t at = lowered.find(text::to_lower(word));
    if (at != std::string::npos) {
      match = at;
      break;
    }
  }
  // The offset is taken from the lower-cased copy, whose length can differ
  // from the content's; the boundary rule keeps every cut on a character.
  std::size_t start = 0;
  // A match at 100 gives a start of 40. The guard also keeps the unsigned subtraction from
  // wrapping for a match before byte 60.
  if (match != std::string::npos && match > kContextBefore) start = match - kContextBefore;
  start = text::char_boundary_at_or_before(content, start);
  std::size_t end = text::char_boundary_at_or_before(content, std::min(content.size(), start + max_len));
  std::string out;
  if (start > 0) out += "...";
  out += text::trim(content.substr(start, end - start));
  if (end < content.size()) out += "...";
  return out;
}

std::string fts5_quote_terms(std::string_view query) {
  std::string out;
  for (auto word : text::split_white_space(query)) {
    // A lone * has no word to prefix, so it is quoted as text.
    bool prefix = word.size() > 1 && word.back() == '*';
    if (prefix) word.remove_suffix(1);
    if (!out.empty()) out.push_back(' ');
    out.push_back('"');
    for (char c : word) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
    if (prefix) out.push_back('*');
  }
  return out.empty() ? "\"\"" : out;
}

}  // namespace lumra::store
