#pragma once
// Test support: the stand-in model server run as a real process on a free
// port, with helpers to read what it saw and to open its gates.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin_harness/child_process.h"

namespace lumra::test {

// Path of the stand-in program (named `llama-server`).
std::string standin_program_path();

class StandinProcess {
 public:
  // Starts the stand-in with `script` (see the stand-in's main.cpp) and waits
  // until it listens; throws std::runtime_error when it does not.
  explicit StandinProcess(const nlohmann::json& script = nlohmann::json::object());
  ~StandinProcess();

  int port() const { return port_; }
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  // All events so far ({"event": "request", ...}, ...), bodies included.
  std::vector<nlohmann::json> events() const;
  // The chat requests' raw bodies, in arrival order.
  std::vector<std::string> request_bodies() const;
  // Waits until `count` events of `kind` (at `gate`, when given) happened;
  // false on time-out.
  bool wait_for(const std::string& kind, int count = 1, const std::string& gate = "",
                double timeout_ms = 10000) const;
  void open_gate(const std::string& gate) const;

  ChildProcess& process() { return *process_; }

 private:
  std::string dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace lumra::test
