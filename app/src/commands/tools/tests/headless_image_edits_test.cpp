// apply_image_edits as the interface reaches it: the real
// `lumra-ai --headless` over its loopback bridge.
#include <gtest/gtest.h>

#include "test_support/app_process.h"
#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/tests/fixtures.h"

namespace lumra::tools {
namespace {

using nlohmann::json;
using namespace image_ops::testing;

// Starts the application as its own process, sends three edit requests over its bridge and checks
// what comes back. A good edit answers `ok` and a data URL in `value`; a failed one answers its
// text in `error`. The same process serves all three, so the last request also shows that a
// refused one does not stop the next.
TEST(HeadlessImageEdits, EditsAPictureOverTheBridge) {
  lumra::testing::AppProcess app;
  const auto source = solid(3, 2, {100, 100, 100, 255});
  json args = {{"imageBase64", base64_png(source)}, {"operations", json::parse(R"([{"type":"warmth","value":100},["crop",1,0,2,2]])")}};
  json answer = app.ipc("apply_image_edits", args.dump());
  ASSERT_EQ(answer["ok"], true) << answer;
  const std::string url = answer["value"];
  ASSERT_TRUE(url.starts_with("data:image/png;base64,"));
  auto image = image_ops::decode_image(image_ops::base64_decode(url.substr(22)).value()).value().image;
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  // Warmth at 100 doubles red and halves blue, so grey 100,100,100 becomes 200,100,50 with alpha
  // kept. The crop then takes columns 1 and 2 of the 3x2 picture.
  EXPECT_EQ(pixel(image, 1, 1), (Pixel{200, 100, 50, 255}));

  EXPECT_EQ(app.ipc("apply_image_edits", json({{"imageBase64", base64_png(source)}, {"operations", {{{"type", "blur"}}}}}).dump()),
            json({{"ok", false},
                  {"error", "invalid args `operations` for command `apply_image_edits`: missing field `radius`"}}));
  EXPECT_EQ(app.ipc("apply_image_edits", R"({"imageBase64":"bm90IGFuIGltYWdl","operations":[]})")["error"].get<std::string>().substr(0, 42),
            "Image edit failed: Failed to decode image:");
}

}  // namespace
}  // namespace lumra::tools
