#pragma once
// The chat commands: `chat_send` (one turn), `chat_send_image` (a turn with
// an image file from disk) and `cancel_chat` (stops a tab's running turn).
#include "commands/chat/turn/chat_turn.h"
#include "dispatch/dispatcher.h"

namespace lumra::chat::turn {

// chat_send and chat_send_image.
void register_chat_commands(dispatch::CommandTable& table, TurnDeps deps = {});

// cancel_chat.
void register_cancel_chat_command(dispatch::CommandTable& table);

// Image files larger than this are refused before they are read.
inline constexpr uint64_t MAX_IMAGE_FILE_BYTES = 256ull << 20;

}  // namespace lumra::chat::turn
