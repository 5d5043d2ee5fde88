/*
 * Turns the JSON of a diagnostics record into a DiagEntry or the text of the first error met.
 * read_diag_entry walks the members once, checks known ones as they come and passes `ts` to
 * signed_whole_number; required members are looked for after the walk.
 */
#include "commands/app_shell/diag_entry.h"

#include <limits>

#include "dispatch/args.h"

namespace lumra::app_shell {
namespace {

Result<int64_t> signed_whole_number(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const uint64_t n = value.get<uint64_t>();
    // Compared before the cast, which would turn 9223372036854775808 into a negative number.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return fail("invalid value: integer `" + value.dump() + "`, expected i64");
    return static_cast<int64_t>(n);
  }
  // Negative numbers get here; 2.0 is a floating point value and falls through to the type error.
  if (value.is_number_integer()) return value.get<int64_t>();
  return fail(dispatch::invalid_type(value, "i64"));
}

}  // namespace

Result<DiagEntry> read_diag_entry(const nlohmann::json& value) {
  if (!value.is_object()) return fail(dispatch::invalid_type(value, "struct DiagEntry"));
  DiagEntry entry;
  bool has_type = false, has_message = false;
  // Members in the order the reader meets them; missing ones are reported
  // after, in declaration order.
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& member = it.value();
    if (key == "type" || key == "message" || key == "stack") {
      // Null is refused here too, even for the optional `stack`.
      if (!member.is_string()) return fail(dispatch::invalid_type(member, "a string"));
      std::string text = member.get<std::string>();
      if (key == "type") {
        entry.type = std::move(text);
        has_type = true;
      } else if (key == "message") {
        entry.message = std::move(text);
        has_message = true;
      } else {
        entry.stack = std::move(text);
      }
    } else if (key == "meta") {
      entry.meta = member;
    } else if (key == "ts" && !member.is_null()) {
      auto ts = signed_whole_number(member);
      if (!ts) return fail(ts.error());
      entry.ts = *ts;
    }
  }
  // The flags record presence, so an empty string still counts as given.
  if (!has_type) return fail("missing field `type`");
  if (!has_message) return fail("missing field `message`");
  return entry;
}

}  // namespace lumra::app_shell
