/*
 * Joins the application to the window shell. `run_desktop` opens the window module, creates the
 * runtime, the dispatcher and one window link, and gives the shell a host full of callbacks.
 * Commands flow from the shell through `invoke` to the dispatcher, and events flow back through
 * the emitter that arrives in `on_ready`, where setup also runs. The process ends as soon as the
 * shell returns.
 */
#include "main/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "main/command_families.h"
#include "dispatch/exit_handling.h"
#include "main/setup.h"
#include "main/window_assets.h"
#include "platform/embedded_module.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "shell/manifest_host.h"
#include "shell/window_module.h"

namespace lumra::main {
shell::ShellHost shell_host(const manifest::AppContext& context, dispatch::Dispatcher& dispatcher,
                            std::shared_ptr<WindowLink> window,
                            const std::function<void(state::AppHandle)>& on_setup) {
  shell::ShellHost host;
  shell::apply_manifest(host, context.manifest);

  host.invoke = [&dispatcher](shell::Invocation call, shell::Reply reply) {
    // Bytes win over `args` when both are there. The shell's ordered JSON becomes the dispatcher's
    // plain JSON by way of its text.
    dispatch::Payload payload = call.bytes ? dispatch::Payload::bytes(std::move(*call.bytes))
                                 : dispatch::Payload::json(nlohmann::json::parse(call.args.dump()));
    // `reply` is not moved into the call, because a false return means the name is unknown and the
    // answer must be given here.
    if (!dispatcher.invoke(call.name, std::move(payload), reply)) reply(fail(dispatch::command_not_found(call.name)));
  };
  host.asset = window_asset_lookup(context.assets);
  host.on_ready = [&dispatcher, on_setup](shell::EventEmitter emit) {
    auto app = app_setup(dispatcher, default_setup_hooks());
    if (!app) platform::fatal("Failed to setup app: " + app.error());
    // Subscribed before `on_setup` runs, so events raised by that callback already reach the
    // window.
    app->state->events.subscribe(
        [emit](const std::string& name, const nlohmann::ordered_json& payload) { emit(name, payload); });
    if (on_setup) on_setup(*app);
  };
  // The window commands' arguments are the dispatcher's to check; the
  // shell only lends the window operation itself.
  host.on_window_ops = [window](shell::WindowOps ops) { window->attach(std::move(ops.open_webview_url)); };
  host.on_exit = [] { dispatch::on_exit(); };
  host.web_data_dir = (platform::app_data_dir() / "webview").string();
  return host;
}

int run_desktop(const manifest::AppContext& context, const std::function<void(state::AppHandle)>& on_setup) {
  auto window_module =
      platform::open_embedded_api<shell::WindowModule>("lumra-window", shell::window_module_image(), shell::kWindowModuleEntry);
  if (!window_module) {
    std::fprintf(stderr, "lumra-ai: %s; start it with --headless\n", window_module.error().c_str());
    return 2;
  }

  state::Runtime runtime;
  // The command table and the host must share this one link; with two, the command would still
  // answer that there is no window after the shell had attached its operation.
  auto window = std::make_shared<WindowLink>();
  dispatch::Dispatcher dispatcher(build_command_table(window), runtime);
  int status = (*window_module)->run_shell(shell_host(context, dispatcher, window, on_setup));
  // `_Exit` flushes no streams and runs no destructors, so standard output is flushed by hand and
  // the runtime and dispatcher are never torn down.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace lumra::main
