#pragma once
// A command of the file family through the dispatcher, as the bridges call it.
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "files/file_commands.h"
#include "lib/dispatcher.h"

namespace lumra::files::testing {

inline lib::Answer file_command(const std::string& name, const nlohmann::json& args) {
  static state::Runtime runtime;
  lib::CommandTable table;
  register_file_commands(table);
  lib::Dispatcher dispatcher(std::move(table), runtime);
  std::promise<lib::Answer> answer;
  dispatcher.invoke(name, lib::Payload::json(args), [&](lib::Answer a) { answer.set_value(std::move(a)); });
  return answer.get_future().get();
}

}  // namespace lumra::files::testing
