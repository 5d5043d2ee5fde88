#pragma once
// The chat commands: `chat_send` (one turn), `chat_send_image` (a turn with
// an image file from disk) and `cancel_chat` (stops a tab's running turn).
#include "commands/chat/turn/chat_turn.h"
#include "lib/dispatcher.h"

namespace lumra::chat::turn {

void register_chat_commands(lib::CommandTable& table, TurnDeps deps = {});

// Image files larger than this are refused before they are read.
inline constexpr uint64_t MAX_IMAGE_FILE_BYTES = 256ull << 20;

}  // namespace lumra::chat::turn
