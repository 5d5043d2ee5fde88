// Voice end to end: the real `lumra-ai --headless`, the real ffmpeg on Opus
// clips it made itself, and the stand-in whisper-cli. ffmpeg and
// whisper-cli are reached through links in a folder of the test, which the
// cases point elsewhere or remove. In this test's private network (the
// application frees the model ports when it exits).
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "test_support/app_process.h"
#include "encoding/base64.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"

namespace lumra::voice {
namespace {

using nlohmann::json;
using lumra::testing::TempDir;

// Binary mode keeps recordings unchanged. A file that cannot be opened reads as an empty string,
// so a missing log shows up in the caller's next check.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An Opus clip in WebM of `seconds` of a tone, made by ffmpeg, as Base64.
std::string opus_clip(const TempDir& dir, int seconds) {
  // Kept for the whole test process: SetUp asks for the same clips before each case, and ffmpeg
  // needs to make each length only once. The Base64 outlives the folder the clip was made in.
  static std::map<int, std::string> made;
  if (auto it = made.find(seconds); it != made.end()) return it->second;
  const auto file = dir.path() / ("clip" + std::to_string(seconds) + ".webm");
  const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=frequency=440:duration=" +
                              std::to_string(seconds) + " -c:a libopus -f webm " + file.string();
  // An empty string reports the failure and is not cached, so a later call tries ffmpeg again.
  if (std::system(command.c_str()) != 0) return "";
  const std::string bytes = read_all(file);
  return made[seconds] = encoding::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Each case gets its own application process and its own folder of links. The process is given
// fixed paths inside that folder, so a case changes what the running application finds by
// replacing a link or script.json, with no restart.
class VoiceHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the body of the case, so nothing goes on to use `app`, which is
    // still null at this point.
    if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
    point("ffmpeg", "/usr/bin/ffmpeg");
    point("whisper-cli", LUMRA_TEST_WHISPER);
    script({});
    lumra::testing::AppProcessOptions options;
    options.env = {{"LUMRA_FFMPEG", (links.path() / "ffmpeg").string()},
                   {"LUMRA_WHISPER", (links.path() / "whisper-cli").string()},
                   {"LUMRA_WHISPER_STANDIN", (links.path() / "script.json").string()},
                   {"LUMRA_APP_DIR", links.path().string()},
                   {"LUMRA_MODEL_PATH", ""},
                   {"LUMRA_TEST_TIMINGS", "attempts=1"}};
    // Started before the model is written, because the data directory is learnt from the running
    // process.
    app = std::make_unique<lumra::testing::AppProcess>(options);
    std::filesystem::create_directories(models());
    std::ofstream(models() / "ggml-base.en.bin") << "ggml";
    clip1 = opus_clip(links, 1);
    clip2 = opus_clip(links, 2);
    ASSERT_FALSE(clip1.empty());
  }

  // Makes links/<name> lead to `target` (none: nothing there).
  void point(const std::string& name, const std::optional<std::filesystem::path>& target) {
    // create_symlink fails when the name is taken, so the old link goes first. remove deletes the
    // link and not its target, and a name that is not there is no error.
    std::filesystem::remove(links.path() / name);
    if (target) std::filesystem::create_symlink(*target, links.path() / name);
  }
  void script(const json& value) { links.write("script.json", value.dump()); }

  // Each call makes its own client, so several threads can call at once. A lost connection gives
  // the same shape as a refused command, and callers read "error" in both cases.
  json ipc(const std::string& command, const json& args = json::object()) {
    httplib::Client client("127.0.0.1", app->port());
    // The answer to a transcription comes only after ffmpeg and whisper-cli have ended, so the
    // wait must cover both.
    client.set_read_timeout(std::chrono::seconds(60));
    auto res = client.Post(("/ipc/" + command).c_str(), {{"Authorization", "Bearer " + app->token()}}, args.dump(),
                           "application/json");
    if (!res) return json{{"ok", false}, {"error", "no answer"}};
    return json::parse(res->body);
  }
  // The answer's value, or its error text as a string.
  // `mode` discarded: no "voiceMode" key at all.
  json transcribe(const std::string& audio, const json& mode = json(json::value_t::discarded)) {
    json args = {{"audioBase64", audio}};
    // A JSON null is itself a value to send, so leaving the key out needs a marker of its own.
    if (!mode.is_discarded()) args["voiceMode"] = mode;
    json answer = ipc("voice_transcribe", args);
    // Both outcomes are JSON, so a case can compare a failure with a plain string and recognise a
    // success by is_object().
    return answer["ok"] == true ? answer["value"] : answer["error"];
  }

  std::filesystem::path models() const { return app->data_dir() / "models"; }
  // This name and the one below repeat those fixed in transcribe(); a change there must be made
  // here too, or the checks that the files are gone would pass without looking at them.
  std::filesystem::path webm() const { return app->data_dir() / "tmp" / "voice_input.webm"; }
  std::filesystem::path wav() const { return app->data_dir() / "tmp" / "voice_input.wav"; }

  // Declared before `app`, and so destroyed after it: the folder the process was pointed to is
  // still there while the process object is torn down.
  TempDir links;
  std::unique_ptr<lumra::testing::AppProcess> app;
  std::string clip1, clip2;
};

TEST_F(VoiceHeadless, EachModeGetsItsTextsAndASuccessRemovesBothFiles) {
  const std::string idea =
      "This is a quick voice note capturing an idea. Extract the core idea in 1-2 sentences. If there are action "
      "items, list them. Keep it concise and actionable.";
  const std::string standard = "Provide a brief, clear summary of what was said.";
  const std::vector<std::pair<json, std::string>> cases = {
      // The whole key table is checked without processes; here each path of
      // the argument: absent, null, another case, and the three keys.
      {json(json::value_t::discarded), "Standard"}, {nullptr, "Standard"}, {"Idea", "Standard"},
      {"idea", "Idea"}, {"lecture", "Lecture"}, {"group", "Group"},
  };
  script({{"log", (links.path() / "runs.jsonl").string()}});
  for (const auto& [mode, name] : cases) {
    SCOPED_TRACE(mode.dump());
    json answer = transcribe(clip1, mode);
    ASSERT_TRUE(answer.is_object()) << answer;
    EXPECT_EQ(answer["mode"], name);
    if (name == "Idea") {
      EXPECT_EQ(answer["summarization_prompt"], idea);
    } else if (name == "Standard") {
      EXPECT_EQ(answer["summarization_prompt"], standard);
    }
    EXPECT_TRUE(answer["text"].get<std::string>().starts_with("Clip of ")) << answer;
    // Only the two files go after a success; the folder itself stays.
    EXPECT_TRUE(std::filesystem::is_directory(app->data_dir() / "tmp"));
    EXPECT_FALSE(std::filesystem::exists(webm()));
    EXPECT_FALSE(std::filesystem::exists(wav()));
  }
  // ffmpeg made what whisper-cli takes (the stand-in checks 16 kHz, mono,
  // s16le): about 16,000 samples for the one-second clip, called as
  // whisper-cli -m MODEL -f WAV --no-timestamps -l en.
  std::istringstream runs(read_all(links.path() / "runs.jsonl"));
  std::string line;
  ASSERT_TRUE(std::getline(runs, line));
  json run = json::parse(line);
  // One second at 16 kHz is 16,000 samples. The margin of 800 is 5%, or 50 ms, for a clip that has
  // been through a lossy codec and back.
  EXPECT_NEAR(run["samples"].get<double>(), 16000, 800);
  EXPECT_EQ(run["args"], json({"-m", (models() / "ggml-base.en.bin").string(), "-f", wav().string(),
                               "--no-timestamps", "-l", "en"}));
  // Index 1 also pins the order of the list: "standard" comes first and "idea" second.
  EXPECT_EQ(ipc("voice_get_modes")["value"]["modes"][1]["id"], "idea");
}

// Checks the cleaning through the whole chain, and that output without words is a failure although
// whisper-cli itself succeeded.
TEST_F(VoiceHeadless, TheOutputIsCleanedAndNoSpeechKeepsTheFiles) {
  script({{"stdout", " Hello there.\n\n And more.\n"}});
  // The empty line is dropped and the other two are joined with a space. The second line keeps its
  // own leading space, which makes two, while the one before "Hello" is trimmed.
  EXPECT_EQ(transcribe(clip1)["text"], "Hello there.  And more.");
  // No output at all and nothing but blank lines must end the same way. The files stay because
  // transcribe() checks for empty text before it removes them.
  for (const char* blank : {"", "\n  \n\r\n"}) {
    script({{"stdout", blank}});
    EXPECT_EQ(transcribe(clip1), "No speech detected in audio");
    EXPECT_TRUE(std::filesystem::exists(webm()));
    EXPECT_TRUE(std::filesystem::exists(wav()));
  }
}

// The cases build on each other and must stay in this order: each one changes the links, the model
// or the script from where the last left them, and some first put back what an earlier one took
// away.
TEST_F(VoiceHeadless, FailuresSayWhichStepFailedAndKeepTheFilesForTheNextRun) {
  const std::string start_failure = "Failed to start transcription engine: ";
  const std::string reinstall = ". Please reinstall LUMRA voice components.";
  // Written without the executable flag, so starting it gives error 13 and not error 2.
  const auto not_executable = links.write("not-executable", "#!/bin/sh\necho hi\n");
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string audio;
    std::string error;
    // What must be left in tmp shows how far the run got: nothing when decoding fails, the WebM
    // alone when the conversion fails, both files from the model lookup onwards.
    bool webm_kept, wav_kept;
  };
  // "Zm9" has three characters where Base64 comes in groups of four; in "Zm9-" the dash is byte 45
  // at offset 3, counted from 0. /bin/false starts but writes nothing, so that case has no WAV.
  const std::vector<Case> cases = {
      {"missing padding", [] {}, "Zm9", "Invalid audio data: Invalid input length.", false, false},
      {"outside the alphabet", [] {}, "Zm9-", "Invalid audio data: Invalid symbol 45, offset 3.", false, false},
      {"ffmpeg fails", [&] { point("ffmpeg", "/bin/false"); }, clip1, "ffmpeg conversion failed", true, false},
      {"no ffmpeg", [&] { point("ffmpeg", std::nullopt); }, clip1,
       "ffmpeg not found: No such file or directory (os error 2). Install via: sudo apt install ffmpeg", true, false},
      {"no speech model", [&] { point("ffmpeg", "/usr/bin/ffmpeg"); std::filesystem::remove(models() / "ggml-base.en.bin"); },
       clip1,
       "Voice transcription model not found. Please reinstall LUMRA or check that voice components are installed.",
       true, true},
      {"whisper-cli fails", [&] {
         // The case before removed the model; without it this run would stop before whisper-cli is
         // started.
         std::ofstream(models() / "ggml-base.en.bin") << "ggml";
         // Three lines go to standard error, but the expected reason has two: the loading line is
         // left out and the others are joined with "; ".
         script({{"status", 1},
                 {"stderr", "whisper_model_load: loading model\nwhisper_model_load: invalid model data (bad magic)\n"
                            "error: failed to initialize whisper context\n"}});
       },
       clip1, "Transcription failed: whisper_model_load: invalid model data (bad magic); error: failed to initialize whisper context",
       true, true},
      {"whisper-cli fails silently", [&] { script({{"status", 3}}); }, clip1,
       "Transcription failed: whisper-cli exited with status 3", true, true},
      {"no whisper-cli", [&] { point("whisper-cli", std::nullopt); }, clip1,
       start_failure + "No such file or directory (os error 2)" + reinstall, true, true},
      // A program that cannot be executed is a start failure, not a
      // failed transcription with the shell's status 127.
      {"whisper-cli not executable", [&] { point("whisper-cli", not_executable); }, clip1,
       start_failure + "Permission denied (os error 13)" + reinstall, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Failed runs keep their files, so without this the checks below would see those of the case
    // before.
    std::filesystem::remove_all(app->data_dir() / "tmp");
    c.arrange();
    EXPECT_EQ(transcribe(c.audio), c.error);
    EXPECT_EQ(std::filesystem::exists(webm()), c.webm_kept);
    EXPECT_EQ(std::filesystem::exists(wav()), c.wav_kept);
  }
  // The next run overwrites what was left and cleans up after itself.
  point("whisper-cli", LUMRA_TEST_WHISPER);
  // The script still holds status 3 from the silent failure, which would make this run fail as
  // well.
  script({});
  // Both files of the last failed case are still there, so this run has to write over an existing
  // WebM and an existing WAV.
  EXPECT_TRUE(transcribe(clip2).is_object());
  EXPECT_FALSE(std::filesystem::exists(webm()));
}

// Four calls at once share the two fixed file names. Without the lock in transcribe() one call
// could transcribe another's clip, or remove files still in use.
TEST_F(VoiceHeadless, OverlappingTranscriptionsEachGetTheTextOfTheirOwnClip) {
  const std::string text1 = transcribe(clip1)["text"];
  const std::string text2 = transcribe(clip2)["text"];
  // If both clips gave the same text, a mix-up between calls could not be seen.
  ASSERT_NE(text1, text2);
  // The log starts only now, so the two runs above are not in it and exactly four lines are
  // expected. The delay stretches each run, so that overlapping ones would show.
  script({{"delay_ms", 150}, {"log", (links.path() / "runs.jsonl").string()}});
  std::vector<std::future<json>> calls;
  // Even calls send the first clip and odd ones the second, so neighbouring calls expect different
  // texts.
  for (int i = 0; i < 4; ++i)
    calls.push_back(std::async(std::launch::async, [&, i] { return transcribe(i % 2 ? clip2 : clip1); }));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[i].get()["text"], i % 2 ? text2 : text1) << i;

  // One at a time: no run began before the one before it had ended.
  std::vector<std::pair<int64_t, int64_t>> spans;
  std::istringstream runs(read_all(links.path() / "runs.jsonl"));
  for (std::string line; std::getline(runs, line);) {
    json run = json::parse(line);
    spans.emplace_back(run["start_ns"], run["end_ns"]);
  }
  ASSERT_EQ(spans.size(), 4u);
  std::sort(spans.begin(), spans.end());
  // After sorting by start time, comparing each run with the one before it is enough to rule out
  // any overlap.
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].first, spans[i - 1].second);
}

// Saves four notes over the interface, checks each answer and its recording on disk, then compares
// the stored notes with what was sent.
TEST_F(VoiceHeadless, VoiceNotesKeepTheRecordingAndANoteTitledByTheRules) {
  const std::string forty = "Forty characters of plain ASCII text ok.";
  // The title rule turns at 40 characters: this text must pass unchanged, and the next case adds
  // one character to get the three dots. An edit to the text would quietly move that edge.
  ASSERT_EQ(forty.size(), 40u);
  std::string thirty;  // 30 characters, 60 bytes
  // Each character takes two bytes, so a limit counted in bytes would cut this title at 40 of 60,
  // while one counted in characters leaves it whole.
  for (int i = 0; i < 30; ++i) thirty += "\u00e9";
  struct Case {
    json args;
    std::string title;
    std::string heading;
  };
  // The heading repeats the mode as it was sent, even "podcast", which is no known key, and says
  // "standard" when none was sent. An empty title still counts as given, so none is made from the
  // transcription.
  const std::vector<Case> cases = {
      {{{"transcription", forty}}, forty, "[Voice Note \u2014 standard]"},
      {{{"transcription", forty + "!"}, {"voiceMode", "lecture"}}, forty + "...", "[Voice Note \u2014 lecture]"},
      {{{"transcription", thirty}, {"voiceMode", "podcast"}}, thirty, "[Voice Note \u2014 podcast]"},
      {{{"transcription", "given title wins"}, {"title", ""}, {"projectId", "p1"}}, "", "[Voice Note \u2014 standard]"},
  };
  const std::string bytes = "\x1a\x45\xdf\xa3 not really webm \x00\xff";
  const std::string audio = encoding::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  std::map<std::string, std::string> saved;  // note id -> transcription
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    json args = c.args;
    args["audioBase64"] = audio;
    json answer = ipc("voice_save_note", args);
    ASSERT_EQ(answer["ok"], true) << answer;
    const json& value = answer["value"];
    std::vector<std::string> keys;
    for (const auto& [key, _] : value.items()) keys.push_back(key);
    // nlohmann::json sorts object keys, so this pins the exact set of keys and not the order they
    // were sent in.
    EXPECT_EQ(keys, (std::vector<std::string>{"audio_path", "note_id", "title", "transcription"}));
    EXPECT_EQ(value["title"], c.title);
    EXPECT_EQ(value["transcription"], c.args["transcription"]);
    const std::filesystem::path path = value["audio_path"].get<std::string>();
    EXPECT_EQ(path.parent_path(), app->data_dir() / "voice_notes");
    EXPECT_EQ(path.extension(), ".webm");
    EXPECT_EQ(path.stem().string().size(), 36u);
    // These bytes are no real clip, so the save must store the decoded audio as it is, without a
    // conversion.
    EXPECT_EQ(read_all(path), bytes);
    saved[value["note_id"]] = c.heading + "\n\n" + c.args["transcription"].get<std::string>();
  }
  json notes = ipc("get_notes")["value"];
  // Checked before the loop, which by itself would not notice a note that was never stored.
  ASSERT_EQ(notes.size(), cases.size());
  for (const json& note : notes) {
    ASSERT_TRUE(saved.contains(note["id"])) << note;
    // The preview must be the start of the note's content, heading included. It is compared over
    // its own length, so its limit is not fixed here.
    EXPECT_EQ(note["preview"], saved[note["id"]].substr(0, note["preview"].get<std::string>().size()));
    // This includes the note that was sent with projectId "p1".
    EXPECT_TRUE(note["scope_id"].is_null());
  }
  json bad = ipc("voice_save_note", {{"audioBase64", "Zm9 YmE="}, {"transcription", "x"}});
  // The space is byte 32 at offset 3: the decoder refuses white space instead of skipping it.
  EXPECT_EQ(bad["error"], "Invalid audio data: Invalid symbol 32, offset 3.");
  // Still one recording per saved note, so the refused call left no file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app->data_dir() / "voice_notes"), {}),
            static_cast<long>(cases.size()));
}

}  // namespace
}  // namespace lumra::voice
