#pragma once
// The working picture of every image operation: 8-bit RGBA, row-major,
// straight (not premultiplied) alpha.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumra::image_ops {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  RgbaImage() = default;
  RgbaImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4, 0) {}

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return &pixels[(std::size_t{y} * width + x) * 4]; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return &pixels[(std::size_t{y} * width + x) * 4];
  }
};

// Upper bounds for any picture decoded or produced here, so that neither a
// small file declaring huge dimensions (an image bomb) nor an operation
// asking for an enormous result can exhaust memory.
inline constexpr std::uint64_t kMaxPixels = 100'000'000;
inline constexpr std::uint32_t kMaxSide = 32768;

inline bool within_limits(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

}  // namespace lumra::image_ops
