#pragma once
// The voice commands in the dispatcher's table.
#include "lib/dispatcher.h"

namespace lumra::voice {

// `voice_transcribe`, `voice_get_modes` and `voice_save_note`.
void register_voice_commands(lib::CommandTable& table);

}  // namespace lumra::voice
