#pragma once
// `generate_image`: an SVG picture written by the local model for a
// description, in a style and aspect ratio, cut out of its reply and
// answered as a data URL.
#include <cstdint>
#include <string>
#include <string_view>

#include "mlx/chat_client.h"
#include "common/result.h"

namespace lumra::generation {

struct CanvasSize {
  std::uint32_t width;
  std::uint32_t height;
};

// "4:3" 800x600, "3:2" 750x500, "16:9" 800x450, "9:16" 450x800, else 600x600.
CanvasSize canvas_for(std::string_view aspect_ratio);

mlx::ChatMessages svg_messages(const std::string& prompt, const std::string& style, CanvasSize size);

// From the first "<svg" to the last "</svg>" of the reply (fences
// removed); "Model did not generate valid SVG. Try a different prompt."
// when there is no such element.
Result<std::string> svg_from_reply(std::string_view reply);

// "data:image/svg+xml;base64,..."
std::string svg_data_url(std::string_view svg);

}  // namespace lumra::generation
