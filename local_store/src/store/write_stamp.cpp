/*
 * Decides whether a record may be saved and which time stamp it gets. stamp_checked_write compares
 * the stored stamp with the one the caller last saw, then next_write_stamp parses the stored one
 * and returns a later stamp even if the clock stands still or has gone back. That matters because
 * the stamp doubles as the record's version.
 */
#include "store/write_stamp.h"

#include <cctype>

#include "store/ids.h"

namespace lumra::store {

namespace {

// Reads exactly `width` digits at `pos` and moves past them.
bool digits(std::string_view text, std::size_t& pos, std::size_t width, int& out) {
  // `pos` moves only on success, but `out` may hold a partial number after a failure.
  if (pos + width > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < width; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += width;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_time_text(std::string_view text) {
  using namespace std::chrono;
  std::size_t pos = 0;
  int y, mo, d, h, mi, s;
  if (!digits(text, pos, 4, y) || !expect(text, pos, '-') || !digits(text, pos, 2, mo) || !expect(text, pos, '-') ||
      !digits(text, pos, 2, d))
    return std::nullopt;
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!digits(text, pos, 2, h) || !expect(text, pos, ':') || !digits(text, pos, 2, mi) || !expect(text, pos, ':') ||
      !digits(text, pos, 2, s))
    return std::nullopt;
  // ok() rejects days the month lacks, such as 30 February. Second 60 is let through for leap
  // seconds and lands on the first second of the next minute.
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // The clock counts nanoseconds in 64 bits: it holds the years 1678 to 2261.
  if (!date.ok() || y < 1678 || y > 2261 || h > 23 || mi > 59 || s > 60) return std::nullopt;

  std::int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    // The first digit is worth 100,000,000 ns and each later one a tenth of that, so ".12" gives
    // 100,000,000 + 20,000,000. After nine digits the scale is 0.
    std::int64_t scale = 100000000;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // Digits past the ninth are below the clock's unit and dropped.
      if (scale > 0) nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  // Text that ends without an offset is taken as UTC.
  minutes offset{0};
  if (pos < text.size()) {
    char sign = text[pos++];
    if (sign == 'Z' || sign == 'z') {
      if (pos != text.size()) return std::nullopt;
    } else if (sign == '+' || sign == '-') {
      int oh, om;
      if (!digits(text, pos, 2, oh) || !expect(text, pos, ':') || !digits(text, pos, 2, om) || pos != text.size() ||
          oh > 23 || om > 59)
        return std::nullopt;
      offset = hours{oh} + minutes{om};
      if (sign == '-') offset = -offset;
    } else {
      return std::nullopt;
    }
  }
  auto local = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{nanos};
  // The offset is subtracted to reach UTC: 10:00+02:00 is 08:00.
  return time_point_cast<system_clock::duration>(local - offset);
}

// If the stored stamp ends in .120 and the clock reads the same or earlier, the result ends in
// .120000001. Stored text that does not parse sets no lower bound, and the clock is used as it is.
std::string next_write_stamp(std::string_view stored, std::chrono::system_clock::time_point now) {
  auto before = parse_time_text(stored);
  if (before && now <= *before) {
    now = *before + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds{1});
  }
  return rfc3339(now);
}

std::string changed_elsewhere(std::string_view kind) {
  return "Changed elsewhere: the stored " + std::string(kind) + " is newer than the copy being saved.";
}

// The stamps are compared as text, so the same instant written differently counts as a change;
// callers must hand back the string exactly as read. No expected value skips the check. The answer
// holds only while no one else writes the record between reading `stored` and saving.
Result<std::string> stamp_checked_write(std::string_view stored, const std::optional<std::string>& expected,
                                        std::string_view kind) {
  if (expected && *expected != stored) return fail(changed_elsewhere(kind));
  return next_write_stamp(stored, std::chrono::system_clock::now());
}

}  // namespace lumra::store
