/*
 * Connects the window shell to the application. shell_host copies the window settings and grants
 * from the manifest and fills in callbacks for command calls, embedded assets, readiness and exit.
 * run_desktop creates the runtime and the dispatcher, lends the dispatcher to those callbacks and
 * stays in the shell until it ends.
 */
#include "lib/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "assets/resolve.h"
#include "lib/command_families.h"
#include "lib/exit_handling.h"
#include "lib/setup.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "shell/shell.h"

namespace lumra::lib {
shell::ShellHost shell_host(const manifest::AppContext& context, Dispatcher& dispatcher) {
  const manifest::AppManifest& m = context.manifest;
  // The manifest must list at least one window, since front() on an empty list is undefined. Only
  // the first is used.
  const manifest::WindowConfig& w = m.windows.front();
  shell::ShellHost host;
  host.window.label = w.label;
  host.window.title = w.title;
  host.window.start_page = w.url;
  host.window.width = w.width;
  host.window.height = w.height;
  host.window.min_width = w.min_width;
  host.window.min_height = w.min_height;
  host.window.resizable = w.resizable;
  host.window.icon_rgba.assign(m.window_icon_rgba.begin(), m.window_icon_rgba.end());
  host.product_name = m.product_name;
  host.version = m.version.text();
  host.identifier = m.identifier;
  for (const auto& [module, commands] : m.capability.grants)
    for (const auto& command : commands) host.granted.insert(module + "|" + command);

  host.invoke = [&dispatcher](shell::Invocation call, shell::Reply reply) {
    Payload payload = call.bytes ? Payload::bytes(std::move(*call.bytes))
                                 : Payload::json(nlohmann::json::parse(call.args.dump()));
    // invoke gets a copy of reply and does not call it when it returns false, so an unknown name
    // is still answered exactly once.
    if (!dispatcher.invoke(call.name, std::move(payload), reply)) reply(fail(command_not_found(call.name)));
  };
  const manifest::EmbeddedAssets assets = context.assets;
  // Captured by value, because the callback runs after this function's locals are gone.
  host.asset = [assets](std::string_view path) -> std::optional<shell::Asset> {
    auto resolved = assets::resolve_request(assets, path);
    if (!resolved) return std::nullopt;
    return shell::Asset{std::move(resolved->bytes), std::move(resolved->content_type)};
  };
  host.on_ready = [&dispatcher](shell::EventEmitter emit) {
    auto app = app_setup(dispatcher, default_setup_hooks());
    if (!app) platform::fatal("Failed to setup app: " + app.error());
    app->state->events.subscribe(
        [emit](const std::string& name, const nlohmann::ordered_json& payload) { emit(name, payload); });
  };
  host.on_exit = [] { on_exit(); };
  host.web_data_dir = (platform::app_data_dir() / "webview").string();
  return host;
}

int run_desktop(const manifest::AppContext& context) {
  state::Runtime runtime;
  Dispatcher dispatcher(build_command_table(), runtime);
  int status = shell::run_shell(shell_host(context, dispatcher));
  // _Exit skips destructors and does not flush streams, so buffered output would be lost without
  // this call.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace lumra::lib
