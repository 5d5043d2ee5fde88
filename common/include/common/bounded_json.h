#pragma once
// Reads JSON text from outside the program with its nesting bounded.
// Building, copying or writing a value recurses once per level, so text
// nested tens of thousands of levels deep would overflow the stack; here
// the reader stops at the first container past the limit, before any of
// it is built. Both programs use it, so it is header-only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumra::common {

// The one nesting limit for outside input: 512 containers inside each
// other are read, 513 are refused.
inline constexpr std::size_t kMaxJsonDepth = 512;

enum class ParseError { kNone, kSyntax, kTooDeep };

template <class Json>
struct Parsed {
  Json value;
  ParseError error = ParseError::kNone;
  // For kSyntax, the library's own message, as its parse would throw it
  // ("[json.exception.parse_error.101] parse error at line 1, ...").
  std::string message;

  explicit operator bool() const { return error == ParseError::kNone; }
};

// What went wrong, for error texts: "not valid JSON" or "nested deeper
// than 512 levels".
inline std::string describe_parse_error(ParseError error, std::size_t max_depth = kMaxJsonDepth) {
  switch (error) {
    case ParseError::kNone: return "";
    case ParseError::kSyntax: return "not valid JSON";
    case ParseError::kTooDeep: return "nested deeper than " + std::to_string(max_depth) + " levels";
  }
  return "";
}

namespace detail {

// The library's own tree builder, stopped when a container opens past the
// limit (the reader walks the text with an explicit stack, so it does not
// recurse either).
template <class Json>
class DepthLimitedBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  DepthLimitedBuilder(Json& root, std::size_t max_depth) : dom_(root, /*allow_exceptions=*/false), max_(max_depth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return dom_.number_float(value, text); }
  bool string(string_t& value) { return dom_.string(value); }
  bool binary(binary_t& value) { return dom_.binary(value); }
  bool key(string_t& value) { return dom_.key(value); }

  bool start_object(std::size_t size) { return open() && dom_.start_object(size); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return open() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    message_ = error.what();
    return dom_.parse_error(position, token, error);
  }

  bool too_deep() const { return too_deep_; }
  std::string& message() { return message_; }

 private:
  bool open() {
    if (++depth_ <= max_) return true;
    too_deep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t max_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::string message_;
};

}  // namespace detail

// Parses `text` as one JSON value (nothing but white space around it).
template <class Json = nlohmann::json>
Parsed<Json> parse_bounded(std::string_view text, std::size_t max_depth = kMaxJsonDepth) {
  Parsed<Json> out;
  detail::DepthLimitedBuilder<Json> builder(out.value, max_depth);
  const bool ok = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!ok) {
    out.error = builder.too_deep() ? ParseError::kTooDeep : ParseError::kSyntax;
    if (out.error == ParseError::kSyntax) out.message = std::move(builder.message());
    out.value = Json();  // what was built before the stop is at most `max_depth` deep
  }
  return out;
}

// Model servers cut their text by tokens, and a token may end inside a
// character beyond the basic plane: its JSON then holds half of a UTF-16
// pair ("\ud83d"), which a strict reader refuses, losing the whole event.
// Here every lone half becomes "\ufffd", as invalid UTF-8 bytes become
// U+FFFD, and the rest stays. None when the text has no lone half.
inline std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  auto unit_at = [&](std::size_t at, unsigned& unit) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return true;
  };
  std::optional<std::string> out;
  std::size_t copied = 0;
  // Backslashes stand only in strings and each starts one escape, so
  // walking escape by escape never mistakes an escaped backslash for one.
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    unsigned unit = 0;
    if (!unit_at(at, unit)) {
      at += 2;
      continue;
    }
    bool lone = unit >= 0xDC00 && unit <= 0xDFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      unsigned low = 0;
      if (unit_at(at + 6, low) && low >= 0xDC00 && low <= 0xDFFF) {
        at += 12;
        continue;
      }
      lone = true;
    }
    if (lone) {
      if (!out) out.emplace();
      out->append(text.substr(copied, at - copied));
      *out += "\\ufffd";
      copied = at + 6;
    }
    at += 6;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

// parse_bounded for text from a model server: lone surrogate escapes are
// read as U+FFFD instead of failing the whole value.
template <class Json = nlohmann::json>
Parsed<Json> parse_bounded_lossy(std::string_view text, std::size_t max_depth = kMaxJsonDepth) {
  if (auto repaired = replace_lone_surrogate_escapes(text)) return parse_bounded<Json>(*repaired, max_depth);
  return parse_bounded<Json>(text, max_depth);
}

}  // namespace lumra::common
