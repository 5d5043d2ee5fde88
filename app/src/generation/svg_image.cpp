/*
 * Picks a canvas size, writes it with the style and description into the chat messages, cuts the
 * SVG element out of the reply and encodes it as a data URL. The functions share no state, so the
 * caller passes each result on.
 */
#include "generation/svg_image.h"

#include <vector>

#include "common/text.h"
#include "image_ops/base64.h"

namespace lumra::generation {
namespace {

// Removes the fence as often as it repeats. The fence must not be empty: every text starts with an
// empty one, so the loop would never end.
void strip_leading(std::string_view& text, std::string_view fence) {
  while (text.starts_with(fence)) text.remove_prefix(fence.size());
}

}  // namespace

// Matches the exact text, so " 4:3 " with blanks falls through to the square.
CanvasSize canvas_for(std::string_view aspect_ratio) {
  if (aspect_ratio == "4:3") return {800, 600};
  if (aspect_ratio == "3:2") return {750, 500};
  if (aspect_ratio == "16:9") return {800, 450};
  if (aspect_ratio == "9:16") return {450, 800};
  return {600, 600};
}

mlx::ChatMessages svg_messages(const std::string& prompt, const std::string& style, CanvasSize size) {
  const std::string user = "Generate a complete SVG image for the following description. The SVG must be exactly " +
                           std::to_string(size.width) + "x" + std::to_string(size.height) +
                           " pixels.\n\nStyle: " + style + "\nDescription: " + prompt +
                           "\n\nReturn ONLY the raw SVG code starting with <svg and ending with </svg>. No markdown "
                           "fences, no explanation, no text before or after. The SVG should be detailed, visually "
                           "appealing, and match the requested style. Use gradients, shapes, and paths to create a "
                           "rich visual.";
  return {{{"role", "system"},
           {"content",
            "You are an SVG image generation engine. You output ONLY valid SVG code. No text, no explanation, no "
            "markdown."}},
          {{"role", "user"}, {"content", user}}};
}

Result<std::string> svg_from_reply(std::string_view reply) {
  std::string_view text = text::trim(reply);
  // Tagged fences go first; the bare one would take only the backticks and leave the tag word
  // behind.
  strip_leading(text, "```svg");
  strip_leading(text, "```xml");
  strip_leading(text, "```");
  while (text.ends_with("```")) text.remove_suffix(3);
  text = text::trim(text);
  const std::size_t start = text.find("<svg");
  // The closing tag is 6 characters long. In "</svg><svg" close is 0 and start is 6, so 0 + 6 <= 6
  // refuses it. The npos tests come first because npos + 6 would wrap round to 5.
  const std::size_t close = text.rfind("</svg>");
  // An element needs its opening before its end; an empty cut is no picture.
  if (start == std::string_view::npos || close == std::string_view::npos || close + 6 <= start)
    return fail("Model did not generate valid SVG. Try a different prompt.");
  return std::string(text.substr(start, close + 6 - start));
}

std::string svg_data_url(std::string_view svg) {
  return "data:image/svg+xml;base64," + image_ops::base64_encode(std::vector<std::uint8_t>(svg.begin(), svg.end()));
}

}  // namespace lumra::generation
