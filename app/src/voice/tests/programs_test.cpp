// Which programs voice starts and how it runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"
#include "voice/programs.h"
#include "voice/run_program.h"

namespace lumra::voice {
namespace {

using lumra::testing::ScopedEnv;
using lumra::testing::TempDir;

// Candidates are added from the lowest rank to the highest, so each new file must displace the
// answer before it: bare name, dev bin, the folder beside the executable, then lib/lumra-ai/bin
// under the same prefix.
TEST(WhisperLookup, OverrideThenInstallFoldersThenDevBinThenPath) {
  TempDir prefix, dev;
  ScopedEnv env;
  env.unset("LUMRA_WHISPER").set("LUMRA_APP_DIR", dev.path().string());
  // No file is ever written at this path; the install folders are worked out from the path alone.
  const auto exe = prefix.path() / "bin" / "lumra-ai";

  EXPECT_EQ(whisper_binary_path_from(exe), "whisper-cli");
  const auto dev_bin = dev.write("bin/whisper-cli", "", true);
  EXPECT_EQ(whisper_binary_path_from(exe), dev_bin.string());
  // With no known executable path the install folders are skipped and the search goes on to the
  // dev bin.
  EXPECT_EQ(whisper_binary_path_from(std::nullopt), dev_bin.string());
  const auto beside = prefix.write("bin/whisper-cli", "", true);
  EXPECT_EQ(whisper_binary_path_from(exe), beside.string());
  const auto installed = prefix.write("lib/lumra-ai/bin/whisper-cli", "", true);
  EXPECT_EQ(whisper_binary_path_from(exe), installed.string());
  // An executable at the top of the file system has no install folders.
  EXPECT_EQ(whisper_binary_path_from(std::filesystem::path("/lumra-ai")), dev_bin.string());
  // The override is taken as given, even when nothing is there.
  env.set("LUMRA_WHISPER", "/nowhere/whisper-cli");
  EXPECT_EQ(whisper_binary_path_from(exe), "/nowhere/whisper-cli");
}

TEST(FfmpegLookup, OverrideThenDevBinThenPath) {
  TempDir dev;
  ScopedEnv env;
  env.unset("LUMRA_FFMPEG").set("LUMRA_APP_DIR", dev.path().string());
  EXPECT_EQ(ffmpeg_program(), "ffmpeg");
  const auto dev_bin = dev.write("bin/ffmpeg", "", true);
  EXPECT_EQ(ffmpeg_program(), dev_bin.string());
  // An empty override still counts as set, so the dev bin written above must not win.
  env.set("LUMRA_FFMPEG", "");
  EXPECT_EQ(ffmpeg_program(), "");
}

TEST(WhisperModel, OnlyTheModelsFolderOfTheDataDirectory) {
  TempDir data;
  // The folder is empty here, so the lookup must give no path at all rather than one that leads
  // nowhere.
  EXPECT_FALSE(whisper_model_path(data.path()));
  const auto model = data.write("models/ggml-base.en.bin");
  EXPECT_EQ(whisper_model_path(data.path()), model);
}

TEST(RunToEnd, StartFailuresAreErrorsNotExitStatuses) {
  TempDir dir;
  const auto not_executable = dir.write("plain.sh", "#!/bin/sh\necho hi\n");
  // Executable, but without a "#!" line, so the kernel refuses it with error 8. A fallback to a
  // shell, as execvp does, would run the words as a script and lose this error.
  const auto no_interpreter = dir.write("text", "just words\n", true);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {(dir.path() / "missing").string(), "No such file or directory (os error 2)"},
      {"lumra-no-such-program-anywhere", "No such file or directory (os error 2)"},
      {not_executable.string(), "Permission denied (os error 13)"},
      {no_interpreter.string(), "Exec format error (os error 8)"},
      {dir.path().string(), "Permission denied (os error 13)"},
  };
  for (const auto& [program, error] : cases) {
    // The child's failure to execute has to come back as a failed Result; an end with a shell-like
    // status 127 would pass for a program that ran.
    auto end = run_to_end({program, {}, true});
    ASSERT_FALSE(end) << program;
    EXPECT_EQ(end.error(), error) << program;
  }
}

TEST(RunToEnd, BothOutputsAreReadTogetherAndStdinIsEmpty) {
  // 1 MiB on standard error before anything on standard output: a reader
  // that drained one pipe after the other would wait for ever.
  auto end = run_to_end({"/bin/sh",
                         {"-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2; read line; echo \"out:$line:$?\"; exit 3"},
                         true});
  ASSERT_TRUE(end) << end.error();
  EXPECT_FALSE(end->success);
  EXPECT_EQ(end->exit_status, 3);
  EXPECT_EQ(end->err, std::string(1048576, 'e'));
  // The line is empty and read's own status is 1, hence "out:" + "" + ":1"; the 3 checked above
  // comes from the exit that follows.
  EXPECT_EQ(end->out, "out::1\n");  // read met end of file at once

  // $$ is the shell's own process id, so the child dies by signal 9. It did start, so the Result
  // holds an end, with -1 in place of a status.
  auto killed = run_to_end({"/bin/sh", {"-c", "kill -9 $$"}, true});
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->success);
  EXPECT_EQ(killed->exit_status, -1);
}

}  // namespace
}  // namespace lumra::voice
