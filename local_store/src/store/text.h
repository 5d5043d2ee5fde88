#pragma once
// UTF-8 text helpers shared by the record families: Unicode white space,
// character boundaries and full lower-casing.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumra::store {

// True for the code points with the Unicode White_Space property.
bool is_white_space(char32_t cp);

// Trims Unicode white space at both ends.
std::string_view trim_ws(std::string_view s);

// The largest character boundary at or below `pos` (or the end).
std::size_t floor_char_boundary(std::string_view s, std::size_t pos);

// The first `n` Unicode scalar values of `s` (all of it when shorter).
std::string_view take_chars(std::string_view s, std::size_t n);

// Full Unicode lower-case mapping (root locale).
std::string to_lower_full(std::string_view s);

// Decodes the character at byte `pos` (a boundary); sets `len` to its size.
// Invalid bytes decode as U+FFFD of length 1.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len);

// Text in double quotes with quotes, backslashes and control characters
// escaped; used for paths in messages.
std::string debug_quote(std::string_view s);

}  // namespace lumra::store
