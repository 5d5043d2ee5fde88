/*
 * Turns JSON into typed edit steps and words the errors for input that does not fit.
 * read_image_ops walks a list and hands its elements to read_image_op, which finds the type tag,
 * looks up its position in kTypes and uses that number to pick the case that builds the op. Fields
 * hides whether the values come from an object by name or from an array by position. Failures
 * travel upwards as Result values, and the first one ends the reading.
 */
#include "image_ops/image_op.h"

#include <array>
#include <limits>
#include <string_view>

namespace lumra::image_ops {
namespace {

using nlohmann::json;

// The position in this table is the variant number used by kVariantNames and by the case labels in
// read_image_op. A new type has to go to the same place in all three.
constexpr std::array<std::string_view, 14> kTypes = {
    "brightness", "contrast", "saturation", "warmth", "sharpness", "blur", "filter",
    "crop", "resize", "rotate", "flip_h", "flip_v", "grayscale", "vignette"};

// Used in the message about an array that is too short.
constexpr std::array<std::string_view, 14> kVariantNames = {
    "Brightness", "Contrast", "Saturation", "Warmth", "Sharpness", "Blur", "Filter",
    "Crop", "Resize", "Rotate", "FlipH", "FlipV", "Grayscale", "Vignette"};

// How the JSON reader names a value it did not expect.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    // The library keeps non-negative parsed integers as unsigned and negative ones as signed, so
    // both kinds are named alike.
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump() brings its own double quotes and escapes, so none are added here.
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

std::unexpected<std::string> invalid_type(const json& v, std::string_view expected) {
  return fail("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

// Reads the fields of one variant from an object by name or from the
// elements of an array after the tag.
class Fields {
 public:
  Fields(const json& source, std::size_t variant) : source_(source), variant_(variant) {}

  // The pointer leads into the source JSON and is valid as long as that is. An object ignores
  // position and field_count, an array ignores the name, and surplus keys or elements are not
  // reported.
  Result<const json*> get(const char* name, std::size_t position, std::size_t field_count) {
    if (source_.is_object()) {
      auto it = source_.find(name);
      if (it == source_.end()) return fail(std::string("missing field `") + name + "`");
      return &*it;
    }
    const std::size_t index = position + 1;  // element 0 is the tag
    if (index >= source_.size()) {
      // The tag is not counted. For ["crop", 1, 2] the read of width wants index 3 of 3 elements
      // and reports invalid length 2, expected ImageOp::Crop with 4 elements.
      return fail("invalid length " + std::to_string(source_.size() - 1) + ", expected struct variant ImageOp::" +
                  std::string(kVariantNames[variant_]) + " with " + std::to_string(field_count) + " elements");
    }
    return &source_[index];
  }

  // Checks the kind first and the range second, so the two mistakes get different messages: 10.0
  // is an invalid type even though it is whole, while -1 for a u32 is an invalid value.
  template <class Int>
  Result<Int> integer(const char* name, std::size_t position, std::size_t count, std::string_view type_name) {
    auto field = get(name, position, count);
    if (!field) return std::unexpected(field.error());
    const json& v = **field;
    if (!v.is_number_integer()) return invalid_type(v, type_name);
    // The two storage kinds are compared separately, because an unsigned value above the signed
    // 64-bit range would turn negative if read as signed and could then seem to fit.
    const bool fits = v.is_number_unsigned()
                          ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())
                          : v.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
                                v.get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
    if (!fits) return fail("invalid value: integer `" + v.dump() + "`, expected " + std::string(type_name));
    // The range check has passed, so for the 32-bit types used here neither cast changes the
    // value.
    return static_cast<Int>(v.is_number_unsigned() ? static_cast<std::int64_t>(v.get<std::uint64_t>())
                                                   : v.get<std::int64_t>());
  }

  Result<std::int32_t> i32(const char* name, std::size_t position, std::size_t count) {
    return integer<std::int32_t>(name, position, count, "i32");
  }
  Result<std::uint32_t> u32(const char* name, std::size_t position, std::size_t count) {
    return integer<std::uint32_t>(name, position, count, "u32");
  }
  Result<float> f32(const char* name, std::size_t position, std::size_t count) {
    auto field = get(name, position, count);
    if (!field) return std::unexpected(field.error());
    // Integers are accepted too, so 10 is read as 10.0, unlike integer(), which refuses floating
    // point input.
    if (!(*field)->is_number()) return invalid_type(**field, "f32");
    return (*field)->get<float>();
  }
  Result<std::string> text(const char* name, std::size_t position, std::size_t count) {
    auto field = get(name, position, count);
    if (!field) return std::unexpected(field.error());
    if (!(*field)->is_string()) return invalid_type(**field, "a string");
    return (*field)->get<std::string>();
  }

 private:
  // Held by reference, so the JSON value has to outlive this reader.
  const json& source_;
  std::size_t variant_;
};

// Turns a Result of a field into the op, passing errors through.
template <class Op, class... Rs>
Result<ImageOp> build(Rs&&... fields) {
  // Empty text stands for no failure, so a failed field must carry a message. The checks run from
  // left to right and keep the first message.
  std::string error;
  auto check = [&](const auto& r) {
    if (!r && error.empty()) error = r.error();
  };
  (check(fields), ...);
  if (!error.empty()) return fail(error);
  // Dereferencing is allowed here because a failed field has already led to a return.
  return ImageOp(Op{*fields...});
}

}  // namespace

// Both {"type": "blur", "radius": 4} and ["blur", 4] give op::Blur with radius 4.
Result<ImageOp> read_image_op(const json& value) {
  const json* tag = nullptr;
  if (value.is_object()) {
    auto it = value.find("type");
    if (it == value.end()) return fail("missing field `type`");
    tag = &*it;
  } else if (value.is_array()) {
    // Must come before the access to element 0, which an empty array does not have.
    if (value.empty()) return fail("invalid length 0, expected internally tagged enum ImageOp");
    tag = &value[0];
  } else {
    return invalid_type(value, "internally tagged enum ImageOp");
  }
  if (!tag->is_string()) return invalid_type(*tag, "variant identifier");
  const std::string type = tag->get<std::string>();
  // One past the last index means not found; after the check below, variant is a valid index for
  // kVariantNames.
  std::size_t variant = kTypes.size();
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i] == type) variant = i;
  }
  if (variant == kTypes.size()) {
    std::string expected;
    for (std::string_view t : kTypes) expected += (expected.empty() ? "`" : ", `") + std::string(t) + "`";
    return fail("unknown variant `" + type + "`, expected one of " + expected);
  }

  Fields f(value, variant);
  // Fields are read in declaration order, so the first bad one is reported.
  switch (variant) {
    // Case numbers are positions in kTypes, and the last two arguments are the field's position
    // after the tag and the variant's number of fields.
    case 0: return build<op::Brightness>(f.i32("value", 0, 1));
    case 1: return build<op::Contrast>(f.f32("value", 0, 1));
    case 2: return build<op::Saturation>(f.f32("value", 0, 1));
    case 3: return build<op::Warmth>(f.i32("value", 0, 1));
    case 4: return build<op::Sharpness>(f.i32("value", 0, 1));
    case 5: return build<op::Blur>(f.i32("radius", 0, 1));
    case 6: return build<op::Filter>(f.text("preset", 0, 1));
    // Read one by one with a return after each, since the order in which a call evaluates its
    // arguments is not fixed. The values must stay in the member order of op::Crop, which is
    // filled by position.
    case 7: {
      auto x = f.u32("x", 0, 4);
      if (!x) return std::unexpected(x.error());
      auto y = f.u32("y", 1, 4);
      if (!y) return std::unexpected(y.error());
      auto width = f.u32("width", 2, 4);
      if (!width) return std::unexpected(width.error());
      auto height = f.u32("height", 3, 4);
      if (!height) return std::unexpected(height.error());
      return ImageOp(op::Crop{*x, *y, *width, *height});
    }
    case 8: {
      auto width = f.u32("width", 0, 2);
      if (!width) return std::unexpected(width.error());
      auto height = f.u32("height", 1, 2);
      if (!height) return std::unexpected(height.error());
      return ImageOp(op::Resize{*width, *height});
    }
    case 9: return build<op::Rotate>(f.i32("degrees", 0, 1));
    // Variants without fields do not look at the rest of the value.
    case 10: return ImageOp(op::FlipH{});
    case 11: return ImageOp(op::FlipV{});
    case 12: return ImageOp(op::Grayscale{});
    // Stands for number 13, vignette; unknown types have returned before the switch.
    default: return ImageOp(op::Vignette{});
  }
}

Result<std::vector<ImageOp>> read_image_ops(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<ImageOp> ops;
  ops.reserve(value.size());
  for (const json& element : value) {
    auto op = read_image_op(element);
    // One bad step discards the steps read so far, so a caller gets the whole list or an error.
    // The message does not tell which element failed.
    if (!op) return std::unexpected(op.error());
    ops.push_back(std::move(*op));
  }
  return ops;
}

}  // namespace lumra::image_ops
