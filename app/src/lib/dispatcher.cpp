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

Status CommandTable::set(std::string_view name, Handler handler) {
  if (!find_command_info(name)) return fail("no command named " + std::string(name));
  handlers_.insert_or_assign(std::string(name), std::move(handler));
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
  // Declared arguments first, in table order: the first failure is the
  // answer and no part of the body runs. Bodies then read them unchecked.
  Args args(info.name, payload);
  for (const auto& decl : info.args) {
    if (auto checked = args.check(decl); !checked) return fail(checked.error());
  }
  // Answered rather than refused: the transports wait for every command
  // of the catalogue to answer.
  const Handler* handler = table_.find(info.name);
  if (!handler) return fail(command_not_found(info.name));
  CommandContext context{info.name, payload, args, handle()};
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
