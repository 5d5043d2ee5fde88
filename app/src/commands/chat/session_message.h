#pragma once
// The chat code's name for one entry of a tab's history; the record itself
// belongs to the application state, which keeps the histories.
#include "state/session_message.h"

namespace lumra::chat {

using state::SessionMessage;

}  // namespace lumra::chat
