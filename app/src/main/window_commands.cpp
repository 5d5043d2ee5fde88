/*
 * Routes the `open_webview_url` command through a shared link to whatever function the window
 * shell has attached.
 */
#include "main/window_commands.h"

namespace lumra::main {

void WindowLink::attach(OpenWebviewUrl open_webview_url) {
  std::lock_guard guard(mutex_);
  open_webview_url_ = std::move(open_webview_url);
}

dispatch::Answer WindowLink::open_webview_url(const std::string& url) const {
  OpenWebviewUrl open;
  {
    std::lock_guard guard(mutex_);
    // Copied under the lock but called after it is released, so the callback may take its time or
    // call `attach` without deadlocking.
    open = open_webview_url_;
  }
  if (!open) return fail(kNoWindowText);
  return open(url);
}

void register_window_commands(dispatch::CommandTable& table, std::shared_ptr<const WindowLink> window) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"open_webview_url", Now, {{"url", Text}}},
                  [window](dispatch::CommandContext& ctx) -> dispatch::Answer {
                    return window->open_webview_url(ctx.args.text("url"));
                  });
}

}  // namespace lumra::main
