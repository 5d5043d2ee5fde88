/*
 * Turns document HTML into plain lines in a single forward scan, without building a tree.
 * `html_to_lines` gathers decoded text until it meets a tag, hands that text to `LineWriter` and
 * then the tag, so the writer sees both in document order. The writer holds one unfinished line
 * and a pending prefix, and block tags decide when the line is ended. `finish` must come last,
 * since it ends the open line and joins the result. `document_text_for_export` picks the
 * conversion by looking at the content.
 */
#include "content/html_to_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "common/text.h"
#include "content/char_refs.h"
#include "content/lexical.h"

namespace lumra::content {
namespace {

bool is_block_tag(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kBlocks = {
      "p", "div", "section", "article", "header", "footer", "blockquote", "ul", "ol",
      "table", "thead", "tbody", "tfoot", "tr", "h4", "h5", "h6", "figure", "figcaption",
      "main", "nav", "aside"};
  return std::ranges::find(kBlocks, name) != kBlocks.end();
}

// Walks the HTML once, keeping the current line and the lines so far.
class LineWriter {
 public:
  std::string finish() {
    flush();
    std::string out;
    for (const std::string& line : lines_) {
      // Drops blank lines at the start and repeated ones, so `tag` can call `blank` freely: the
      // lines "a", "", "", "b" come out as "a", one blank line and "b".
      if (line.empty() && (out.empty() || out.ends_with("\n\n"))) continue;
      out += line;
      out += '\n';
    }
    while (out.ends_with('\n')) out.pop_back();
    return out;
  }

  void text(std::string_view decoded) {
    if (pre_) {
      for (char c : decoded) {
        if (c == '\n') {
          push(std::move(current_));
          current_.clear();
        } else {
          current_ += c;
        }
      }
      return;
    }
    for (char c : decoded) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
        // Runs of white space shrink to one space even across calls, since the check looks at the
        // end of `current_`: "a " and " b" on either side of an inline tag give "a b".
        if (!current_.empty() && current_.back() != ' ') current_ += ' ';
      } else {
        current_ += c;
      }
    }
  }

  void tag(std::string_view name, bool closing) {
    if (name == "h1" || name == "h2" || name == "h3") {
      end_item();
      if (!closing) prefix_ = std::string(name[1] - '0', '#') + " ";
      else blank();
    } else if (name == "li") {
      end_item();
      if (!closing) {
        // Only the innermost list counts. An outer list's counter stays on the stack while a
        // nested list runs, so the outer item after it goes on with the next number.
        if (!lists_.empty() && lists_.back().first) prefix_ = std::to_string(++lists_.back().second) + ". ";
        else prefix_ = "- ";
      }
    } else if (name == "ul" || name == "ol") {
      flush();
      if (!closing) lists_.emplace_back(name == "ol", 0);
      else if (!lists_.empty()) lists_.pop_back();
      if (closing && lists_.empty()) blank();
    } else if (name == "br") {
      // The first break after text just ends that line; a second one finds nothing pending and
      // adds the blank line.
      if (current_.empty() && prefix_.empty()) push("");
      flush();
    } else if (name == "hr") {
      flush();
      blank();
    } else if (name == "pre") {
      // Must run before `pre_` changes: at the closing tag the last code line is still written
      // with its indentation.
      flush();
      pre_ = !closing;
      if (closing) blank();
    } else if (name == "tr") {
      flush();
      cells_ = 0;
    } else if (name == "td" || name == "th") {
      if (!closing && cells_++ > 0) current_ += " | ";
    } else if (is_block_tag(name)) {
      flush();
      if (closing && (name == "p" || name == "blockquote" || name == "table")) blank();
    }
  }

 private:
  void push(std::string line) { lines_.push_back(std::move(line)); }
  void blank() { push(""); }

  // Ends the current line. A pending heading or bullet prefix survives an
  // empty line, so "<li><p>x</p></li>" still gives "- x".
  void flush() {
    std::string_view line = text::trim(current_);
    if (!line.empty()) {
      push(prefix_ + (pre_ ? current_ : std::string(line)));
      prefix_.clear();
    }
    current_.clear();
  }

  void end_item() {
    // Unlike a bare `flush`, this discards an unused prefix, so an empty item cannot pass its
    // bullet on to the next text.
    flush();
    prefix_.clear();
  }

  std::vector<std::string> lines_;
  std::string current_;
  std::string prefix_;
  std::vector<std::pair<bool, int>> lists_;  // (numbered, items so far)
  int cells_ = 0;
  bool pre_ = false;
};

// Finds the end of the element `name` whose content is skipped (script,
// style); answers the position after its closing tag, or npos.
std::size_t skip_raw_element(std::string_view html, std::size_t from, std::string_view name) {
  const std::string needle = "</" + std::string(name);
  const auto rest = html.substr(from);
  // Only the HTML side is lowered, so `name` must be lower case already. The cast keeps a negative
  // char from reaching tolower, where it would be undefined behaviour.
  const auto hit = std::search(rest.begin(), rest.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  if (hit == rest.end()) return std::string_view::npos;
  const std::size_t close = html.find('>', from + static_cast<std::size_t>(hit - rest.begin()));
  return close == std::string_view::npos ? html.size() : close + 1;
}

}  // namespace

bool decode_char_reference(std::string_view html, std::size_t& pos, std::string& out) {
  return decode_one_reference(html, pos, out, RefContext::kText);
}

std::string html_to_lines(std::string_view html) {
  LineWriter writer;
  std::string text;
  std::size_t pos = 0;
  while (pos < html.size()) {
    const char c = html[pos];
    if (c == '&') {
      if (!decode_char_reference(html, pos, text)) {
        // The "&" is kept as text and stepped over; otherwise the loop would stay at this position
        // forever.
        text += c;
        ++pos;
      }
      continue;
    }
    if (c != '<') {
      text += c;
      ++pos;
      continue;
    }
    if (html.substr(pos, 4) == "<!--") {
      const std::size_t end = html.find("-->", pos + 4);
      pos = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const bool closing = pos + 1 < html.size() && html[pos + 1] == '/';
    std::size_t name_start = pos + (closing ? 2 : 1);
    std::size_t name_end = name_start;
    while (name_end < html.size() && std::isalnum(static_cast<unsigned char>(html[name_end]))) ++name_end;
    const std::size_t tag_end = html.find('>', name_end);
    if (name_end == name_start || tag_end == std::string_view::npos) {
      // A lone "<" (as in "a < b") is text.
      text += c;
      ++pos;
      continue;
    }
    writer.text(text);
    text.clear();
    const std::string name = text::ascii_lower(html.substr(name_start, name_end - name_start));
    pos = tag_end + 1;
    if (!closing && (name == "script" || name == "style" || name == "head")) {
      const std::size_t after = skip_raw_element(html, pos, name);
      // Without a closing tag everything up to the end of the input is skipped.
      pos = after == std::string_view::npos ? html.size() : after;
      continue;
    }
    writer.tag(name, closing);
  }
  writer.text(text);
  return writer.finish();
}

std::string document_text_for_export(std::string_view content) {
  // Tested first because the editor's JSON may hold a marker such as "</" inside its text and
  // would then be read as HTML.
  if (is_lexical_json(content)) return html_to_lines(lexical_json_to_html(content));
  // The same markers by which stored HTML is told from Markdown elsewhere,
  // plus the void and line elements that HTML may hold on its own.
  static constexpr std::array<std::string_view, 18> kMarkers = {
      "</", "<h1", "<h2", "<h3", "<p", "<strong", "<em", "<ul", "<ol",
      "<li", "<a ", "<pre", "<code", "<table", "<img", "<br", "<hr", "<div"};
  const bool html = std::ranges::any_of(
      kMarkers, [&](std::string_view m) { return content.find(m) != std::string_view::npos; });
  return html ? html_to_lines(content) : std::string(content);
}

}  // namespace lumra::content
