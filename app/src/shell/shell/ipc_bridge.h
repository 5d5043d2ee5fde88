#pragma once
// The webview side of the IPC bridge: the script-message handler with reply
// that receives {"cmd", "args"} from the page and answers it with one
// envelope, now or later.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/envelope.h"
#include "shell/shell_host.h"

namespace lumra::shell {

// Answers one command; callable once, from any thread. The answer reaches
// the page on the main thread. A responder dropped unanswered answers the
// error "Command ended without an answer", so no page promise hangs.
using Responder = std::function<void(Result<Answer>)>;

// Receives each command on the main thread.
using CommandRouter = std::function<void(Invocation call, Responder)>;

// Registers the handler on `manager`; `router` must outlive the returned
// signal connection (disconnect it with g_signal_handler_disconnect).
gulong install_ipc_handler(WebKitUserContentManager* manager, const CommandRouter* router);

}  // namespace lumra::shell
