#pragma once
// The updated_at a write puts on a row, and the check that refuses a
// writer whose copy is older than what is stored. A writer names the
// updated_at it last read or wrote; the answer's updated_at is the one it
// sends next time, so every write must leave a value that differs from the
// one before it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::store {

// Reads a time text the store or the database default wrote: RFC 3339 with
// any fraction and "Z" or an offset, or "YYYY-MM-DD HH:MM:SS" (no zone
// means UTC). Nothing for any other text, and for a time outside the years
// the clock holds (1678 to 2261).
std::optional<std::chrono::system_clock::time_point> parse_time_text(std::string_view text);

// The stamp for a write over a row stamped `stored`: `now`, or one
// nanosecond past `stored` when the clock has not moved beyond it (two
// writes in one tick, a clock set back), so the value always moves
// forward. An unreadable `stored` is passed over and `now` is used.
std::string next_write_stamp(std::string_view stored, std::chrono::system_clock::time_point now);

// "Changed elsewhere: the stored <kind> is newer than the copy being saved."
std::string changed_elsewhere(std::string_view kind);

// For a write over a row stamped `stored`: refuses with changed_elsewhere
// when `expected` is given and differs from `stored`, else answers the
// stamp to write (next_write_stamp at the current time). Run it under the
// store lock, in the same operation as the write.
Result<std::string> stamp_checked_write(std::string_view stored, const std::optional<std::string>& expected,
                                        std::string_view kind);

}  // namespace lumra::store
