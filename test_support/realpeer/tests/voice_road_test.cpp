// Voice against the real programs: a sentence spoken by espeak-ng (made
// here) and packed as the browser records it (Opus in WebM), sent with
// `voice_transcribe` to the real `lumra-ai --headless`, which converts it
// with the real ffmpeg and transcribes it with whisper.cpp's `whisper-cli`
// and the tiny random-weight model (the text is gibberish; the road is
// real). whisper-cli runs through a wrapper that adds -nf (without it the
// random model retries each window at rising temperatures) and one thread
// (four threads that wait for each other spin for minutes on a busy
// machine), as the model server runs with LLAMA_ARG_THREADS=1.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "encoding/base64.h"
#include "realpeer/realpeers.h"
#include "test_support/app_process.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"

extern char** environ;

namespace lumra::realpeer {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs a program to its end; true when it succeeded.
bool run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string base64_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return encoding::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(RealVoiceRoad, ASpokenSentenceIsTranscribedEndToEndAndFailuresSayWhy) {
  if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
  if (const std::string missing = missing_peers({"whisper-cli", "tiny-whisper.bin"}); !missing.empty())
    GTEST_SKIP() << missing;
  lumra::testing::TempDir dir;
  const fs::path speech = dir.path() / "speech.wav";
  const fs::path clip = dir.path() / "speech.webm";
  ASSERT_TRUE(run({"espeak-ng", "-w", speech.string(), "The river runs past the old mill every spring."}))
      << "espeak-ng is part of the set-up (scripts/setup.sh)";
  ASSERT_TRUE(run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", speech.string(), "-c:a", "libopus",
                   clip.string()}));
  const fs::path wrapper =
      dir.write("whisper-cli", "#!/bin/sh\nexec '" + (realpeers_dir() / "whisper-cli").string() + "' -nf -t 1 \"$@\"\n", true);

  lumra::testing::AppProcessOptions options;
  options.env = {{"LUMRA_WHISPER", wrapper.string()},
                 {"LUMRA_FFMPEG", ""},
                 {"LUMRA_APP_DIR", dir.path().string()},
                 {"LUMRA_LLAMA-SERVER", (dir.path() / "none").string()},
                 {"LUMRA_TEST_TIMINGS", "attempts=1"}};
  options.seed = [](const fs::path& home) {
    fs::create_directories(home / "lumra-ai" / "models");
    fs::create_symlink(realpeers_dir() / "tiny-whisper.bin", home / "lumra-ai" / "models" / "ggml-base.en.bin");
  };
  lumra::testing::AppProcess app(options);
  // A random model on a busy machine takes its time.
  app.set_ipc_timeout(std::chrono::seconds(300));
  const fs::path tmp = app.data_dir() / "tmp";
  auto transcribe = [&](const std::string& audio, const char* mode) {
    return app.ipc("voice_transcribe", json{{"audioBase64", audio}, {"voiceMode", mode}}.dump());
  };

  const json done = transcribe(base64_of(clip), "idea");
  ASSERT_EQ(done["ok"], true) << done.dump();
  EXPECT_FALSE(done["value"]["text"].get<std::string>().empty());
  EXPECT_EQ(done["value"]["mode"], "Idea");
  EXPECT_TRUE(done["value"]["summarization_prompt"].get<std::string>().starts_with("This is a quick voice note"));
  EXPECT_FALSE(fs::exists(tmp / "voice_input.webm"));
  EXPECT_FALSE(fs::exists(tmp / "voice_input.wav"));

  // Bytes that are no audio: the real ffmpeg refuses them.
  const json not_audio = transcribe(encoding::base64_encode({'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}), "standard");
  EXPECT_EQ(not_audio, json({{"ok", false}, {"error", "ffmpeg conversion failed"}}));

  // A model file that is not one: whisper-cli's own reason, not its whole
  // start-up output.
  const fs::path model = app.data_dir() / "models" / "ggml-base.en.bin";
  fs::remove(model);
  std::ofstream(model) << "not a whisper model";
  const json bad_model = transcribe(base64_of(clip), "standard");
  ASSERT_EQ(bad_model["ok"], false) << bad_model.dump();
  const std::string error = bad_model["error"];
  EXPECT_TRUE(error.starts_with("Transcription failed: ")) << error;
  EXPECT_NE(error.find("invalid model data (bad magic)"), std::string::npos) << error;
  EXPECT_LE(error.size(), 400u) << error;
  EXPECT_TRUE(fs::exists(tmp / "voice_input.wav"));
}

}  // namespace
}  // namespace lumra::realpeer
