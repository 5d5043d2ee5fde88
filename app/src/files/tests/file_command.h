#pragma once
// A command of the file family through the dispatcher, as the bridges call it.
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "files/file_commands.h"
#include "dispatch/dispatcher.h"

namespace lumra::files::testing {

inline dispatch::Answer file_command(const std::string& name, const nlohmann::json& args) {
  static state::Runtime runtime;
  dispatch::CommandTable table;
  register_file_commands(table);
  dispatch::Dispatcher dispatcher(std::move(table), runtime);
  std::promise<dispatch::Answer> answer;
  dispatcher.invoke(name, dispatch::Payload::json(args), [&](dispatch::Answer a) { answer.set_value(std::move(a)); });
  return answer.get_future().get();
}

}  // namespace lumra::files::testing
