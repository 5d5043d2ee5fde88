/*
 * Turns ICU property sets into code point ranges that RE2 accepts inside a character class, and
 * compiles patterns with settings that suit such large classes. A bad property set or pattern ends
 * the process with a message on stderr.
 */
#include "commands/chat/unicode_regex.h"

#include <cstdio>
#include <cstdlib>

#include <unicode/uniset.h>

namespace lumra::chat {

namespace {

// Writes RE2's hexadecimal escape: a space, U+0020, becomes \x{20}.
void append_code(std::string& out, UChar32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

std::string ranges_of(const char* property_pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(property_pattern), status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "unicode property set %s: %s\n", property_pattern, u_errorName(status));
    std::abort();
  }
  std::string out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    const UChar32 lo = set.getRangeStart(i);
    const UChar32 hi = set.getRangeEnd(i);
    append_code(out, lo);
    // A range of one code point is written once, without a dash.
    if (hi != lo) {
      out += '-';
      append_code(out, hi);
    }
  }
  return out;
}

}  // namespace

const std::string& white_space_ranges() {
  // Built on the first call and kept; it has no brackets, so callers can join it with other ranges
  // in one class.
  static const std::string ranges = ranges_of("[:White_Space:]");
  return ranges;
}

const std::string& white_space_class() {
  static const std::string cls = "[" + white_space_ranges() + "]";
  return cls;
}

const std::string& word_ranges() {
  static const std::string ranges =
      ranges_of("[[:Alphabetic:][:M:][:Nd:][:Pc:][:Join_Control:]]");
  return ranges;
}

const RE2* compile_or_die(const std::string& pattern, const char* message) {
  RE2::Options options;
  options.set_log_errors(false);
  // The Unicode word class is large; give the automata room so matching
  // stays on the fast path for long texts.
  options.set_max_mem(64 << 20);
  // Not freed here; the caller gets the pointer, and it is never null.
  auto* re = new RE2(pattern, options);
  if (!re->ok()) {
    std::fprintf(stderr, "%s: %s\n", message, re->error().c_str());
    std::abort();
  }
  return re;
}

}  // namespace lumra::chat
