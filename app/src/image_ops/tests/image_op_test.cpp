/*
 * Checks how JSON becomes image operations, one at a time and as a list. An operation may be an
 * object with a type field and named values, or an array with the type first and the values in a
 * fixed order, and both forms must give the same variant. Refusals are compared word for word, so
 * any change to a message shows up here.
 */
#include "image_ops/image_op.h"

#include <gtest/gtest.h>

namespace lumra::image_ops {
namespace {

using nlohmann::json;

TEST(ReadImageOp, BothFormsOfEveryVariant) {
  const std::vector<std::pair<json, json>> same = {
      {json{{"type", "brightness"}, {"value", 10}}, json::array({"brightness", 10})},
      {json{{"type", "contrast"}, {"value", 1.5}}, json::array({"contrast", 1.5})},
      {json{{"type", "saturation"}, {"value", -3}}, json::array({"saturation", -3})},
      {json{{"type", "warmth"}, {"value", 300}}, json::array({"warmth", 300})},
      {json{{"type", "sharpness"}, {"value", 1}}, json::array({"sharpness", 1})},
      {json{{"type", "blur"}, {"radius", 2}}, json::array({"blur", 2})},
      {json{{"type", "filter"}, {"preset", "noir"}}, json::array({"filter", "noir"})},
      {json{{"type", "crop"}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}, json::array({"crop", 1, 2, 3, 4})},
      {json{{"type", "resize"}, {"width", 5}, {"height", 6}}, json::array({"resize", 5, 6})},
      {json{{"type", "rotate"}, {"degrees", -45}}, json::array({"rotate", -45})},
      {json{{"type", "flip_h"}}, json::array({"flip_h"})},
      {json{{"type", "flip_v"}, {"extra", true}}, json::array({"flip_v"})},
      {json{{"type", "grayscale"}}, json::array({"grayscale"})},
      {json{{"type", "vignette"}}, json::array({"vignette"})},
  };
  // The position in the list above must equal the variant's index in ImageOp, so a new operation
  // has to be inserted at the same place in both. The flip_v entry also shows that an unknown key
  // is ignored.
  for (std::size_t i = 0; i < same.size(); ++i) {
    auto a = read_image_op(same[i].first);
    auto b = read_image_op(same[i].second);
    ASSERT_TRUE(a) << same[i].first.dump() << ": " << a.error();
    ASSERT_TRUE(b) << same[i].second.dump() << ": " << b.error();
    EXPECT_EQ(a->index(), i);
    EXPECT_EQ(b->index(), i);
  }
  auto crop = read_image_op(json::array({"crop", 1, 2, 3, 4}));
  // Four different numbers prove that the array form fills x, y, width and height in that order.
  const auto& c = std::get<op::Crop>(*crop);
  EXPECT_EQ((std::array{c.x, c.y, c.width, c.height}), (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  // A whole number is accepted where a float is expected, though not the other way round.
  EXPECT_FLOAT_EQ(std::get<op::Contrast>(*read_image_op(json{{"type", "contrast"}, {"value", 30}})).value, 30.0f);
}

TEST(ReadImageOp, RefusalsCarryTheReadersMessage) {
  // The numbers sit at the edges of their types. 10.0 is refused for an integer field because JSON
  // keeps it as a float even though it is whole. 3000000000 would fit 32 unsigned bits but exceeds
  // the signed maximum of 2147483647, and 4294967296 is one more than the unsigned maximum. In the
  // short crop array the reported length of 2 leaves out the type name.
  const std::vector<std::pair<json, std::string>> cases = {
      {json{{"type", "brightness"}, {"value", 10.5}}, "invalid type: floating point `10.5`, expected i32"},
      {json{{"type", "brightness"}, {"value", 10.0}}, "invalid type: floating point `10.0`, expected i32"},
      {json{{"type", "crop"}, {"x", -1}, {"y", 0}, {"width", 1}, {"height", 1}},
       "invalid value: integer `-1`, expected u32"},
      {json{{"type", "rotate"}, {"degrees", 3000000000u}}, "invalid value: integer `3000000000`, expected i32"},
      {json{{"type", "resize"}, {"width", 4294967296}, {"height", 1}}, "invalid value: integer `4294967296`, expected u32"},
      {json{{"type", "brightness"}}, "missing field `value`"},
      {json{{"type", "crop"}, {"x", 0}, {"y", 0}, {"width", 1}}, "missing field `height`"},
      {json{{"value", 1}}, "missing field `type`"},
      {json{{"type", "contrast"}, {"value", "high"}}, "invalid type: string \"high\", expected f32"},
      {json{{"type", "filter"}, {"preset", 1}}, "invalid type: integer `1`, expected a string"},
      {json{{"type", "Brightness"}, {"value", 1}},
       "unknown variant `Brightness`, expected one of `brightness`, `contrast`, `saturation`, `warmth`, "
       "`sharpness`, `blur`, `filter`, `crop`, `resize`, `rotate`, `flip_h`, `flip_v`, `grayscale`, `vignette`"},
      {json{{"type", 5}}, "invalid type: integer `5`, expected variant identifier"},
      {json(5), "invalid type: integer `5`, expected internally tagged enum ImageOp"},
      {json("crop"), "invalid type: string \"crop\", expected internally tagged enum ImageOp"},
      {json::array({"crop", 1, 2}), "invalid length 2, expected struct variant ImageOp::Crop with 4 elements"},
      {json::array(), "invalid length 0, expected internally tagged enum ImageOp"},
  };
  // Failure is asserted first, because the error text exists only for a refused value.
  for (const auto& [value, message] : cases) {
    auto op = read_image_op(value);
    ASSERT_FALSE(op) << value.dump();
    EXPECT_EQ(op.error(), message) << value.dump();
  }
}

TEST(ReadImageOps, ListRules) {
  EXPECT_TRUE(read_image_ops(json::array())->empty());
  // Only an array counts as a list; null is refused and not taken as an empty one.
  EXPECT_EQ(read_image_ops(json::object()).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(read_image_ops(json(nullptr)).error(), "invalid type: null, expected a sequence");
  // One bad entry fails the whole list, even after a good one, so a caller never gets part of the
  // edits.
  auto bad = read_image_ops(json::array({json{{"type", "flip_h"}}, json{{"type", "nope"}}}));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("unknown variant `nope`"));
  // Object and array forms may be mixed within one list.
  EXPECT_EQ(read_image_ops(json::array({json{{"type", "flip_h"}}, json::array({"flip_v"})}))->size(), 2u);
}

}  // namespace
}  // namespace lumra::image_ops
