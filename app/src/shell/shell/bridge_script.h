#pragma once
// The page side of the IPC bridge, injected at document start into the top
// frame of window `main` only.
//
// window.__LUMRA_IPC__:
//   invoke(cmd, args?)  -> Promise: resolves with the command's value,
//                          rejects with its error text (a plain string);
//   listen(event, fn)   -> Promise<unlisten function>; fn gets
//                          {event, id, payload};
//   unlisten(event, id);
//   __emitBatch(text)   the shell's only way in: a JSON text holding
//                          [[name, payload], ...], parsed, never run;
//   __beforeClose()     sends "beforeunload" and "pagehide" and resolves
//                          once the calls in flight are answered (<= 2 s).
// Messages go to the script-message handler "lumraIpc" as the JSON text
// {"cmd": name, "args": {...}}.
#include <string>
#include <string_view>

namespace lumra::shell {

inline constexpr std::string_view kMessageHandler = "lumraIpc";
inline constexpr std::string_view kBridgeGlobal = "__LUMRA_IPC__";
// Sent by the bridge once it is installed; the shell then starts
// delivering events into this document.
inline constexpr std::string_view kReadyCommand = "__lumra_bridge_ready";

// The bridge followed by the plugins' page scripts in plugin order (shell
// link clicks, dialog alert/confirm, notification shim).
const std::string& bridge_script();

}  // namespace lumra::shell
