// End to end through the real `lumra-ai --headless`: the file, web search,
// chart definition, diagram and image commands as the interface calls
// them, with the stand-in model server as `llama-server`, the real relay,
// and the stand-in web, all inside this test's private network.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "test_support/app_process.h"
#include "image_ops/base64.h"
#include "platform/ports.h"
#include "test_support/private_network.h"
#include "test_support/wait_until.h"
#include "web_standin/web_standin.h"

namespace lumra::generation {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using lumra::testing::wait_until;

// The picture replies in script() carry this one string in different wrappings (fenced, amid
// prose, bare), so a single equality check shows that the wrapping was removed.
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\"><rect/></svg>";

// Each `contains` text matches a prompt or description sent by the last test; "boxes", for
// example, is found in "two boxes". The health entry delays readiness, which gives that test time
// to see the loading refusal.
json script() {
  return {{"health", {{"fail_ms", 1500}}},
          {"replies",
           {{{"when", {{"contains", "first picture"}}}, {"gate", "first"}, {"text", "```svg\n" + kSvg + "\n```"}},
            {{"when", {{"contains", "second picture"}}}, {"text", "Here: " + kSvg + " Done."}},
            {{"when", {{"contains", "broken picture"}}}, {"status", 500}, {"message", "boom"}},
            {{"when", {{"contains", "after the failure"}}}, {"text", kSvg}},
            {{"when", {{"contains", "sales by quarter"}}}, {"text", "Sure! {\"type\":\"bar\",  \"data\":[]} Enjoy"}},
            {{"when", {{"contains", "boxes"}}}, {"text", "```mermaid\ngraph TD\n  A --> B\n```"}}}},
          {"default", {{"text", "ok"}}}};
}

class HeadlessCommands : public ::testing::Test {
 protected:
  // A skip returns before any file or process exists, yet GoogleTest still calls TearDown, which
  // therefore has to cope with a null `app` and empty paths.
  void SetUp() override {
    if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
    // The process id keeps test processes running at the same time from sharing a script or model
    // file.
    const std::filesystem::path script_file = std::filesystem::temp_directory_path() /
                                              ("lumra-gen-script-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is destroyed at the end of this statement, so the script is flushed and
    // closed before the app starts.
    std::ofstream(script_file) << script().dump();
    script_path = script_file;
    const std::filesystem::path model = std::filesystem::temp_directory_path() /
                                        ("lumra-gen-model-" + std::to_string(::getpid()) + ".gguf");
    std::ofstream(model) << "GGUF";
    model_path = model;
    lumra::testing::AppProcessOptions options;
    options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN},
                   {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                   {"LUMRA_MODEL_PATH", model.string()},
                   {"LUMRA_STANDIN_SCRIPT", script_file.string()},
                   {"LUMRA_TEST_TIMINGS", "health_poll=50,port_free_pause=50,search_spacing=300"},
                   {"LUMRA_SEARCH_URL", web.base()},
                   {"LUMRA_CHAT_BACKEND", ""},
                   {"LUMRA_PORT", ""},
                   {"LUMRA_LLAMA_PORT", ""}};
    app = std::make_unique<lumra::testing::AppProcess>(options);
  }
  // The app goes first, so that its files are not removed while it may still use them. After a
  // skip, reset() on a null pointer does nothing and remove() reports through `ec` instead of
  // throwing. The ports are cleared only inside the private network, because elsewhere the call
  // could hit unrelated processes of the host.
  void TearDown() override {
    app.reset();
    std::error_code ec;
    std::filesystem::remove(script_path, ec);
    std::filesystem::remove(model_path, ec);
    if (!lumra::testing::g_private_network) return;
    platform::kill_port(8090);
    platform::kill_port(8765);
  }

  // The answer's envelope as sent, and parsed.
  std::string raw(const std::string& command, const json& args) { return app->ipc_text(command, args.dump()); }
  json ipc(const std::string& command, const json& args = json::object()) { return json::parse(raw(command, args)); }
  // An answer without a "value" yields null here, which is not equal to true, so an error counts
  // as not ready and the caller can go on polling.
  bool ready() { return ipc("is_model_ready")["value"] == true; }
  std::filesystem::path home() const { return app->data_home(); }
  // Parent folders are made on demand. Binary mode keeps the byte count equal to the string's
  // length, which the size checks rely on.
  void write(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories((home() / relative).parent_path());
    std::ofstream(home() / relative, std::ios::binary) << content;
  }
  // Problems come back as descriptive text rather than as a failure here, so the caller's
  // EXPECT_EQ against kSvg prints the cause. An answer with no "value" falls into the first such
  // branch, with the whole answer in the message.
  static std::string svg_of(const json& answer) {
    const std::string url = answer.value("value", "");
    const std::string prefix = "data:image/svg+xml;base64,";
    if (!url.starts_with(prefix)) return "not an image: " + answer.dump();
    auto bytes = image_ops::base64_decode(url.substr(prefix.size()));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "bad Base64";
  }

  // Being a member, it is constructed before SetUp asks for its base address, and being declared
  // before `app`, it is destroyed after it.
  test::WebStandin web;
  std::filesystem::path script_path, model_path;
  std::unique_ptr<lumra::testing::AppProcess> app;
};

TEST_F(HeadlessCommands, FileCommandsOnATemporaryHome) {
  write("Documents/b.txt", "bee");
  write("Documents/A/report.md", "# report");
  write("Documents/c/notes.MD", "notes");
  write(".ssh/id", "SECRET");
  const std::string docs = (home() / "Documents").string();

  json listed = ipc("list_directory", {{"path", "~/Documents"}});
  ASSERT_EQ(listed["ok"], true) << listed.dump();
  std::vector<std::string> names;
  for (const auto& e : listed["value"]) names.push_back(e["name"]);
  // Folders come before files: plain alphabetical order would put b.txt between A and c.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "c", "b.txt"}));
  // Entries keep their own key order on the wire.
  EXPECT_NE(raw("list_directory", {{"path", "~/Documents"}})
                .find(R"({"name":"b.txt","path":")" + docs + R"(/b.txt","is_dir":false,"size":3})"),
            std::string::npos);

  // Both matches lie in subfolders and one is spelled ".MD", so a count of two needs a search that
  // descends and ignores the case of extensions. b.txt must stay out.
  json found = ipc("find_files", {{"directory", "~/Documents"}, {"extensions", {"md"}}});
  ASSERT_EQ(found["value"].size(), 2u) << found.dump();
  // Three bytes of the eight-byte "# report" leave "# r", while `size` still gives the full
  // length.
  json read = ipc("read_file", {{"path", "~/Documents/A/report.md"}, {"maxBytes", 3}});
  // Parsing into nlohmann's default json sorts the keys, so this expected text is alphabetical and
  // says nothing about the order on the wire.
  EXPECT_EQ(read["value"].dump(),
            R"({"content":"# r","extension":"md","path":")" + docs + R"(/A/report.md","size":8,"truncated":true})");

  // The sandbox holds through the bridge: hidden folders, the data folder
  // with the bridge's own token file, paths outside home.
  for (const auto& path : {home().string() + "/.ssh/id", app->data_dir().string() + "/bridge.json",
                           std::string("~/Documents/../.ssh/id"), std::string("/etc/hostname")}) {
    // The third path begins in a readable folder and leaves it through "..", so the refusal cannot
    // come from looking at the start of the path alone.
    json refused = ipc("read_file", {{"path", path}});
    EXPECT_EQ(refused["ok"], false) << path;
    EXPECT_TRUE(refused["error"].get<std::string>().starts_with("Access denied: ")) << refused.dump();
  }
  // The message names the expanded path, not the "~" form that was sent.
  EXPECT_EQ(ipc("list_directory", {{"path", "~/lumra-ai"}})["error"], "Access denied: " + app->data_dir().string());
  EXPECT_EQ(ipc("read_file", {})["error"],
            "invalid args `path` for command `read_file`: command read_file missing required key path");

  // A picked file comes as its bytes, whatever folder it was in.
  json picked = ipc("extract_file_text", {{"bytesBase64", "U0VDUkVUIGJ5IHBpY2s="}, {"fileName", "id"}});
  EXPECT_EQ(picked["value"], (json{{"text", "SECRET by pick"}})) << picked.dump();
}

TEST_F(HeadlessCommands, WebSearchThroughTheBridge) {
  json results = ipc("web_search", {{"query", "bridge query"}});
  ASSERT_EQ(results["ok"], true) << results.dump();
  EXPECT_EQ(results["value"].size(), 10u);
  // The address must arrive with a plain "&" between its parameters.
  EXPECT_EQ(results["value"][0]["url"], "https://example.com/a?x=1&y=2");
  // The log is copied before the second search below, so the expected count of one covers the
  // first query only.
  const auto seen = web.seen("/html/");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/html/?q=bridge%20query");
  EXPECT_EQ(ipc("web_search", {{"query", "captcha"}})["error"],
            "Search temporarily unavailable \u2014 rate limited. Try again shortly.");
}

TEST_F(HeadlessCommands, GenerationCommandsWithTheStandInModel) {
  // While the model server loads, an image is refused at once; the chart
  // and diagram commands do not wait for readiness at all.
  EXPECT_EQ(ipc("generate_image", {{"prompt", "early"}})["error"], "Model is still loading. Try again in a moment.");
  // This is an assertion because the image calls below would otherwise be refused as still loading
  // and fail for an unrelated reason.
  ASSERT_TRUE(wait_until([&] { return ready(); }, 30s));

  // The two spaces after the comma must survive: the object is cut out of the chatter as written,
  // not parsed and serialised again.
  EXPECT_EQ(ipc("generate_chart_config", {{"description", "sales by quarter"}})["value"],
            "{\"type\":\"bar\",  \"data\":[]}");
  // The fence, its "mermaid" tag and the newline before the closing fence are all gone.
  EXPECT_EQ(ipc("generate_diagram_code", {{"description", "two boxes"}})["value"], "graph TD\n  A --> B");

  // Two images: the second waits for the first, held at its gate.
  auto first = std::async(std::launch::async, [&] { return ipc("generate_image", {{"prompt", "first picture"}}); });
  httplib::Client model("127.0.0.1", 8090);
  // Waiting until the first request is held at its gate fixes the order. Without this, the second
  // picture could take the lock first and finish at once, as its reply has no gate.
  auto gate_wait = model.Get("/_standin/wait?event=gate_wait&count=1&gate=first&timeout_ms=10000");
  ASSERT_TRUE(gate_wait && gate_wait->status == 200);
  // The async policy matters: a deferred task would not start by itself, and wait_for would answer
  // `deferred` instead of `timeout`.
  auto second = std::async(std::launch::async, [&] { return ipc("generate_image", {{"prompt", "second picture"}}); });
  EXPECT_EQ(second.wait_for(700ms), std::future_status::timeout);
  auto log = json::parse(model.Get("/_standin/log?bodies=1")->body);
  int image_requests = 0;
  // Only image prompts contain this phrase, so the earlier chart and diagram requests are not
  // counted. A count of one shows that the second picture is waiting inside the app and has not
  // been sent to the model.
  for (const auto& e : log["events"])
    if (e["event"] == "request" && e.value("body", "").find("Generate a complete SVG") != std::string::npos)
      ++image_requests;
  EXPECT_EQ(image_requests, 1);
  // Opening the gate lets the first answer through, which in turn frees the lock for the second.
  model.Post("/_standin/gates/first");
  EXPECT_EQ(svg_of(first.get()), kSvg);
  EXPECT_EQ(svg_of(second.get()), kSvg);

  // A failed request leaves the lock free for the next one.
  EXPECT_TRUE(ipc("generate_image", {{"prompt", "broken picture"}})["error"].get<std::string>().starts_with(
      "Image generation failed: Inference error (500 Internal Server Error): "));
  EXPECT_EQ(svg_of(ipc("generate_image", {{"prompt", "after the failure"}, {"aspectRatio", "9:16"}})), kSvg);
}

}  // namespace
}  // namespace lumra::generation
