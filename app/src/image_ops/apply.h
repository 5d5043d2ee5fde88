#pragma once
// The image-edit pipeline: decode, apply the steps in order, encode as PNG.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "image_ops/image_op.h"
#include "image_ops/rgba_image.h"
#include "common/result.h"

namespace lumra::image_ops {

// Applies one step to the working picture.
Status apply_operation(RgbaImage& image, const ImageOp& op);

// Decodes the image ("Failed to decode image: {}" on failure), applies the
// steps in order and answers the result as an 8-bit RGBA PNG file.
Result<std::vector<std::uint8_t>> apply_operations(std::span<const std::uint8_t> image,
                                                   const std::vector<ImageOp>& ops);

// As apply_operations, answered as "data:image/png;base64,...".
Result<std::string> apply_operations_base64(std::span<const std::uint8_t> image, const std::vector<ImageOp>& ops);

// The body of the `apply_image_edits` command once its arguments are read:
// "Invalid base64: {}" for bad Base64, "Image edit failed: {}" around any
// error of the edit; otherwise the PNG data URL.
Result<std::string> apply_image_edits(std::string_view image_base64, const std::vector<ImageOp>& ops);

}  // namespace lumra::image_ops
