#pragma once
// Tidying a model's answer: a later round that opens with the first
// round's sentence again, a closing acknowledgement ("On it.") after the
// work is done, stray blanks in prose, and markup or instruction phrases
// inside tool results that go back to the model.
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace lumra::chat {

// "(?is)(\n[ \t]*|[.!?][ \t]+)(on it now|...|perfect)[.!]?[ \t\r\n]*$".
const RE2& trailing_ack_re();

// The text without leading white space and without any number of leading
// repetitions of `first_round_text`.
std::string strip_repeated_ack(std::string_view text, std::string_view first_round_text);

// Drops a closing acknowledgement that follows a line break or an end
// mark; the end mark itself stays.
std::string strip_trailing_ack(std::string_view text);

// The answer as the model wrote it, tidied: white space at both ends goes
// and a run of spaces and tabs inside a prose line becomes one space. Every
// line break stays (two words on two lines are never glued), and so do the
// indentation of every line, the blanks of tables and indented code, and
// fenced blocks byte for byte (to the closing fence, or to the end while
// one is open).
std::string clean_stream_text(std::string_view text);

// Wraps every markup or instruction phrase as "[FILTERED: phrase]".
std::string sanitize_tool_result(std::string_view text);

}  // namespace lumra::chat
