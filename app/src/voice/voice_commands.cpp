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
    return answer(transcribe(ctx.app, ctx.args.text("audioBase64"), ctx.args.opt_text("voiceMode")));
  });
  (void)table.set("voice_get_modes", [](CommandContext&) -> Answer { return voice_modes_json(); });
  (void)table.set("voice_save_note", [](CommandContext& ctx) -> Answer {
    auto state = ctx.state();
    if (!state) return fail(state.error());
    VoiceNoteRequest request;
    request.audio_base64 = ctx.args.text("audioBase64");
    request.transcription = ctx.args.text("transcription");
    request.title = ctx.args.opt_text("title");
    request.voice_mode = ctx.args.opt_text("voiceMode");
    // "projectId" is accepted but the note belongs to no project.
    return answer(save_voice_note(**state, request));
  });
}

}  // namespace lumra::voice
