// apply_image_edits through the dispatcher, as the interface calls it: the
// argument texts of the command table and the edit's own answers.
#include <gtest/gtest.h>

#include <future>

#include "commands/tools/image_edit_commands.h"
#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/tests/fixtures.h"
#include "dispatch/dispatcher.h"
#include "state/app_handle.h"

namespace lumra::tools {
namespace {

using nlohmann::json;
using image_ops::testing::base64_png;
using image_ops::testing::pattern;
using image_ops::testing::pixel;

// Drives the image edit command through a real dispatcher, without a window or a process. The
// fixture fills a command table, moves it into the dispatcher and adds an application state;
// call() then turns the callback answer into a plain return value, and error() reduces that to its
// text. The tests follow a request through its stages: reading the arguments, decoding the base64,
// decoding the picture, running the operations and encoding the result as a PNG data URL.
class ImageEditCommand : public ::testing::Test {
 protected:
  ImageEditCommand() {
    dispatch::CommandTable table;
    // The command has to be registered before the next line, which moves the table into the
    // dispatcher.
    register_image_edit_commands(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    // No library: the command needs none.
    dispatcher->manage(std::make_shared<state::AppState>());
  }
  dispatch::Answer call(const json& args) {
    std::promise<dispatch::Answer> answered;
    EXPECT_TRUE(dispatcher->invoke("apply_image_edits", dispatch::Payload::json(args),
                                   [&](dispatch::Answer a) { answered.set_value(std::move(a)); }));
    // The callback holds the promise by reference, so this function must not return before the
    // answer arrives. get() blocks until then; a command that never answered would hang the test
    // here.
    return answered.get_future().get();
  }
  std::string error(const json& args) {
    auto a = call(args);
    EXPECT_FALSE(a) << a->dump();
    // An unexpected success gives "<ok>", so the caller's comparison fails with a readable text
    // instead of asking a successful answer for its error.
    return a ? "<ok>" : a.error();
  }

  // Declared before the dispatcher that is built with it: members are destroyed in reverse order,
  // so the runtime outlives the dispatcher.
  state::Runtime runtime;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(ImageEditCommand, AnswersThePngDataUrl) {
  const auto source = pattern(4, 3);
  auto a = call({{"imageBase64", base64_png(source)}, {"operations", json::parse(R"([{"type":"flip_h"},["rotate",90]])")}});
  ASSERT_TRUE(a) << a.error();
  const std::string url = a->get<std::string>();
  ASSERT_TRUE(url.starts_with("data:image/png;base64,"));
  // The prefix "data:image/png;base64," is 22 characters long; the rest is the base64 text.
  auto decoded = image_ops::decode_image(image_ops::base64_decode(url.substr(22)).value()).value().image;
  EXPECT_EQ(decoded.width, 3u);
  EXPECT_EQ(decoded.height, 4u);
  // Mirrored, then turned clockwise: the source's top-right corner ends up
  // top-right, its top-left corner bottom-right.
  EXPECT_EQ(pixel(decoded, 2, 0), pixel(source, 3, 0));
  // In the 4x3 source, (0,0) is mirrored to (3,0). A clockwise turn sends (x,y) to (2-y,x), which
  // gives (2,3) in the 3x4 result.
  EXPECT_EQ(pixel(decoded, 2, 3), pixel(source, 0, 0));
  // An empty list is a valid request: the picture is still decoded and encoded again, and its
  // pixels must come through unchanged.
  auto same = call({{"imageBase64", base64_png(source)}, {"operations", json::array()}});
  ASSERT_TRUE(same);
  EXPECT_EQ(image_ops::decode_image(image_ops::base64_decode(same->get<std::string>().substr(22)).value())->image.pixels,
            source.pixels);
}

TEST_F(ImageEditCommand, ArgumentErrorsCarryTheReadersMessage) {
  const std::string png = base64_png(pattern(2, 2));
  const std::string prefix = "invalid args `operations` for command `apply_image_edits`: ";
  struct Case {
    json operations;
    std::string message;
  };
  const Case cases[] = {
      {json::parse(R"([{"type":"brightness"}])"), "missing field `value`"},
      {json::parse(R"([{"type":"brightness","value":10.5}])"), "invalid type: floating point `10.5`, expected i32"},
      {json::parse(R"([["crop",-1,0,1,1]])"), "invalid value: integer `-1`, expected u32"},
      {"flip_h", "invalid type: string \"flip_h\", expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(error({{"imageBase64", png}, {"operations", c.operations}}), prefix + c.message);
  EXPECT_TRUE(error({{"imageBase64", png}, {"operations", json::parse(R"([{"type":"Warm"}])")}})
                  .starts_with(prefix + "unknown variant `Warm`, expected one of "));
  EXPECT_EQ(error({{"operations", json::array()}}),
            "invalid args `imageBase64` for command `apply_image_edits`: command apply_image_edits missing required key "
            "imageBase64");
  EXPECT_EQ(error({{"imageBase64", png}}),
            "invalid args `operations` for command `apply_image_edits`: command apply_image_edits missing required key "
            "operations");
}

TEST_F(ImageEditCommand, EditErrorsAnswerTheirTexts) {
  EXPECT_TRUE(error({{"imageBase64", "@@@@"}, {"operations", json::array()}}).starts_with("Invalid base64: "));
  EXPECT_TRUE(error({{"imageBase64", "bm90IGFuIGltYWdl"}, {"operations", json::array()}})
                  .starts_with("Image edit failed: Failed to decode image: "));
  // The crop starts at 2,2 and asks for 5x5, so it would reach 7 in a picture 4 wide. It is
  // refused, not trimmed to fit.
  EXPECT_TRUE(error({{"imageBase64", base64_png(pattern(4, 4))}, {"operations", json::parse(R"([["crop",2,2,5,5]])")}})
                  .starts_with("Image edit failed: "));
}

}  // namespace
}  // namespace lumra::tools
