/*
 * Turns a Base64 clip into text by way of two files in the data directory. The decoded bytes go to
 * a WebM file, ffmpeg makes a WAV of it, whisper-cli reads that, and its output is cleaned and
 * returned with the texts of the chosen mode. The file names are fixed, so a process-wide lock is
 * held from the first write to the removal of both files. Each step returns early with its own
 * message, and what is on disk by then stays there.
 */
#include "voice/transcribe.h"

#include <fmt/format.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <system_error>

#include "common/text.h"
#include "encoding/base64.h"
#include "mlx/log.h"
#include "mlx/program_failure.h"
#include "platform/write_file.h"
#include "voice/programs.h"
#include "voice/transcript.h"
#include "voice/voice_mode.h"

namespace lumra::voice {
namespace {

// A local static is created on first use, safely across threads, and is one for the process, so
// calls on different application states wait for each other too.
std::mutex& transcription_lock() {
  static std::mutex lock;
  return lock;
}

// run_whisper on the blocking pool, awaited. The outer error is the task's
// own failure (a job that threw), the inner one the failure to start.
Result<Result<ProgramEnd>> run_whisper_on_pool(const state::AppHandle& app, std::string binary, std::filesystem::path model,
                                       std::filesystem::path wav) {
  // Without a runtime there is no pool, and the program runs on the calling thread.
  if (!app.runtime) return run_whisper(binary, model, wav);
  // The job holds a share of the promise, which keeps it alive until the job has set it.
  auto done = std::make_shared<std::promise<Result<ProgramEnd>>>();
  std::future<Result<ProgramEnd>> result = done->get_future();
  app.runtime->blocking.spawn([done, binary = std::move(binary), model = std::move(model), wav = std::move(wav)] {
    try {
      done->set_value(run_whisper(binary, model, wav));
    } catch (...) {
      // Carries the exception to result.get() below, which throws it again on the waiting thread.
      done->set_exception(std::current_exception());
    }
  });
  try {
    // Blocks until the job ends, so the lock held by transcribe() covers the whole run. A program
    // that could not start is still a value here: only the inner Result has failed.
    return result.get();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

// Its error lines, bounded (a failed run prints its whole set-up first),
// or how it ended when it printed none.
std::string whisper_failure(const ProgramEnd& end) {
  std::string reason = mlx::failure_reason_of_output(end.err);
  if (!reason.empty()) return reason;
  if (end.exit_status >= 0) return "whisper-cli exited with status " + std::to_string(end.exit_status);
  return "whisper-cli was stopped by a signal";
}

}  // namespace

Status convert_to_wav(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::string program = ffmpeg_program();
  // A failed run leaves its WAV behind and standard input is the null device, so ffmpeg could not
  // ask whether to overwrite; -y answers beforehand.
  auto end = run_to_end(ProgramRun{program,
                                   {"-y", "-i", input.string(), "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le",
                                    output.string()},
                                   false});
  if (!end) return fail("ffmpeg not found: " + end.error() + ". Install via: sudo apt install ffmpeg");
  if (!end->success) return fail("ffmpeg conversion failed");
  return {};
}

Result<ProgramEnd> run_whisper(const std::string& binary, const std::filesystem::path& model,
                               const std::filesystem::path& wav) {
  // Both outputs are needed: standard output is the transcript, standard error gives the reason
  // when the run fails.
  return run_to_end(
      ProgramRun{binary, {"-m", model.string(), "-f", wav.string(), "--no-timestamps", "-l", "en"}, true});
}

Result<nlohmann::ordered_json> transcribe(const state::AppHandle& app, const std::string& audio_base64,
                                          const std::optional<std::string>& voice_mode) {
  if (!app.state) return fail("Local state not available");
  // Decoded before the lock is taken, so bad audio is refused without waiting for a running
  // transcription and without touching its files.
  auto audio = encoding::base64_decode(audio_base64);
  if (!audio) return fail("Invalid audio data: " + audio.error());

  // Overlapping transcriptions would overwrite each other's files.
  std::lock_guard<std::mutex> one_at_a_time(transcription_lock());
  const std::filesystem::path tmp = app.state->data_dir / "tmp";
  // With an error code instead of exceptions, a folder that already exists is no error and a real
  // failure becomes a message.
  std::error_code ec;
  std::filesystem::create_directories(tmp, ec);
  if (ec) return fail(platform::os_error_text(ec.value()));
  const std::filesystem::path webm = tmp / "voice_input.webm";
  const std::filesystem::path wav = tmp / "voice_input.wav";
  // A view of the decoded bytes, not a copy; `audio` must stay unchanged until the write is done.
  const std::string_view bytes(reinterpret_cast<const char*>(audio->data()), audio->size());
  if (auto written = platform::write_file_whole(webm, bytes); !written)
    return fail("Failed to write audio: " + written.error());

  if (auto converted = convert_to_wav(webm, wav); !converted) return fail(converted.error());
  // Looked up only after the conversion, so a missing model leaves both files behind.
  auto model = whisper_model_path(app.state->data_dir);
  if (!model)
    return fail(
        "Voice transcription model not found. Please reinstall LUMRA or check that voice components are "
        "installed.");
  const std::string binary = whisper_binary_path();
  mlx::logger()->info("Transcribing: {:?} with model {:?}", wav.string(), model->string());

  // Three failures are told apart below: the job threw, the program did not start, or it ran and
  // ended badly.
  auto task = run_whisper_on_pool(app, binary, *model, wav);
  if (!task) return fail("Transcription task failed: " + task.error());
  const Result<ProgramEnd>& whisper = *task;
  if (!whisper)
    return fail("Failed to start transcription engine: " + whisper.error() +
                ". Please reinstall LUMRA voice components.");
  if (!whisper->success) return fail("Transcription failed: " + whisper_failure(*whisper));
  std::string text = clean_transcript(whisper->out);
  // Returns before the files are removed, so a clip without speech keeps both.
  if (text.empty()) return fail("No speech detected in audio");

  ::unlink(webm.c_str());
  ::unlink(wav.c_str());
  // A missing or unknown key gives Standard, so the mode never makes a finished transcription
  // fail.
  const VoiceModeTexts& mode = texts_of(parse_voice_mode(voice_mode));
  // ordered_json keeps the keys in the order they are set here.
  nlohmann::ordered_json out;
  out["mode"] = mode.display;
  out["summarization_prompt"] = mode.prompt;
  out["text"] = std::move(text);
  return out;
}

}  // namespace lumra::voice
