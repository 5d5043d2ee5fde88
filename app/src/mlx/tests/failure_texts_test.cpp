// The short texts that say why a helper program or a model server failed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "mlx/program_failure.h"
#include "mlx/server_error.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;

// Splits at '\n' and drops the newline. Blank lines inside the text stay as empty entries, a '\r'
// stays on its line, and a final newline adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then moves past the size
    // and the loop ends.
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Error output as llama.cpp's server and whisper.cpp's command line write
// it when they stop at start.
TEST(FailureReason, TheErrorLinesWithoutStampsLevelsOrModuleTags) {
  struct Case {
    const char* name;
    std::string output;
    std::string reason;
  };
  const Case cases[] = {
      {"not a GGUF file",
       "0.00.030.583 I srv    load_model: loading model 'bad.gguf'\n"
       "0.00.031.279 E gguf_init_from_reader: invalid magic characters: 'not ', expected 'GGUF'\n"
       "0.00.033.012 E llama_model_load: error loading model: llama_model_loader: failed to load model from bad.gguf\n"
       "0.00.033.181 E gguf_init_from_reader: invalid magic characters: 'not ', expected 'GGUF'\n"
       "0.00.033.191 E srv    load_model: failed to load model, 'bad.gguf'\n"
       "0.00.033.193 I srv    operator(): operator(): cleaning up before exit...\n",
       "gguf_init_from_reader: invalid magic characters: 'not ', expected 'GGUF'; llama_model_load: error loading "
       "model: llama_model_loader: failed to load model from bad.gguf; load_model: failed to load model, 'bad.gguf'"},
      {"a taken port",
       "0.00.031.513 W srv  llama_server: this can be a security risk (cross-origin attacks)\n"
       "0.00.032.001 E srv         start: couldn't bind HTTP server socket, hostname: 127.0.0.1, port: 8090\n"
       "0.00.032.299 E srv  llama_server: exiting due to HTTP server error\n",
       "start: couldn't bind HTTP server socket, hostname: 127.0.0.1, port: 8090; llama_server: exiting due to HTTP "
       "server error"},
      {"an argument an older server refuses", "error: invalid argument: --load-mode\n",
       "error: invalid argument: --load-mode"},
      {"unstamped lines: the ones that name a failure",
       "whisper_model_load: loading model\r\nwhisper_model_load: invalid model data (bad magic)\n"
       "whisper_init_with_params_no_state: failed to load model\nerror: failed to initialize whisper context\n",
       "whisper_model_load: invalid model data (bad magic); whisper_init_with_params_no_state: failed to load model; "
       "error: failed to initialize whisper context"},
      {"no error line: the last two lines", "starting\nloading weights\nbye\n", "loading weights; bye"},
      {"nothing written", "", ""},
      {"blank lines only", "\n  \n\t\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_reason(lines_of(c.output)), c.reason) << c.name;
  // This entry point takes the raw output and splits it itself. Case 3 is used because it holds a
  // "\r\n" ending, which must not change the reason.
  EXPECT_EQ(failure_reason_of_output(cases[3].output), cases[3].reason);
}

TEST(FailureReason, IsBoundedAndKeepsOnlyTheLastLines) {
  std::vector<std::string> many;
  // Each line has its own number, so dropping repeats cannot shorten the reason and the length
  // bound is what gets tested.
  for (int i = 0; i < 200; ++i) many.push_back("error: failure number " + std::to_string(i));
  RecentLines recent;
  for (const auto& line : many) recent.add(line);
  ASSERT_EQ(recent.lines().size(), RecentLines::kLines);
  EXPECT_EQ(recent.lines().front(), "error: failure number 136");
  const std::string reason = failure_reason(recent.lines());
  EXPECT_TRUE(reason.starts_with("error: failure number 136; error: failure number 137")) << reason;
  // The extra one is the ellipsis. The count is in characters, since "…" alone takes three bytes
  // in UTF-8.
  EXPECT_EQ(text::char_count(reason), kReasonChars + 1);
  EXPECT_TRUE(reason.ends_with("…"));

  // A huge line is cut on a character boundary before it is kept.
  recent.add(std::string(5000, 'x') + "é");
  EXPECT_EQ(recent.lines().back().size(), RecentLines::kLineBytes);
  // "é" takes two bytes, so this line is one byte over the limit and a plain cut would keep half
  // of the character. The whole character goes instead, which leaves the line one byte under the
  // limit.
  recent.add(std::string(RecentLines::kLineBytes - 1, 'x') + "é");
  EXPECT_EQ(recent.lines().back(), std::string(RecentLines::kLineBytes - 1, 'x'));
}

TEST(FailureReason, HowAProcessEnded) {
  // These are raw wait statuses: the exit code sits in the second byte, so 1 << 8 means exit
  // status 1, while a bare signal number in the low bits means the process was killed by that
  // signal.
  EXPECT_EQ(exit_description(1 << 8), "exited with status 1");
  EXPECT_EQ(exit_description(SIGKILL), "was stopped by signal 9");
}

TEST(ServerError, TheMessageOfTheErrorNeverTheBody) {
  struct Case {
    const char* name;
    std::string body;
    long status;
    std::string message;
  };
  const std::string dump(5000, 'q');
  // The message is taken from error.message, from error itself when it is a text, or from a
  // top-level message. A body that is not JSON is trimmed and used as it stands, an empty one
  // gives the status with its standard phrase, and JSON with no error in it comes back as written.
  // Both long cases are cut at kReasonChars plus an ellipsis. In the last case \xC3 opens a
  // two-byte character that never follows, so U+FFFD takes its place.
  const Case cases[] = {
      {"an OpenAI-style error object",
       R"({"error":{"code":500,"message":"image input is not supported - hint: if this is unexpected, you may need to provide the mmproj","type":"server_error"}})",
       500, "image input is not supported - hint: if this is unexpected, you may need to provide the mmproj"},
      {"an error text", R"({"error":"Loading model"})", 503, "Loading model"},
      {"the error object alone, as older servers write it", R"({"code":500,"message":"slot unavailable","type":"server_error"})",
       500, "slot unavailable"},
      {"a plain-text body", "  model exploded\n", 500, "model exploded"},
      {"no body", "", 503, "503 Service Unavailable"},
      {"JSON without an error", R"({"detail":"x"})", 422, R"({"detail":"x"})"},
      {"a long text", dump, 500, std::string(kReasonChars, 'q') + "…"},
      {"a long message", json{{"error", {{"message", dump}}}}.dump(), 400, std::string(kReasonChars, 'q') + "…"},
      {"invalid UTF-8", "bad \xC3 byte", 500, "bad \xEF\xBF\xBD byte"},
  };
  for (const Case& c : cases) {
    const ServerError error = server_error_of_body(c.body, c.status);
    EXPECT_EQ(error.message, c.message) << c.name;
    // Bodies that carry a code of their own use the same number as the status here.
    EXPECT_EQ(error.code, c.status) << c.name;
  }
}

TEST(ServerError, AContextOverflowReadsAsSuch) {
  struct Case {
    const char* name;
    std::string body;
    long status;
    std::string text;  // as a streamed round's failure
  };
  const std::string advice = " Start a new chat, or send a shorter message.";
  // An overflow is recognised by its wording even without the error type, and under status 500 as
  // well as 400. The two counts come from the fields or are read out of the message; when neither
  // has them, the bracketed part is left out. Other failures keep their message behind the status
  // and its phrase.
  const Case cases[] = {
      {"the server's counts",
       R"({"error":{"code":400,"message":"request (17290 tokens) exceeds the available context size (4096 tokens), try increasing it","type":"exceed_context_size_error","n_prompt_tokens":17290,"n_ctx":4096}})",
       400, "This conversation is longer than the model's context (17290 of 4096 tokens)." + advice},
      {"counts in the message only",
       R"({"error":{"code":400,"message":"request (9028 tokens) exceeds the available context size (8192 tokens), try increasing it"}})",
       400, "This conversation is longer than the model's context (9028 of 8192 tokens)." + advice},
      {"an older server's wording",
       R"({"code":500,"message":"the request exceeds the available context size, try increasing the context size or enable context shift","type":"server_error"})",
       500, "This conversation is longer than the model's context." + advice},
      {"another failure", R"({"error":{"code":503,"message":"Loading model"}})", 503,
       "Inference stream error (503 Service Unavailable): Loading model"},
  };
  for (const Case& c : cases) EXPECT_EQ(stream_error_text(server_error_of_body(c.body, c.status)), c.text) << c.name;
  // Code 0 stands for a failure without an HTTP status, so no bracketed status is written.
  EXPECT_EQ(stream_error_text(ServerError{0, "out of memory", {}, {}}), "Inference stream error: out of memory");
}

}  // namespace
}  // namespace lumra::mlx
