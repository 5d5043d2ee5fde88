/*
 * Finds and checks the arguments of one command in its payload and words the error for each way
 * they can be wrong. The lookups build on each other: lookup finds the key, required insists on
 * it, and typed adds the rules for optional keys and the kind of value. They pass pointers into
 * the payload, where an error, a null pointer (nothing there) and a pointer to a JSON null are
 * three different answers. The public readers copy the value out at the end, while check runs the
 * same tests and keeps only the error.
 */
#include "dispatch/args.h"

#include <cmath>
#include <limits>

#include "common/text.h"

namespace lumra::dispatch {
namespace {


// Whole values below 1e16 are written out in digits with ".0", so 3.0 cannot be mistaken for the
// integer 3. The bound also keeps the cast within int64_t. NaN and infinity fail the first test
// and come out of the JSON writer as null.
std::string float_text(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e16) {
    return nlohmann::json(static_cast<int64_t>(value)).dump() + ".0";
  }
  return nlohmann::json(value).dump();
}

// How the JSON reader names a value it did not expect.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      // dump adds the quotes and escapes. The replace handler is needed because the default one
      // throws on invalid UTF-8, and an error text must be possible for such a string too.
      return "string " + nlohmann::json(short_prefix(value.get_ref<const std::string&>()))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "bytes";
  }
}

template <class T>
Result<T> whole_number(const nlohmann::json& value, std::string_view type_name) {
  // Unsigned values come first because is_number_integer is true for them as well, and reading one
  // above 2^63 - 1 as int64_t would give a wrong number.
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    // For uint32_t, 4294967295 passes and 4294967296 fails with the number quoted in the text.
    if (n > std::numeric_limits<T>::max())
      return fail("invalid value: integer `" + value.dump() + "`, expected " + std::string(type_name));
    return static_cast<T>(n);
  }
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    if (n < 0) return fail("invalid value: integer `" + value.dump() + "`, expected " + std::string(type_name));
    return static_cast<T>(n);
  }
  // Floats end here, even whole ones: 3.0 is refused as a wrong type and not converted.
  return fail(invalid_type(value, type_name));
}

}  // namespace

std::string short_prefix(std::string_view text) {
  constexpr std::size_t kQuotedBytes = 100;
  if (text.size() <= kQuotedBytes) return std::string(text);
  // A cut at byte 100 could split a character, so it moves back to a boundary: with a three-byte
  // character at offset 99, 99 bytes are kept.
  return std::string(text.substr(0, text::char_boundary_at_or_before(text, kQuotedBytes))) + "\u2026";
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string Args::error(std::string_view key, std::string_view detail) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(detail);
}

Result<const nlohmann::json*> Args::lookup(std::string_view key) const {
  // Tested first because std::get below throws when the payload holds bytes.
  if (payload_.is_bytes()) {
    return fail(error(key, "command " + command_ + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload"));
  }
  const auto& object = std::get<nlohmann::json>(payload_.body);
  // JSON that is no object has no keys, so an optional argument reads as absent and a required one
  // is reported as missing.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  // Points into the payload, so it is valid only while the payload lives unchanged.
  return &*it;
}

Result<const nlohmann::json*> Args::required(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return found;
  // !found is an error, !*found an absent key. A key that is present with null passes here, and
  // typed decides about it.
  if (!*found) return fail(error(key, "command " + command_ + " missing required key " + std::string(key)));
  return found;
}

// The value of a key of the given type, checked where it lies: nothing is
// copied until a body asks for the value itself. Optional kinds read an
// absent key and null as nothing.
Result<const nlohmann::json*> Args::typed(std::string_view key, bool needed, bool (*is_kind)(const nlohmann::json&),
                                          std::string_view expected) const {
  auto v = needed ? required(key) : lookup(key);
  if (!v) return v;
  // Null counts as absent only for optional keys. For a required key it stays a value: text
  // refuses it as a wrong type, while json returns it.
  if (!needed && (!*v || (*v)->is_null())) return nullptr;
  // The pointer cannot be null here: required has refused an absent key, and the line above has
  // returned for an optional one.
  if (is_kind && !is_kind(**v)) return fail(error(key, invalid_type(**v, expected)));
  return v;
}

namespace {

// Wrapped as free functions because typed takes a plain function pointer, not a pointer to a
// member.
bool is_string(const nlohmann::json& v) { return v.is_string(); }
bool is_boolean(const nlohmann::json& v) { return v.is_boolean(); }
bool is_array(const nlohmann::json& v) { return v.is_array(); }

}  // namespace

Result<std::string> Args::text(std::string_view key) const {
  auto v = typed(key, true, is_string, "a string");
  // Passed on unchanged, since typed has already put the key and the command into the text.
  if (!v) return fail(v.error());
  return (*v)->get<std::string>();
}

// The outer Result tells whether the read succeeded, the inner optional whether there was a value.
Result<std::optional<std::string>> Args::opt_text(std::string_view key) const {
  auto v = typed(key, false, is_string, "a string");
  if (!v) return fail(v.error());
  if (!*v) return std::optional<std::string>();
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<bool> Args::boolean(std::string_view key) const {
  auto v = typed(key, true, is_boolean, "a boolean");
  if (!v) return fail(v.error());
  return (*v)->get<bool>();
}

Result<std::optional<bool>> Args::opt_bool(std::string_view key) const {
  auto v = typed(key, false, is_boolean, "a boolean");
  if (!v) return fail(v.error());
  if (!*v) return std::optional<bool>();
  return std::optional<bool>((*v)->get<bool>());
}

Result<std::optional<uint32_t>> Args::opt_u32(std::string_view key) const {
  // No kind test here: whole_number looks at the type itself, because it has to tell a wrong type
  // from a number out of range.
  auto v = typed(key, false, nullptr, "");
  if (!v) return fail(v.error());
  if (!*v) return std::optional<uint32_t>();
  auto n = whole_number<uint32_t>(**v, "u32");
  // whole_number knows neither key nor command, so its detail is wrapped here, unlike the errors
  // that come from typed.
  if (!n) return fail(error(key, n.error()));
  return std::optional<uint32_t>(*n);
}

Result<std::optional<uint64_t>> Args::opt_u64(std::string_view key) const {
  auto v = typed(key, false, nullptr, "");
  if (!v) return fail(v.error());
  if (!*v) return std::optional<uint64_t>();
  auto n = whole_number<uint64_t>(**v, "u64");
  if (!n) return fail(error(key, n.error()));
  return std::optional<uint64_t>(*n);
}

Result<nlohmann::json> Args::json(std::string_view key) const {
  auto v = typed(key, true, nullptr, "");
  if (!v) return fail(v.error());
  return **v;
}

Result<std::optional<nlohmann::json>> Args::opt_json(std::string_view key) const {
  auto v = typed(key, false, nullptr, "");
  if (!v) return fail(v.error());
  if (!*v) return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(**v);
}

Result<const nlohmann::json*> Args::texts_at(std::string_view key) const {
  auto v = typed(key, false, is_array, "a sequence");
  // Both an error and an absent value leave here, since the loop dereferences the pointer.
  if (!v || !*v) return v;
  // The first item that is no string decides the error, which names the key but not the position.
  // An empty array passes.
  for (const auto& item : **v)
    if (!item.is_string()) return fail(error(key, invalid_type(item, "a string")));
  return v;
}

Result<std::optional<std::vector<std::string>>> Args::opt_texts(std::string_view key) const {
  auto v = texts_at(key);
  if (!v) return fail(v.error());
  if (!*v) return std::optional<std::vector<std::string>>();
  // An empty array gives an empty vector, which a body can tell from an absent key.
  std::vector<std::string> out;
  for (const auto& item : **v) out.push_back(item.get<std::string>());
  return std::optional<std::vector<std::string>>(std::move(out));
}

Result<std::vector<nlohmann::json>> Args::jsons(std::string_view key) const {
  auto v = typed(key, true, is_array, "a sequence");
  if (!v) return fail(v.error());
  return std::vector<nlohmann::json>((*v)->begin(), (*v)->end());
}

Result<nlohmann::json> Args::record(std::string_view key) const { return json(key); }

Status Args::check(const ArgDecl& decl) const {
  // Results of different types all end as one Status: the value is dropped and the error text
  // kept.
  auto as_status = [](const auto& result) -> Status {
    if (!result) return fail(result.error());
    return {};
  };
  const std::string_view key = decl.key;
  // Each case must test what the reader of the same kind tests, or an argument that passed here
  // could still fail when a body reads it.
  switch (decl.kind) {
    case ArgKind::Text: return as_status(typed(key, true, is_string, "a string"));
    case ArgKind::OptText: return as_status(typed(key, false, is_string, "a string"));
    case ArgKind::Bool: return as_status(typed(key, true, is_boolean, "a boolean"));
    case ArgKind::OptBool: return as_status(typed(key, false, is_boolean, "a boolean"));
    // The integer kinds go through their readers because the range test is made there; the only
    // copy is one number.
    case ArgKind::OptU32: return as_status(opt_u32(key));
    case ArgKind::OptU64: return as_status(opt_u64(key));
    case ArgKind::Json:
    // Without a kind test, only an absent key or a bytes payload can fail here.
    case ArgKind::Record: return as_status(typed(key, true, nullptr, ""));
    case ArgKind::OptJson: return as_status(typed(key, false, nullptr, ""));
    case ArgKind::OptTexts: return as_status(texts_at(key));
    case ArgKind::Jsons: return as_status(typed(key, true, is_array, "a sequence"));
  }
  // Reached only for a value outside the enum. With no default in the switch, compilers can warn
  // when a new kind has no case.
  return {};
}

}  // namespace lumra::dispatch
