#pragma once
// Small UTF-8 helpers shared by the conversions: Unicode white-space
// trimming and counting by characters (scalar values), never by bytes;
// ASCII case folding for markup names and header values.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumra::content {

// True for the code points of the Unicode White_Space property.
bool is_unicode_space(char32_t cp);

// The text without leading and trailing Unicode white space.
std::string_view trim_unicode(std::string_view text);

// Byte length of the UTF-8 sequence that starts with `lead` (1 for a stray
// continuation or invalid byte, so a walk always advances).
std::size_t utf8_sequence_length(unsigned char lead);

// Decodes the character at `pos`, moving `pos` past it. Invalid bytes decode
// as U+FFFD one byte at a time.
char32_t utf8_next(std::string_view text, std::size_t& pos);

// The text with A-Z lowered and every other byte as it was.
std::string ascii_lower(std::string_view text);

}  // namespace lumra::content
