#pragma once
// Recognising a small model's degenerate output: a block repeated
// verbatim, word pieces doubled ("report reports"), and announcements of
// re-reading a document round after round; plus where to roll back to.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumra::chat {

// The character position where a loop began: the last 200 characters of
// the text occur three times in the text before them (hits at least 20
// bytes apart) and at least a quarter of them are letters or digits (a
// table's repeated borders are no loop). None below 600 characters.
std::optional<std::size_t> repeated_block_start(std::string_view visible_text);

// `repeated_block_start` for a text that only grows, asked after each
// piece: the same answers, with work in proportion to the piece and to the
// earlier places where the text's last 64 bytes occur, not to the whole
// text. A text that is not the one seen before grown starts it afresh.
class RepeatedBlockWatch {
 public:
  std::optional<std::size_t> check(std::string_view text);

 private:
  void reset();
  void index_to(std::string_view text);
  std::size_t chars_of(std::string_view text);

  struct Chain {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  std::size_t indexed_ = 0;                      // bytes of the text indexed so far
  std::vector<std::uint64_t> prefix_hash_{0};    // rolling hash of each prefix
  std::vector<std::uint32_t> next_same_;         // by gram end: the next end with the same gram hash, or 0
  std::unordered_map<std::uint64_t, Chain> ends_;  // gram hash: its first and last end
  std::size_t counted_bytes_ = 0;                // characters counted up to here for good
  std::size_t counted_chars_ = 0;
  std::string first_bytes_;                      // to tell that a text is the same one grown
};

// Words split at white space, reduced to letters and digits, lower-cased,
// kept when longer than 3 bytes.
std::vector<std::string> normalize_words(std::string_view text);

// "token-doubling" when two words are each followed by themselves grown
// ("report reports", "inform information": side by side, bare words, the
// longer second), else "replay-narration" when this round and the previous
// one announce a re-read, or none.
std::optional<std::string> detect_round_degeneration(std::string_view round_text,
                                                     bool previous_round_replayed);

bool detect_replay_narration(std::string_view text);

// Characters to keep: up to and including the last blank line, else the
// last line feed, else 0.
std::size_t degenerate_rollback_chars(std::string_view round_text);

}  // namespace lumra::chat
