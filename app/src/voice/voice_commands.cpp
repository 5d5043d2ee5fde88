#include "voice/voice_commands.h"

#include "voice/transcribe.h"
#include "voice/voice_mode.h"
#include "voice/voice_note.h"

namespace lumra::voice {
namespace {

using lib::Answer;
using lib::CommandContext;

template <class T>
Answer answer(Result<T> result) {
  if (!result) return fail(result.error());
  return std::move(*result);
}

}  // namespace

void register_voice_commands(lib::CommandTable& table) {
  (void)table.set("voice_transcribe", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    auto audio = ctx.args.text("audioBase64");
    if (!audio) return fail(audio.error());
    auto mode = ctx.args.opt_text("voiceMode");
    if (!mode) return fail(mode.error());
    return answer(transcribe(ctx.app, *audio, *mode));
  });
  (void)table.set("voice_get_modes", [](CommandContext&) -> Answer { return voice_modes_json(); });
  (void)table.set("voice_save_note", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    VoiceNoteRequest request;
    auto audio = ctx.args.text("audioBase64");
    if (!audio) return fail(audio.error());
    auto transcription = ctx.args.text("transcription");
    if (!transcription) return fail(transcription.error());
    auto title = ctx.args.opt_text("title");
    if (!title) return fail(title.error());
    auto mode = ctx.args.opt_text("voiceMode");
    if (!mode) return fail(mode.error());
    request.audio_base64 = std::move(*audio);
    request.transcription = std::move(*transcription);
    request.title = std::move(*title);
    request.voice_mode = std::move(*mode);
    // "projectId" is accepted but the note belongs to no project.
    return answer(save_voice_note(**state, request));
  });
}

}  // namespace lumra::voice
