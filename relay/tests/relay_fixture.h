#pragma once
// Runs `blockrelay` as a real process in front of a stand-in model server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin_harness/child_process.h"
#include "standin_harness/http_client.h"
#include "standin_harness/standin_process.h"

namespace lumra::test {

using Env = std::vector<std::pair<std::string, std::string>>;

// The member names of a JSON object in their order.
inline std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

class RelayProcess {
 public:
  // Starts the relay on a free port with `env` added and waits until its
  // /health answers; throws when it does not come up.
  explicit RelayProcess(const Env& env);
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string chat_url() const { return base_url() + "/v1/chat/completions"; }
  int port() const { return port_; }
  ChildProcess& process() { return *process_; }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

ProcessLaunch relay_launch(const Env& env);

// The relay's chunk for a fragment already written as a JSON string literal.
std::string chunk(const std::string& json_string_literal);
inline const std::string kDone = "data: [DONE]\n\n";

class RelayTest : public ::testing::Test {
 protected:
  void start(const nlohmann::json& script, const Env& extra_env = {});
  std::unique_ptr<StandinProcess> standin;
  std::unique_ptr<RelayProcess> relay;
};

}  // namespace lumra::test
