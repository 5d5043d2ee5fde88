#pragma once
// The single handler of the interface's command calls: looks the name up,
// checks the declared arguments, runs the body now or as a task and
// answers exactly once.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/arg_view.h"
#include "lib/args.h"
#include "lib/command_catalog.h"
#include "state/app_handle.h"
#include "common/result.h"

namespace lumra::lib {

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

// Name -> body for the 95 commands; each command family puts its own in
// through a `register_*_commands(CommandTable&)`.
class CommandTable {
 public:
  // Fails for a name that is not one of the 95.
  Status set(std::string_view name, Handler handler);
  const Handler* find(std::string_view name) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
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

  // The mode of a command, for transports that route now-commands to
  // their own serial thread.
  static const CommandInfo* info(std::string_view name) { return find_command_info(name); }

 private:
  Answer run(const CommandInfo& info, const Payload& payload) const;

  CommandTable table_;
  state::Runtime& runtime_;
  mutable std::mutex state_mutex_;
  std::shared_ptr<state::AppState> state_;
};

}  // namespace lumra::lib
