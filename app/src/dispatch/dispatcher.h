#pragma once
// The single handler of the interface's command calls: looks the name up,
// checks the declared arguments, runs the body now or as a task and
// answers exactly once.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/arg_view.h"
#include "dispatch/args.h"
#include "dispatch/command_info.h"
#include "state/app_handle.h"
#include "common/result.h"

namespace lumra::dispatch {

using Answer = Result<nlohmann::ordered_json>;
using Reply = std::function<void(Answer)>;

struct CommandContext {
  std::string_view name;
  const Payload& payload;
  ArgView args;
  state::AppHandle app;

  // The managed state, or the shell's "state not managed" text.
  Result<state::AppState*> state() const;
};

using Handler = std::function<Answer(CommandContext&)>;

// Name -> declaration and body. Each command family declares its commands
// beside their bodies through a `register_*_commands(CommandTable&)`; the
// declarations, in the order they were added, are the catalogue.
class CommandTable {
 public:
  CommandTable() = default;
  // The commands of `declared` without bodies: each is answered as not
  // found until `set` gives it one.
  explicit CommandTable(std::span<const CommandInfo> declared);

  // Declares a command with its body; fails for a name already declared.
  Status add(CommandInfo info, Handler handler);
  // Gives a declared command another body; fails for a name not declared.
  Status set(std::string_view name, Handler handler);

  // The declaration of `name` (byte-exact), or nullptr.
  const CommandInfo* info(std::string_view name) const;
  // The body of `name`, or nullptr when it has none.
  const Handler* find(std::string_view name) const;
  std::span<const CommandInfo> catalog() const { return infos_; }

 private:
  std::vector<CommandInfo> infos_;
  std::vector<Handler> handlers_;  // beside infos_
  std::map<std::string, std::size_t, std::less<>> index_;
};

// The rejection the shell gives a name that is no command; also the
// answer to a command of the catalogue that a table holds no body for.
std::string command_not_found(std::string_view name);

class Dispatcher {
 public:
  Dispatcher(CommandTable table, state::Runtime& runtime);

  // Puts the state under management; commands reach it from then on.
  void manage(std::shared_ptr<state::AppState> state);
  state::AppHandle handle() const;

  // True when `name` is a command (its answer is sent or will be sent
  // through `reply`); false otherwise, with `reply` not called. Commands
  // of mode now run before this returns, on the calling thread.
  bool invoke(const std::string& name, Payload payload, Reply reply);

  // The declaration of a command, for transports that route now-commands
  // to their own serial thread.
  const CommandInfo* info(std::string_view name) const { return table_.info(name); }

 private:
  Answer run(const CommandInfo& info, const Payload& payload) const;

  CommandTable table_;
  state::Runtime& runtime_;
  mutable std::mutex state_mutex_;
  std::shared_ptr<state::AppState> state_;
};

}  // namespace lumra::dispatch
