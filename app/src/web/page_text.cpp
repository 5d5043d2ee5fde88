/*
 * Scans HTML as plain text, without building a tree, to spot block pages, find the title and
 * extract readable text. Most searches run on a lower-cased copy whose offsets are then used on
 * the original, so lowering must keep each byte in its place. strip_html works in three passes:
 * tags out, references replaced, white space collapsed. Tags go first so that "&lt;b&gt;" ends up
 * as the text "<b>" and is not removed as a tag.
 */
#include "web/page_text.h"

#include "common/text.h"

namespace lumra::web {
namespace {

// The next occurrence of a needle at or after a position, remembered: the
// walk only moves forward, so each needle's text is searched once overall.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view haystack, std::string_view needle) : haystack_(haystack), needle_(needle) {}
  // Positions passed in must not decrease: a remembered hit is returned as long as it is not
  // behind from, so an earlier one would be missed after stepping back.
  std::size_t next(std::size_t from) {
    if (none_after_ <= from) return std::string_view::npos;
    if (found_ != std::string_view::npos && found_ >= from) return found_;
    found_ = haystack_.find(needle_, from);
    if (found_ == std::string_view::npos) none_after_ = from;
    return found_;
  }

 private:
  std::string_view haystack_, needle_;
  std::size_t found_ = std::string_view::npos;
  // Start of a search that found nothing; from there on the answer is npos without another scan.
  // The initial npos means no search has failed yet.
  std::size_t none_after_ = std::string_view::npos;
};

// Copies into a new string in one pass, so many hits do not shift the tail again and again.
// Inserted text is not searched again. from must not be empty, or pos would never advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

bool is_captcha(std::string_view page) {
  const std::string lower = text::ascii_lower(page);
  for (std::string_view word : {"captcha", "antibot", "just a moment"})
    if (lower.find(word) != std::string::npos) return true;
  return page.size() < 2000 && page.find("security") != std::string_view::npos;
}

std::string html_title(std::string_view html) {
  const std::string lower = text::ascii_lower(html);
  const std::size_t open = lower.find("<title");
  if (open == std::string::npos) return "";
  const std::size_t start = lower.find('>', open);
  if (start == std::string::npos) return "";
  const std::size_t end = lower.find("</title", start + 1);
  if (end == std::string::npos) return "";
  // end is at least start + 1, so the length cannot wrap; "<title></title>" gives 0.
  return std::string(text::trim(html.substr(start + 1, end - start - 1)));
}

std::string strip_html(std::string_view html) {
  const std::string lower = text::ascii_lower(html);
  ForwardFinder script_end(lower, "</script>"), style_end(lower, "</style>"), tag_end(lower, ">");
  std::string text;
  text.reserve(html.size() / 2);
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      text.append(html.substr(i));
      break;
    }
    text.append(html.substr(i, lt - i));
    i = lt;
    const std::string_view rest = std::string_view(lower).substr(i);
    std::size_t close = std::string_view::npos;
    if (rest.starts_with("<script")) {
      // 9 is the length of "</script>", so the walk resumes right behind the block.
      if (std::size_t end = script_end.next(i); end != std::string_view::npos) close = end + 9;
    } else if (rest.starts_with("<style")) {
      if (std::size_t end = style_end.next(i); end != std::string_view::npos) close = end + 8;
    }
    // An ordinary tag, or a script or style block with no end ahead: just the tag itself goes and
    // the text after it stays.
    if (close == std::string_view::npos) {
      if (std::size_t end = tag_end.next(i); end != std::string_view::npos) close = end + 1;
    }
    if (close == std::string_view::npos) {
      text += '<';  // a "<" that opens nothing is text
      ++i;
    } else {
      i = close;
    }
  }

  replace_all(text, "&nbsp;", " ");
  // Replaced before "&lt;", so "&amp;lt;" becomes "&lt;" and then "<". "&nbsp;" was handled
  // earlier, so "&amp;nbsp;" ends as the text "&nbsp;".
  replace_all(text, "&amp;", "&");
  replace_all(text, "&lt;", "<");
  replace_all(text, "&gt;", ">");
  replace_all(text, "&quot;", "\"");
  replace_all(text, "&#39;", "'");
  replace_all(text, "&apos;", "'");

  std::string out;
  out.reserve(text.size());
  // A white-space run only sets this flag. The space is written before the next visible character,
  // so a run at the end adds nothing, and the check for an empty out drops one at the start.
  bool in_space = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    // ASCII needs no call to the decoder.
    const text::DecodedChar c = byte < 0x80 ? text::DecodedChar{byte, 1, true} : text::decode_at(text, pos);
    pos += c.size;
    if (text::is_white_space(c.code)) {
      in_space = true;
      continue;
    }
    if (in_space && !out.empty()) out += ' ';
    in_space = false;
    out.append(text, start, pos - start);
  }
  return out;
}

}  // namespace lumra::web
