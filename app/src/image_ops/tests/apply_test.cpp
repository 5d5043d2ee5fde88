/*
 * Runs the whole edit path from base64 text through decoding, a list of operations and PNG
 * encoding to a data URL. The fixtures supply base64 PNGs, JSON lists become operations through
 * read_image_ops, and decode_data_url turns a result back into pixels, so the tests compare
 * pictures and not encoded bytes. Refusals are checked by the start or a part of their text.
 */
#include "image_ops/apply.h"

#include <gtest/gtest.h>

#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;
using nlohmann::json;

// Uses EXPECT because gtest's ASSERT macros can only return from a void function, and this one
// returns a picture.
RgbaImage decode_data_url(const std::string& url) {
  const std::string head = "data:image/png;base64,";
  EXPECT_TRUE(url.starts_with(head));
  auto bytes = base64_decode(url.substr(head.size()));
  EXPECT_TRUE(bytes);
  auto decoded = decode_image(*bytes);
  EXPECT_TRUE(decoded);
  // Asks the decoder which loader it used, so the bytes must really be a PNG and not just carry
  // that label in the prefix.
  EXPECT_EQ(decoded->loader.find("Png") != std::string::npos || decoded->loader.find("png") != std::string::npos, true);
  return decoded->image;
}

// The lists must be readable as operations, but their numbers may still be impossible: a resize to
// width 0 passes here and is refused when it is applied.
std::vector<ImageOp> ops(const json& list) { return read_image_ops(list).value(); }

TEST(ApplyImageEdits, EmptyListReencodesAsPng) {
  const RgbaImage src = pattern(6, 4);
  // JPEG loses detail, so this input is checked by size alone. The PNG input below must come back
  // with identical pixels.
  auto jpeg = encode_jpeg_rgb(src, 90);
  auto url = apply_image_edits(base64_encode(*jpeg), {});
  ASSERT_TRUE(url) << url.error();
  const RgbaImage out = decode_data_url(*url);
  EXPECT_EQ(out.width, 6u);
  EXPECT_EQ(out.height, 4u);
  EXPECT_EQ(decode_data_url(apply_image_edits(base64_png(src), {}).value()).pixels, src.pixels);
}

TEST(ApplyImageEdits, OperationsApplyInOrder) {
  const std::string input = base64_png(pattern(40, 30));
  auto crop_then_resize = apply_image_edits(input, ops(json::parse(R"([["crop",0,0,20,10],["resize",10,10]])")));
  auto resize_then_crop = apply_image_edits(input, ops(json::parse(R"([["resize",10,10],["crop",0,0,20,10]])")));
  ASSERT_TRUE(crop_then_resize) << crop_then_resize.error();
  // The second order crops 20x10 out of a 10x10 picture: refused.
  ASSERT_FALSE(resize_then_crop);
  // Both orders succeed here but end at 5x5 and 10x10, so the pixel vectors already differ in
  // length.
  auto resize_then_small_crop = apply_image_edits(input, ops(json::parse(R"([["resize",10,10],["crop",0,0,5,5]])")));
  auto small_crop_then_resize = apply_image_edits(input, ops(json::parse(R"([["crop",0,0,5,5],["resize",10,10]])")));
  EXPECT_NE(decode_data_url(*resize_then_small_crop).pixels, decode_data_url(*small_crop_then_resize).pixels);

  // Warmth moves red and blue apart, and grayscale then makes them equal again. In the reverse
  // order they would end up different.
  auto warm_then_grey = apply_image_edits(input, ops(json::parse(R"([{"type":"warmth","value":80},{"type":"grayscale"}])")));
  const RgbaImage grey = decode_data_url(*warm_then_grey);
  EXPECT_EQ(grey.at(3, 3)[0], grey.at(3, 3)[2]);
}

TEST(ApplyImageEdits, ErrorTexts) {
  const auto none = std::vector<ImageOp>{};
  EXPECT_TRUE(apply_image_edits("@@@@", none).error().starts_with("Invalid base64: "));
  // This text is valid base64, so the failure comes from the image decoder. The 42 characters
  // compared are the fixed part in front of the decoder's own detail.
  EXPECT_EQ(apply_image_edits("bm90IGFuIGltYWdl", none).error().substr(0, 42),
            "Image edit failed: Failed to decode image:");

  const std::string input = base64_png(pattern(8, 8));
  // Each list breaks another rule: a zero side, a side above 32768, 400 million pixels although
  // both sides are allowed, and a crop whose x + width would wrap to 1 in 32 bits.
  for (const char* list : {R"([["resize",0,10]])", R"([["resize",100000,100000]])", R"([["resize",20000,20000]])",
                           R"([["crop",4294967295,0,2,1]])"}) {
    auto result = apply_image_edits(input, ops(json::parse(list)));
    ASSERT_FALSE(result) << list;
    EXPECT_TRUE(result.error().starts_with("Image edit failed: ")) << result.error();
  }

  auto bomb = apply_image_edits(base64_encode(png_claiming(60000, 60000)), none);
  ASSERT_FALSE(bomb);
  EXPECT_NE(bomb.error().find("exceeds the limit"), std::string::npos) << bomb.error();
}

TEST(ApplyImageEdits, EveryOperationRunsOnAnOddSizedPicture) {
  const std::string input = base64_png(pattern(13, 7));
  // The rotation changes the canvas size, but the resize to 9x9 fixes it again, so the closing 3x2
  // crop at (1, 1) fits.
  const json all = json::parse(R"([
    {"type":"brightness","value":40},{"type":"brightness","value":-40},{"type":"contrast","value":-20},
    {"type":"saturation","value":30},{"type":"saturation","value":-30},{"type":"warmth","value":20},
    {"type":"sharpness","value":3},{"type":"blur","radius":2},{"type":"filter","preset":"vivid"},
    {"type":"rotate","degrees":33},{"type":"flip_h"},{"type":"flip_v"},{"type":"vignette"},
    {"type":"grayscale"},{"type":"resize","width":9,"height":9},{"type":"crop","x":1,"y":1,"width":3,"height":2}])");
  auto url = apply_image_edits(input, ops(all));
  ASSERT_TRUE(url) << url.error();
  const RgbaImage out = decode_data_url(*url);
  EXPECT_EQ(out.width, 3u);
  EXPECT_EQ(out.height, 2u);
}

}  // namespace
}  // namespace lumra::image_ops
