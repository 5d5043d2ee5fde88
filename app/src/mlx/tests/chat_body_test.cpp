/*
 * Pins the JSON text sent to the model server and the wording of durations in the log. The request
 * bodies are compared as text because key order and number form are part of what is checked; where
 * only one value matters, the body is parsed again. No server is needed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mlx/chat_client.h"
#include "mlx/startup_task.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;

TEST(ChatRequestBody, ExactBytesOfTheOneShotForm) {
  ChatMessages messages{json{{"role", "user"}, {"content", "Hi"}}};
  EXPECT_EQ(chat_request_body(messages, 0.45f, 512, false),
            R"({"cache_prompt":true,"chat_template_kwargs":{"enable_thinking":false},"max_tokens":512,)"
            R"("messages":[{"content":"Hi","role":"user"}],"repeat_penalty":1.2,)"
            R"("stop":["</tool_call>","<|im_end|>","<|endoftext|>"],"temperature":0.44999998807907104,"top_p":0.9})");
}

TEST(ChatRequestBody, StreamedFormAddsStreamInKeyOrder) {
  std::string body = chat_request_body({}, 0.5f, 2048, true);
  EXPECT_NE(body.find(R"("stop":["</tool_call>","<|im_end|>","<|endoftext|>"],"stream":true,"temperature":0.5,)"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find(R"("messages":[])"), std::string::npos);
}

TEST(ChatRequestBody, TemperatureWidening) {
  auto temperature_text = [](float t) {
    // The float is widened to double before it is written, so 0.3f shows its binary rounding as
    // 0.30000001192092896, while 0.5f, which is exact in binary, stays 0.5. NaN and infinity have
    // no JSON number and become null.
    json body = json::parse(chat_request_body({}, t, 1, false));
    return body["temperature"].dump();
  };
  EXPECT_EQ(temperature_text(0.3f), "0.30000001192092896");
  EXPECT_EQ(temperature_text(0.0f), "0.0");
  EXPECT_EQ(temperature_text(NAN), "null");
  EXPECT_EQ(temperature_text(INFINITY), "null");
}

TEST(ChatRequestBody, ContentPartsPassThrough) {
  json parts = json::array({json{{"type", "text"}, {"text", "see"}},
                            json{{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,AA=="}}}}});
  json body = json::parse(chat_request_body({json{{"role", "user"}, {"content", parts}}}, 0.45f, 8, false));
  EXPECT_EQ(body["messages"][0]["content"], parts);
}

TEST(Warmup, BodyIsFixed) {
  EXPECT_EQ(warmup_body(), R"({"max_tokens":1,"messages":[{"content":".","role":"user"}],"temperature":0.0})");
}

TEST(DurationText, LargestUnitAtOneOrAbove) {
  using namespace std::chrono;
  EXPECT_EQ(format_duration(milliseconds(1500)), "1.5s");
  EXPECT_EQ(format_duration(milliseconds(250)), "250ms");
  // Below one second, so the unit is ms; the fraction keeps its six digits and is not rounded,
  // while 1500 ms above loses its trailing zeros and reads 1.5s.
  EXPECT_EQ(format_duration(nanoseconds(1'234'567)), "1.234567ms");
  EXPECT_EQ(format_duration(microseconds(12)), "12µs");
  EXPECT_EQ(format_duration(nanoseconds(40)), "40ns");
  EXPECT_EQ(format_duration(nanoseconds(0)), "0ns");
}

}  // namespace
}  // namespace lumra::mlx
