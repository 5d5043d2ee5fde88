/*
 * Stores a voice recording as a new .webm file and its transcription as a note under a heading
 * with the mode. The steps run in turn, folder, decoding, file, note, and the first that fails
 * ends the save with its error. Nothing is rolled back.
 */
#include "voice/voice_note.h"

#include <system_error>

#include "common/text.h"
#include "encoding/base64.h"
#include "notes/notes.h"
#include "platform/write_file.h"
#include "store/ids.h"

namespace lumra::voice {

std::string voice_note_title(std::string_view transcription) {
  constexpr size_t kTitleCharacters = 40;
  const size_t end = text::byte_offset_of_char(transcription, kTitleCharacters);
  // Exactly 40 characters end at the size and come back whole; with 41, the first 40 are kept and
  // "..." is added.
  if (end >= transcription.size()) return std::string(transcription);
  return std::string(transcription.substr(0, end)) + "...";
}

Result<nlohmann::ordered_json> save_voice_note(state::AppState& state, const VoiceNoteRequest& request) {
  const std::filesystem::path folder = state.data_dir / "voice_notes";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that already exists is not an error.
  if (ec) return fail(platform::os_error_text(ec.value()));
  const std::filesystem::path path = folder / (store::new_id() + ".webm");
  auto audio = encoding::base64_decode(request.audio_base64);
  if (!audio) return fail("Invalid audio data: " + audio.error());
  // A view into the decoded buffer, so audio must outlive the write.
  const std::string_view bytes(reinterpret_cast<const char*>(audio->data()), audio->size());
  if (auto written = platform::write_file_whole(path, bytes); !written)
    return fail("Failed to save audio: " + written.error());

  // A title given as an empty string is kept; just a missing one is derived.
  const std::string title = request.title ? *request.title : voice_note_title(request.transcription);
  const std::string content =
      "[Voice Note \u2014 " + request.voice_mode.value_or("standard") + "]\n\n" + request.transcription;
  auto note = state::with_store(state, [&](store::LocalStore& store) {
    return store::note_create(store, title, content, std::nullopt);
  });
  if (!note) return fail(note.error());

  nlohmann::ordered_json out;
  out["audio_path"] = text::utf8_lossy(path.string());
  out["note_id"] = note->id;
  out["title"] = title;
  out["transcription"] = request.transcription;
  return out;
}

}  // namespace lumra::voice
