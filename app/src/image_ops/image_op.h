#pragma once
// `ImageOp`: one image-edit step as the interface and the tools send it, a
// JSON object tagged by "type" (or an array: the type, then the fields in
// declaration order).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::image_ops {

namespace op {
struct Brightness { std::int32_t value; };
struct Contrast { float value; };
struct Saturation { float value; };
struct Warmth { std::int32_t value; };
struct Sharpness { std::int32_t value; };
struct Blur { std::int32_t radius; };
struct Filter { std::string preset; };
struct Crop { std::uint32_t x, y, width, height; };
struct Resize { std::uint32_t width, height; };
struct Rotate { std::int32_t degrees; };
struct FlipH {};
struct FlipV {};
struct Grayscale {};
struct Vignette {};
}  // namespace op

using ImageOp = std::variant<op::Brightness, op::Contrast, op::Saturation, op::Warmth, op::Sharpness, op::Blur,
                             op::Filter, op::Crop, op::Resize, op::Rotate, op::FlipH, op::FlipV, op::Grayscale,
                             op::Vignette>;

// Reads one step. Errors are worded like the JSON reader's own messages,
// e.g. "missing field `value`", "unknown variant `x`, expected one of ...",
// "invalid type: floating point `10.5`, expected i32".
Result<ImageOp> read_image_op(const nlohmann::json& value);

// Reads a list of steps; anything but a JSON array is refused.
Result<std::vector<ImageOp>> read_image_ops(const nlohmann::json& value);

}  // namespace lumra::image_ops
