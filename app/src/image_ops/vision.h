#pragma once
// Shrinks a chat image before it goes to the local vision model.
#include <string>
#include <string_view>

namespace lumra::image_ops {

// The longest side the vision model is given.
inline constexpr unsigned kVisionMaxSide = 768;

// Takes Base64 image text, optionally behind a data-URL head. An image whose
// longer side exceeds 768 pixels comes back as Base64 of a JPEG (quality
// 75) with that side exactly 768 and transparency turned white; anything
// else, including text that does not decode, comes back unchanged.
std::string downscale_image_for_vision(std::string_view image);

}  // namespace lumra::image_ops
