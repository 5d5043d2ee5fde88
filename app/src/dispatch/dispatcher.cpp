/*
 * Carries a named call to its answer: invoke looks the name up, then calls run on the same thread
 * or on the worker pool, and run checks the arguments before it calls the body. The table is
 * filled before it is moved in and no Dispatcher method changes it later, so calls read it without
 * a lock; only the managed state needs the mutex.
 */
#include "dispatch/dispatcher.h"

namespace lumra::dispatch {

Result<state::AppState*> CommandContext::state() const {
  if (!app.state) {
    return fail("state not managed for field `state` on command `" + std::string(name) +
                "`. You must call `.manage()` before using this command");
  }
  return app.state.get();
}

std::string command_not_found(std::string_view name) { return "Command " + short_prefix(name) + " not found"; }

CommandTable::CommandTable(std::span<const CommandInfo> declared) {
  for (const CommandInfo& info : declared) (void)add(info, nullptr);
}

// infos_ and handlers_ grow together and index_ holds their shared position, so the third command
// added gets 2. The duplicate test comes first so that a refused command changes none of them.
// Growth may move the elements, so pointers from info or find must not be kept across an add.
Status CommandTable::add(CommandInfo info, Handler handler) {
  if (index_.contains(info.name)) return fail("command " + std::string(info.name) + " is declared twice");
  index_.emplace(std::string(info.name), infos_.size());
  infos_.push_back(std::move(info));
  handlers_.push_back(std::move(handler));
  return {};
}

Status CommandTable::set(std::string_view name, Handler handler) {
  auto it = index_.find(name);
  if (it == index_.end()) return fail("no command named " + std::string(name));
  handlers_[it->second] = std::move(handler);
  return {};
}

const CommandInfo* CommandTable::info(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &infos_[it->second];
}

const Handler* CommandTable::find(std::string_view name) const {
  auto it = index_.find(name);
  if (it == index_.end() || !handlers_[it->second]) return nullptr;
  return &handlers_[it->second];
}

Dispatcher::Dispatcher(CommandTable table, state::Runtime& runtime) : table_(std::move(table)), runtime_(runtime) {}

void Dispatcher::manage(std::shared_ptr<state::AppState> state) {
  std::lock_guard guard(state_mutex_);
  state_ = std::move(state);
}

// Copies the pointer under the lock, so a call keeps the state it started with even if manage
// replaces it meanwhile.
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
  CommandContext context{info.name, payload, ArgView(args, &info), handle()};
  try {
    return (*handler)(context);
  } catch (const std::exception& e) {
    // A body that throws still answers, so the page's call settles.
    return fail(e.what());
  }
}

bool Dispatcher::invoke(const std::string& name, Payload payload, Reply reply) {
  const CommandInfo* info = table_.info(name);
  if (!info) return false;
  if (info->mode == Mode::Now) {
    reply(run(*info, payload));
    return true;
  }
  // info points into table_, which stays in place; payload and reply are moved in because invoke
  // returns before the task is done. The task uses this, so the dispatcher must outlive it.
  runtime_.workers.spawn([this, info, payload = std::move(payload), reply = std::move(reply)] {
    reply(run(*info, payload));
  });
  return true;
}

}  // namespace lumra::dispatch
