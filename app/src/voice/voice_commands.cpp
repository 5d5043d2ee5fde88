/*
 * Registers three commands in a dispatch table, each with its argument list and a handler. The two
 * that take audio ask the context for the state first and stop with its error if that fails, then
 * turn the called function's Result into an Answer through one template. The mode list needs no
 * state and is returned directly.
 */
#include "voice/voice_commands.h"

#include "voice/transcribe.h"
#include "voice/voice_mode.h"
#include "voice/voice_note.h"

namespace lumra::voice {
namespace {

using dispatch::Answer;
using dispatch::CommandContext;

// Carries an error over through fail and moves a value out of the Result, which is taken by value
// for that.
template <class T>
Answer answer(Result<T> result) {
  if (!result) return fail(result.error());
  return std::move(*result);
}

}  // namespace

void register_voice_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"voice_transcribe", Task, {{"audioBase64", Text}, {"voiceMode", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    // The state is not passed to transcribe; this check ends the command before
                    // the audio is handed over.
                    auto state = ctx.state();
                    if (!state) return fail(state.error());
                    return answer(transcribe(ctx.app, ctx.args.text("audioBase64"), ctx.args.opt_text("voiceMode")));
                  });
  (void)table.add({"voice_get_modes", Now, {}}, [](CommandContext&) -> Answer { return voice_modes_json(); });
  (void)table.add({"voice_save_note",
                   Task,
                   {{"audioBase64", Text},
                    {"transcription", Text},
                    {"title", OptText},
                    {"voiceMode", OptText},
                    {"projectId", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    auto state = ctx.state();
                    if (!state) return fail(state.error());
                    VoiceNoteRequest request;
                    request.audio_base64 = ctx.args.text("audioBase64");
                    request.transcription = ctx.args.text("transcription");
                    // A missing title stays nullopt, which makes save_voice_note derive one.
                    request.title = ctx.args.opt_text("title");
                    request.voice_mode = ctx.args.opt_text("voiceMode");
                    // "projectId" is accepted but the note belongs to no project.
                    return answer(save_voice_note(**state, request));
                  });
}

}  // namespace lumra::voice
