#pragma once
// Text helpers over UTF-8 for every part of both programs: one decoder, one
// white-space rule, trimming, counting and cutting by characters, casing,
// and the ASCII and byte-string helpers that go with them.
//
// "Characters" are Unicode scalar values. A byte that does not begin a
// well-formed sequence (cut short, overlong, a surrogate, past U+10FFFF)
// is one character of its own, U+FFFD, so a walk over hostile input always
// advances and never reads an ill-formed sequence as the character it mimics.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::text {

struct DecodedChar {
  char32_t code = 0;  // U+FFFD for an invalid byte
  std::size_t size = 1;
  bool valid = true;
};

// Decodes the character that starts at byte `at` (which must be < size).
DecodedChar decode_at(std::string_view text, std::size_t at);

// Byte offset where the character before `at` starts (at > 0).
std::size_t previous_char_start(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal ill-formed part replaced by one U+FFFD (the
// way decoders for display replace them).
std::string utf8_lossy(std::string_view bytes);

// Unicode White_Space.
bool is_white_space(char32_t c);
// What a Unicode-aware regular expression's \s matches: White_Space and
// the four information separators U+001C..U+001F.
bool is_regex_space(char32_t c);
// Unicode Alphabetic or a number (Nd, Nl, No).
bool is_alphanumeric(char32_t c);
// What a regular expression's \w means with Unicode rules.
bool is_regex_word(char32_t c);

// Full Unicode lower-casing (root locale). Invalid bytes become U+FFFD.
std::string to_lower(std::string_view text);
// The text with A-Z lowered and every other byte as it was.
std::string ascii_lower(std::string_view text);

// Without Unicode white space at the ends; invalid bytes are kept.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Without ASCII white space (space, tab, line feed, vertical tab, form
// feed, carriage return) at the ends: for protocol texts.
std::string_view trim_ascii(std::string_view text);

std::size_t char_count(std::string_view text);
// Byte offset of the character with index `index`, or the text's size when
// it has fewer characters.
std::size_t byte_offset_of_char(std::string_view text, std::size_t index);
// The first `count` characters.
std::string_view first_chars(std::string_view text, std::size_t count);
// The first byte position at or after `at` that does not continue a
// multi-byte sequence (text.size() at the latest).
std::size_t char_boundary_at_or_after(std::string_view text, std::size_t at);
// The last byte position at or before `at` that does not continue a
// multi-byte sequence (text.size() for a position past the end).
std::size_t char_boundary_at_or_before(std::string_view text, std::size_t at);
// Bytes at the end of `text` that begin a multi-byte character whose
// remaining bytes have not arrived yet (0 to 3).
std::size_t incomplete_utf8_tail(std::string_view text);

// Pieces between runs of white space, without empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

// ASCII letters compared without case, all other bytes exactly.
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);
// First position at or after `from` of `needle` (ASCII letters without case).
std::optional<std::size_t> ascii_ifind(std::string_view text, std::string_view needle,
                                       std::size_t from = 0);

// Plain substring search that stays linear on hostile input.
std::optional<std::size_t> find_bytes(std::string_view text, std::string_view needle,
                                      std::size_t from = 0);
bool contains(std::string_view text, std::string_view needle);

// Every non-overlapping occurrence of `from`, left to right, replaced.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// An optional "+", then one or more ASCII digits and nothing else, within
// the range of an unsigned 64-bit integer.
std::optional<unsigned long long> parse_unsigned_decimal(std::string_view text);

// Text in double quotes with quotes, backslashes and control characters
// escaped; used for paths in messages.
std::string debug_quote(std::string_view text);

}  // namespace lumra::text
