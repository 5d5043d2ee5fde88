#pragma once
// The per-round filter between the model's raw stream and what the user
// sees: tool-call blocks and fenced tool blocks stay hidden, an echo of the
// system's own injected messages ends the round's visible output, a
// repeat of the first round's preface is dropped, bare tool names are
// scrubbed, and the last 64 bytes are held back so the round's end can
// strip a trailing acknowledgement.
//
// Beside those settled pieces it keeps a shown view: the same visible text,
// released as soon as no marker can still form and no name scrub can still
// change it, so a caller can show the answer without the 64-byte delay and
// settle the difference (a trailing acknowledgement) once the round ends.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/chat/tool_name_scrubber.h"

namespace lumra::chat {

// The byte position where the earliest echo marker ("[TOOL SCHEMA",
// "[Tool Result:", "[System:", letter case ignored) begins, or none.
std::optional<std::size_t> first_echo(std::string_view text);

// How a round's shown text becomes its settled text: keep the first
// `keep_chars` characters (none: keep all that was shown), then add `tail`.
struct ShownEnding {
  std::optional<std::size_t> keep_chars;
  std::string tail;
};

ShownEnding settle_shown(std::string_view shown, std::string_view settled);

class StreamRedactor {
 public:
  // `repeat_prefix`: text whose repetition at the very start of the round
  // is dropped (the first round's preface); ignored when empty.
  explicit StreamRedactor(std::optional<std::string> repeat_prefix = std::nullopt);

  // Takes one streamed delta; returns the visible pieces it released, each
  // non-empty, in order (often none).
  std::vector<std::string> push(std::string_view delta);

  // Called once after the round's stream ended (also after a cancel):
  // releases the held-back text and resets for a new round.
  std::vector<std::string> end_round();

  // The shown view released since the last call (empty after an echo, and
  // never any part of a marker or hidden block). `end_round` drops what is
  // still held back in it: the settled pieces then say how the round ends.
  std::string take_shown();

 private:
  void emit_visible(std::string_view text);
  void release(std::string_view piece);
  bool pass_repeat_prefix(std::string_view delta, std::string& go_on);
  void scan();

  std::string raw_buffer_;
  std::optional<std::string> repeat_prefix_;
  std::string repeat_buffer_;
  std::string visible_pending_;
  std::string closing_marker_ = "</tool_call>";
  bool in_hidden_block_ = false;
  bool block_is_fence_ = false;
  bool echo_stopped_ = false;
  bool visible_started_ = false;
  // How far a hidden block has been searched for its closing marker, so a
  // long block streamed in small deltas is not searched again from its start.
  std::size_t hidden_searched_ = 0;
  ToolNameScrubber scrubber_;
  ToolNameScrubber shown_scrubber_{true};
  std::string shown_;
  std::vector<std::string>* out_ = nullptr;
};

}  // namespace lumra::chat
