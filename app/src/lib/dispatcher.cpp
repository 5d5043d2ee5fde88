#include "lib/dispatcher.h"

namespace lumra::lib {

Result<state::AppState*> CommandContext::state() const {
  if (!app.state) {
    return fail("state not managed for field `state` on command `" + std::string(name) +
                "`. You must call `.manage()` before using this command");
  }
  return app.state.get();
}

std::string command_not_found(std::string_view name) { return "Command " + short_prefix(name) + " not found"; }

std::string command_not_available(std::string_view name) {
  return "Command not available yet: " + std::string(name);
}

CommandTable::CommandTable() {
  for (const auto& info : command_catalog()) {
    std::string name(info.name);
    handlers_[name] = [name](CommandContext&) -> Answer { return fail(command_not_available(name)); };
  }
}

Status CommandTable::set(std::string_view name, Handler handler) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return fail("no command named " + std::string(name));
  it->second = std::move(handler);
  return {};
}

const Handler* CommandTable::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

Dispatcher::Dispatcher(CommandTable table, state::Runtime& runtime) : table_(std::move(table)), runtime_(runtime) {}

void Dispatcher::manage(std::shared_ptr<state::AppState> state) {
  std::lock_guard guard(state_mutex_);
  state_ = std::move(state);
}

state::AppHandle Dispatcher::handle() const {
  std::lock_guard guard(state_mutex_);
  return {state_, &runtime_};
}

Answer Dispatcher::run(const CommandInfo& info, const Payload& payload) const {
  CommandContext context{info.name, payload, Args(info.name, payload), handle()};
  // Declared arguments first, in table order: the first failure is the
  // answer and no part of the body runs.
  for (const auto& decl : info.args) {
    if (auto checked = context.args.check(decl); !checked) return fail(checked.error());
  }
  const Handler* handler = table_.find(info.name);
  try {
    return (*handler)(context);
  } catch (const std::exception& e) {
    // A body that throws still answers, so the page's call settles.
    return fail(e.what());
  }
}

bool Dispatcher::invoke(const std::string& name, Payload payload, Reply reply) {
  const CommandInfo* info = find_command_info(name);
  if (!info) return false;
  if (info->mode == Mode::Now) {
    reply(run(*info, payload));
    return true;
  }
  runtime_.workers.spawn([this, info, payload = std::move(payload), reply = std::move(reply)] {
    reply(run(*info, payload));
  });
  return true;
}

}  // namespace lumra::lib
