#include "commands/chat/stream_redactor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "commands/chat/answer_cleanup.h"
#include "common/text.h"

namespace lumra::chat {

namespace {

constexpr std::string_view TOOL_OPEN = "<tool_call>";
constexpr std::string_view TOOL_CLOSE = "</tool_call>";
constexpr std::string_view FENCE = "```";
constexpr std::string_view FENCE_TOOL = "```tool";
constexpr std::string_view FENCE_JSON = "```json";

constexpr std::array<std::string_view, 3> ECHO_MARKERS = {"[TOOL SCHEMA", "[Tool Result:",
                                                         "[System:"};
constexpr std::array<std::string_view, 6> ALL_MARKERS = {
    TOOL_OPEN, FENCE_TOOL, FENCE_JSON, ECHO_MARKERS[0], ECHO_MARKERS[1], ECHO_MARKERS[2]};
constexpr std::size_t LONGEST_MARKER = 13;
constexpr std::size_t HOLD_BACK_BYTES = 64;

std::optional<std::size_t> first_echo_from(std::string_view text, std::size_t from) {
  std::optional<std::size_t> best;
  for (std::string_view marker : ECHO_MARKERS) {
    auto hit = text::ascii_ifind(text, marker, from);
    if (hit && (!best || *hit < *best)) best = hit;
  }
  return best;
}

struct Opener {
  std::size_t at;
  std::size_t size;
  bool fence;
};

// Next occurrences of each marker, found once and searched again only when
// the scan has moved past them, so a delta full of blocks stays linear.
class MarkerCursor {
 public:
  explicit MarkerCursor(std::string_view text) : text_(text) {}

  std::optional<std::size_t> echo(std::size_t from) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < ECHO_MARKERS.size(); ++i) {
      auto hit = next(echo_[i], from, [&](std::size_t at) { return text::ascii_ifind(text_, ECHO_MARKERS[i], at); });
      if (hit && (!best || *hit < *best)) best = hit;
    }
    return best;
  }

  std::optional<Opener> opener(std::size_t from) {
    static constexpr std::array<std::string_view, 3> OPENERS = {TOOL_OPEN, FENCE_TOOL, FENCE_JSON};
    std::optional<Opener> best;
    for (std::size_t i = 0; i < OPENERS.size(); ++i) {
      auto hit = next(opener_[i], from, [&](std::size_t at) { return text::find_bytes(text_, OPENERS[i], at); });
      if (hit && (!best || *hit < best->at)) best = Opener{*hit, OPENERS[i].size(), i > 0};
    }
    return best;
  }

 private:
  struct Slot {
    bool searched = false;
    std::optional<std::size_t> at;  // none: no occurrence up to the end
  };

  template <class Search>
  static std::optional<std::size_t> next(Slot& slot, std::size_t from, Search search) {
    if (!slot.searched || (slot.at && *slot.at < from)) {
      slot.at = search(from);
      slot.searched = true;
    }
    return slot.at;
  }

  std::string_view text_;
  std::array<Slot, 3> echo_{};
  std::array<Slot, 3> opener_{};
};

// The longest tail (at most 13 bytes) that could still grow into a marker.
std::size_t marker_tail(std::string_view text) {
  const std::size_t longest = std::min(LONGEST_MARKER, text.size());
  for (std::size_t len = longest; len > 0; --len) {
    const std::string_view tail = text.substr(text.size() - len);
    for (std::string_view marker : ALL_MARKERS)
      if (len <= marker.size() && text::ascii_iequals(tail, marker.substr(0, len))) return len;
  }
  return 0;
}

}  // namespace

// Every marker is ASCII and no other character lower-cases to the ASCII
// characters they are made of, so a case-blind ASCII search finds exactly
// what a search in the fully lower-cased text finds, at the true position.
std::optional<std::size_t> first_echo(std::string_view text) { return first_echo_from(text, 0); }

ShownEnding settle_shown(std::string_view shown, std::string_view settled) {
  std::size_t same = 0;
  const std::size_t most = std::min(shown.size(), settled.size());
  while (same < most && shown[same] == settled[same]) ++same;
  ShownEnding ending;
  if (same < shown.size()) {
    // Cut where both texts have the same whole characters.
    same = std::min(text::char_boundary_at_or_before(settled, same), text::char_boundary_at_or_before(shown, same));
    ending.keep_chars = text::char_count(shown.substr(0, same));
  }
  ending.tail = std::string(settled.substr(same));
  return ending;
}

StreamRedactor::StreamRedactor(std::optional<std::string> repeat_prefix) {
  if (repeat_prefix && !repeat_prefix->empty()) repeat_prefix_ = std::move(repeat_prefix);
}

// Drops white space and whole repetitions of the prefix at the start of
// the round, waiting while the text so far could still be one. True when
// `go_on` holds text to filter as usual.
bool StreamRedactor::pass_repeat_prefix(std::string_view delta, std::string& go_on) {
  repeat_buffer_.append(delta);
  const std::string& prefix = *repeat_prefix_;
  // A character cut at the end of the delta is judged once it is whole.
  const std::size_t cut_char = text::incomplete_utf8_tail(repeat_buffer_);
  const std::string_view whole = std::string_view(repeat_buffer_).substr(0, repeat_buffer_.size() - cut_char);
  std::string_view t = text::trim_start(whole);
  while (t.starts_with(prefix)) t = text::trim_start(t.substr(prefix.size()));
  const std::string rest(repeat_buffer_.substr(static_cast<std::size_t>(t.data() - repeat_buffer_.data())));
  if (t.empty() || (t.size() < prefix.size() && prefix.starts_with(t))) {
    repeat_buffer_ = rest;
    return false;
  }
  go_on = rest;
  repeat_prefix_.reset();
  repeat_buffer_.clear();
  return true;
}

std::vector<std::string> StreamRedactor::push(std::string_view delta) {
  std::vector<std::string> pieces;
  std::string go_on;
  if (repeat_prefix_) {
    if (!pass_repeat_prefix(delta, go_on)) return pieces;
    delta = go_on;
  }
  raw_buffer_.append(delta);
  if (echo_stopped_) {
    raw_buffer_.clear();
    return pieces;
  }
  out_ = &pieces;
  scan();
  out_ = nullptr;
  return pieces;
}

void StreamRedactor::scan() {
  const std::string_view raw = raw_buffer_;
  std::size_t pos = 0;  // start of the part not yet classified
  MarkerCursor markers(raw);
  for (;;) {
    if (in_hidden_block_) {
      std::optional<std::size_t> close;
      std::size_t from = std::max(pos, hidden_searched_);
      if (!block_is_fence_) {
        close = text::find_bytes(raw, TOOL_CLOSE, from);
      } else {
        // A fence closes the block only at its start or after a line feed.
        while (auto hit = text::find_bytes(raw, FENCE, from)) {
          if (*hit == pos || raw[*hit - 1] == '\n') {
            close = hit;
            break;
          }
          from = *hit + 1;
        }
      }
      if (!close) {
        const std::size_t keep = closing_marker_.size() - 1;
        hidden_searched_ = std::max(pos, raw.size() > keep ? raw.size() - keep : 0);
        break;  // nothing of a hidden block is ever shown
      }
      pos = *close + closing_marker_.size();
      in_hidden_block_ = false;
      hidden_searched_ = 0;
      continue;
    }
    const std::optional<std::size_t> echo = markers.echo(pos);
    const std::optional<Opener> opener = markers.opener(pos);
    // Whichever comes first wins: an echo marker written inside a tool
    // block belongs to the hidden block and must not reveal it.
    if (echo && (!opener || *echo < opener->at)) {
      emit_visible(raw.substr(pos, *echo - pos));
      pos = raw.size();
      echo_stopped_ = true;
      break;
    }
    if (opener) {
      emit_visible(raw.substr(pos, opener->at - pos));
      pos = opener->at + opener->size;
      in_hidden_block_ = true;
      block_is_fence_ = opener->fence;
      closing_marker_ = opener->fence ? std::string(FENCE) : std::string(TOOL_CLOSE);
      hidden_searched_ = pos;
      continue;
    }
    const std::string_view rest = raw.substr(pos);
    // Hold a tail that may open a marker, or a character cut in the middle.
    const std::size_t hold = std::max(marker_tail(rest), text::incomplete_utf8_tail(rest));
    emit_visible(rest.substr(0, rest.size() - hold));
    pos = raw.size() - hold;
    break;
  }
  if (echo_stopped_) {
    raw_buffer_.clear();
  } else {
    hidden_searched_ -= std::min(hidden_searched_, pos);
    raw_buffer_.erase(0, pos);
  }
}

void StreamRedactor::emit_visible(std::string_view text) {
  if (text.empty()) return;
  if (!visible_started_) {
    text = text::trim_start(text);
    if (text.empty()) return;
    visible_started_ = true;
  }
  shown_ += shown_scrubber_.push(text);
  visible_pending_.append(text);
  if (visible_pending_.size() > HOLD_BACK_BYTES) {
    const std::size_t cut =
        text::char_boundary_at_or_after(visible_pending_, visible_pending_.size() - HOLD_BACK_BYTES);
    release(std::string_view(visible_pending_).substr(0, cut));
    visible_pending_.erase(0, cut);
  }
}

void StreamRedactor::release(std::string_view piece) {
  std::string out = scrubber_.push(piece);
  if (!out.empty() && out_) out_->push_back(std::move(out));
}

std::vector<std::string> StreamRedactor::end_round() {
  std::vector<std::string> pieces;
  std::string last = strip_trailing_ack(visible_pending_);
  visible_pending_.clear();
  std::string out = scrubber_.push(last);
  out += scrubber_.finish();
  if (!out.empty()) pieces.push_back(std::move(out));
  in_hidden_block_ = false;
  block_is_fence_ = false;
  closing_marker_ = std::string(TOOL_CLOSE);
  hidden_searched_ = 0;
  raw_buffer_.clear();
  visible_started_ = false;
  repeat_prefix_.reset();
  repeat_buffer_.clear();
  shown_scrubber_ = ToolNameScrubber(true);
  shown_.clear();
  return pieces;
}

std::string StreamRedactor::take_shown() { return std::exchange(shown_, std::string()); }

}  // namespace lumra::chat
