#pragma once
// Starts `lumra-ai --headless` as a child process (in a process group of
// its own) with a temporary data home and reads what it prints, for
// black-box tests and benchmarks. The program is LUMRA_APP_BINARY: the
// environment's when set, else the one the test was built with.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumra::testing {

struct AppProcessOptions {
  // Added to the environment; an empty value removes the variable, except
  // NO_COLOR, whose empty value is itself a case to test. The bridge's
  // address and token are never inherited from the test's own environment.
  std::map<std::string, std::string> env;
  std::vector<std::string> args = {"--headless"};
  bool wait_for_bridge = true;
  // The data home (XDG_DATA_HOME and HOME) to use and keep, so a later
  // process can find the library again; empty: a fresh one, removed after.
  std::filesystem::path data_home = {};
  // Runs on the data home before the program starts (to fill a library it
  // will open, say).
  std::function<void(const std::filesystem::path& data_home)> seed = {};
};

class AppProcess {
 public:
  explicit AppProcess(AppProcessOptions options = {});
  ~AppProcess();

  // The path of the executable under test (LUMRA_APP_BINARY).
  static std::string binary();

  pid_t pid() const { return pid_; }
  const std::filesystem::path& data_home() const { return data_home_; }
  std::filesystem::path data_dir() const { return data_home_ / "lumra-ai"; }
  uint16_t port() const { return port_; }
  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }

  // Everything printed on standard output so far (reads what is pending).
  std::string output();
  std::string errors();

  // POST /ipc/<command> with the argument object: the response body exactly
  // as sent, or the envelope parsed. Throws when there is no HTTP 200 answer.
  std::string ipc_text(const std::string& command, const std::string& args = "{}");
  nlohmann::json ipc(const std::string& command, const std::string& args = "{}");
  // How long ipc waits for an answer (60 s unless set): a real model or
  // speech recogniser on a busy machine may need more.
  void set_ipc_timeout(std::chrono::seconds limit) { ipc_timeout_ = limit; }

  // Sends `sig` to the application and waits for the exit status (as from
  // waitpid). Its process group (what it started) is ended with it by the
  // destructor.
  int stop(int sig = SIGTERM, std::chrono::seconds limit = std::chrono::seconds(15));
  // Waits for the process to end by itself.
  std::optional<int> wait(std::chrono::seconds limit);

 private:
  void drain(int fd, std::string& into, int timeout_ms);
  // SIGKILL to the application's process group, then its exit collected.
  void end_group();

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  std::filesystem::path data_home_;
  uint16_t port_ = 0;
  std::string url_, token_;
  std::optional<int> status_;
  bool own_data_home_ = true;
  std::chrono::seconds ipc_timeout_{60};
};

// A child process listening on a fixed loopback port (the model server's or
// the relay's, as the exit handling sees them), or -1 when the port is taken.
pid_t listen_in_child(uint16_t port);

}  // namespace lumra::testing
