/*
 * Lends the shell's window operation to the `open_webview_url` command through a shared link,
 * which answers with an error until an operation is attached.
 */
#include "lib/window_commands.h"

namespace lumra::lib {

void WindowLink::attach(OpenWebviewUrl open_webview_url) {
  std::lock_guard guard(mutex_);
  open_webview_url_ = std::move(open_webview_url);
}

Answer WindowLink::open_webview_url(const std::string& url) const {
  OpenWebviewUrl open;
  {
    // Only the copy is made under the lock, so a slow open cannot hold up `attach`.
    std::lock_guard guard(mutex_);
    open = open_webview_url_;
  }
  if (!open) return fail(kNoWindowText);
  return open(url);
}

void register_window_commands(CommandTable& table, std::shared_ptr<const WindowLink> window) {
  (void)table.set("open_webview_url", [window](CommandContext& ctx) -> Answer {
    return window->open_webview_url(ctx.args.text("url"));
  });
}

}  // namespace lumra::lib
