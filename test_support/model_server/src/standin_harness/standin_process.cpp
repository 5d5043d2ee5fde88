#include "standin_harness/standin_process.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "standin_harness/http_client.h"

namespace lumra::test {

std::string standin_program_path() { return LUMRA_STANDIN_PATH; }

StandinProcess::StandinProcess(const nlohmann::json& script) {
  dir_ = make_temp_dir("standin");
  write_file(dir_ + "/script.json", script.dump());
  std::string port_file = dir_ + "/port";
  process_ = std::make_unique<ChildProcess>(ProcessLaunch{
      {standin_program_path(), "--port", "0", "--script", dir_ + "/script.json", "--port-file", port_file}});
  // The port file appears once the stand-in listens.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(port_file)) {
    // A child that has already exited ends the wait at once instead of using up the ten seconds.
    if (process_->exit_status() || std::chrono::steady_clock::now() > deadline) {
      // The error text must be read before the reset, since destroying the ChildProcess deletes
      // its captured output.
      std::string err = process_->stderr_text();
      process_.reset();
      remove_tree(dir_);
      throw std::runtime_error("the stand-in model server did not start: " + err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  port_ = std::stoi(read_file(port_file));
}

StandinProcess::~StandinProcess() {
  // The child is stopped first, so it is no longer running when its script and port file are
  // deleted.
  process_.reset();
  remove_tree(dir_);
}

std::string StandinProcess::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<nlohmann::json> StandinProcess::events() const {
  auto response = http_get(base_url() + "/_standin/log");
  if (response.status != 200) throw std::runtime_error("cannot read the stand-in's log: " + response.error);
  return nlohmann::json::parse(response.body)["events"].get<std::vector<nlohmann::json>>();
}

std::vector<std::string> StandinProcess::request_bodies() const {
  std::vector<std::string> bodies;
  for (const auto& event : events())
    if (event["event"] == "request") bodies.push_back(event["body"].get<std::string>());
  return bodies;
}

bool StandinProcess::wait_for(const std::string& kind, int count, const std::string& gate,
                              double timeout_ms) const {
  std::string url = base_url() + "/_standin/wait?event=" + kind + "&count=" + std::to_string(count) +
                    "&timeout_ms=" + std::to_string(static_cast<long>(timeout_ms));
  if (!gate.empty()) url += "&gate=" + gate;
  // The client waits five seconds longer than the server is told to, so 10000 ms gives 15 s here
  // and the server's own time-out can be answered first. Any status but 200 counts as not
  // happened.
  return http_get(url, timeout_ms / 1000 + 5).status == 200;
}

void StandinProcess::open_gate(const std::string& gate) const {
  if (http_post(base_url() + "/_standin/gates/" + gate, "").status != 200)
    throw std::runtime_error("cannot open the stand-in's gate " + gate);
}

}  // namespace lumra::test
