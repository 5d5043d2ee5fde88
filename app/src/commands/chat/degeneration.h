#pragma once
// Recognising a small model's degenerate output: a block repeated
// verbatim, word pieces doubled ("report reports"), and announcements of
// re-reading a document round after round; plus where to roll back to.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::chat {

// The character position where a loop began: the last 200 characters of
// the text occur three times in the text before them (hits at least 20
// bytes apart) and at least a quarter of them are letters or digits (a
// table's repeated borders are no loop). None below 600 characters.
std::optional<std::size_t> repeated_block_start(std::string_view visible_text);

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
