#include "commands/chat/degeneration.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "common/text.h"

namespace lumra::chat {

namespace {

constexpr std::array<std::string_view, 8> REPLAY_PHRASES = {
    "let me re-read",    "let me reread",  "let me read it again", "let me read the document again",
    "reading it again",  "i'll re-read",   "i will re-read",       "re-reading the document",
};

constexpr std::size_t MIN_CHARS = 600;
constexpr std::size_t TAIL_CHARS = 200;
constexpr std::size_t HIT_SPACING = 20;
// Letters and digits a repeated block needs to count as a loop.
constexpr std::size_t MIN_TEXT_CHARS = TAIL_CHARS / 4;

// Letters and digits in `text` (an invalid byte is neither).
std::size_t text_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const text::DecodedChar c = text::decode_at(text, i);
    if (c.valid && text::is_alphanumeric(c.code)) ++n;
    i += c.size;
  }
  return n;
}

// Byte offset where the last `count` characters begin.
std::size_t start_of_last_chars(std::string_view text, std::size_t count) {
  std::size_t at = text.size();
  for (std::size_t k = 0; k < count && at > 0; ++k) at = text::previous_char_start(text, at);
  return at;
}

// A word that a following word restarts and extends, as a stuttering model
// writes "report reports": the two stand side by side with only white space
// between, the first is a bare word, the second the same word grown (a
// closing punctuation mark may follow it). Words of 3 bytes or fewer never
// count. Ordinary text joins such words by a short word or a mark ("direct
// or indirect", "`bench/`: benchmarks") or writes the longer first
// ("constexpr const"), and none of those count.
bool stutters(std::string_view first, std::string_view second) {
  if (!second.empty() && std::string_view(".,;:!?").find(second.back()) != std::string_view::npos)
    second.remove_suffix(1);
  // Cheap tests first: most neighbours fail them.
  if (first.size() <= 3 || second.size() <= first.size()) return false;
  if (text_chars(first) != text::char_count(first) || text_chars(second) != text::char_count(second)) return false;
  const std::string a = text::to_lower(first);
  const std::string b = text::to_lower(second);
  return a.size() > 3 && b.size() > a.size() && b.starts_with(a);
}

}  // namespace

std::optional<std::size_t> repeated_block_start(std::string_view text) {
  // Cheap byte bound first: fewer bytes than characters needed is common.
  if (text.size() < MIN_CHARS || text::char_count(text) < MIN_CHARS) return std::nullopt;
  const std::size_t tail_start = start_of_last_chars(text, TAIL_CHARS);
  const std::string_view head = text.substr(0, tail_start);
  const std::string_view tail = text.substr(tail_start);
  const auto p1 = text::find_bytes(head, tail);
  if (!p1) return std::nullopt;
  // Rule lines and blanks repeat by design (the borders between a table's
  // rows, a row of dashes, indentation); a model that loops repeats words.
  if (text_chars(tail) < MIN_TEXT_CHARS) return std::nullopt;
  std::size_t previous = *p1;
  for (int again = 0; again < 2; ++again) {
    const std::size_t from = text::char_boundary_at_or_after(head, previous + HIT_SPACING);
    if (from >= head.size()) return std::nullopt;
    const auto hit = text::find_bytes(head, tail, from);
    if (!hit) return std::nullopt;
    previous = *hit;
  }
  return text::char_count(text.substr(0, *p1));
}

namespace {

// The watch finds earlier copies of the text's tail through its last bytes.
constexpr std::size_t GRAM_BYTES = 64;
constexpr std::uint64_t HASH_BASE = 0x100000001B3ULL;

std::uint64_t power_of_base(std::size_t n) {
  std::uint64_t p = 1;
  for (std::size_t i = 0; i < n; ++i) p *= HASH_BASE;
  return p;
}

const std::uint64_t GRAM_POWER = power_of_base(GRAM_BYTES);

}  // namespace

void RepeatedBlockWatch::reset() { *this = RepeatedBlockWatch(); }

void RepeatedBlockWatch::index_to(std::string_view text) {
  next_same_.resize(text.size() + 1, 0);
  for (std::size_t i = indexed_; i < text.size(); ++i) {
    prefix_hash_.push_back(prefix_hash_.back() * HASH_BASE + static_cast<unsigned char>(text[i]));
    const std::size_t end = i + 1;
    if (end < GRAM_BYTES) continue;
    const std::uint64_t h = prefix_hash_[end] - prefix_hash_[end - GRAM_BYTES] * GRAM_POWER;
    auto [it, added] = ends_.try_emplace(h, Chain{static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(end)});
    if (!added) {
      next_same_[it->second.last] = static_cast<std::uint32_t>(end);
      it->second.last = static_cast<std::uint32_t>(end);
    }
  }
  indexed_ = text.size();
}

// A character is decoded from at most 4 bytes, so one that starts 4 bytes
// or more before the end is counted for good.
std::size_t RepeatedBlockWatch::chars_of(std::string_view text) {
  while (counted_bytes_ + 4 <= text.size()) {
    counted_bytes_ += text::decode_at(text, counted_bytes_).size;
    ++counted_chars_;
  }
  return counted_chars_ + text::char_count(text.substr(std::min(counted_bytes_, text.size())));
}

std::optional<std::size_t> RepeatedBlockWatch::check(std::string_view text) {
  const std::size_t probe = std::min<std::size_t>(text.size(), 16);
  if (text.size() < indexed_ || text.size() > UINT32_MAX || std::string_view(first_bytes_) != text.substr(0, first_bytes_.size()))
    reset();
  if (first_bytes_.size() < probe) first_bytes_.assign(text.substr(0, probe));
  index_to(text);
  if (text.size() < MIN_CHARS || chars_of(text) < MIN_CHARS) return std::nullopt;
  const std::size_t tail_start = start_of_last_chars(text, TAIL_CHARS);
  const std::string_view tail = text.substr(tail_start);
  // The full search answers none for such a tail whatever it finds.
  if (text_chars(tail) < MIN_TEXT_CHARS || tail.size() < GRAM_BYTES) return std::nullopt;
  const std::uint64_t h = prefix_hash_[text.size()] - prefix_hash_[text.size() - GRAM_BYTES] * GRAM_POWER;
  auto chain = ends_.find(h);
  if (chain == ends_.end()) return std::nullopt;
  // Copies of the tail wholly before it, in order: each ends where its
  // last bytes do.
  std::size_t end = chain->second.first;
  auto next_copy = [&](std::size_t from) -> std::optional<std::size_t> {
    for (; end != 0 && end <= tail_start; end = next_same_[end]) {
      if (end < tail.size()) continue;
      const std::size_t start = end - tail.size();
      if (start >= from && text.substr(start, tail.size()) == tail) return start;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> p1 = next_copy(0);
  if (!p1) return std::nullopt;
  const std::string_view head = text.substr(0, tail_start);
  std::size_t previous = *p1;
  for (int again = 0; again < 2; ++again) {
    const std::size_t from = text::char_boundary_at_or_after(head, previous + HIT_SPACING);
    if (from >= head.size()) return std::nullopt;
    const std::optional<std::size_t> hit = next_copy(from);
    if (!hit) return std::nullopt;
    previous = *hit;
  }
  return text::char_count(text.substr(0, *p1));
}

std::vector<std::string> normalize_words(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view piece : text::split_white_space(text)) {
    std::string kept;
    for (std::size_t i = 0; i < piece.size();) {
      const text::DecodedChar c = text::decode_at(piece, i);
      if (c.valid && text::is_alphanumeric(c.code)) kept.append(piece.substr(i, c.size));
      i += c.size;
    }
    std::string word = text::to_lower(kept);
    if (word.size() > 3) words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::string> detect_round_degeneration(std::string_view round_text,
                                                     bool previous_round_replayed) {
  if (text::trim(round_text).size() < 12) return std::nullopt;
  const std::vector<std::string_view> pieces = text::split_white_space(round_text);
  int counting_pairs = 0;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (stutters(pieces[i - 1], pieces[i]) && ++counting_pairs == 2) return "token-doubling";
  }
  if (previous_round_replayed && detect_replay_narration(round_text)) return "replay-narration";
  return std::nullopt;
}

bool detect_replay_narration(std::string_view text) {
  const std::string lower = text::to_lower(text);
  for (std::string_view phrase : REPLAY_PHRASES)
    if (text::contains(lower, phrase)) return true;
  return false;
}

std::size_t degenerate_rollback_chars(std::string_view round_text) {
  const std::size_t n = text::char_count(round_text);
  for (std::string_view sep : {std::string_view("\n\n"), std::string_view("\n")}) {
    std::optional<std::size_t> last_end;
    std::size_t pos = 0;
    while (auto hit = text::find_bytes(round_text, sep, pos)) {
      last_end = *hit + sep.size();
      pos = *last_end;
    }
    if (last_end) {
      const std::size_t k = text::char_count(round_text.substr(0, *last_end));
      if (k > 0 && k < n) return k;
    }
  }
  return 0;
}

}  // namespace lumra::chat
