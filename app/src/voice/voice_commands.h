#pragma once
// The voice commands in the dispatcher's table.
#include "dispatch/dispatcher.h"

namespace lumra::voice {

// `voice_transcribe`, `voice_get_modes` and `voice_save_note`.
void register_voice_commands(dispatch::CommandTable& table);

}  // namespace lumra::voice
