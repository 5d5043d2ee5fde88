#pragma once
// Starts `lumra-ai --headless` as a child process (in a process group of
// its own) with a temporary data home and reads what it prints, for
// black-box tests.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumra::testing {

struct AppProcessOptions {
  // Added to the environment; an empty value removes the variable, except
  // NO_COLOR, whose empty value is itself a case to test.
  std::map<std::string, std::string> env;
  std::vector<std::string> args = {"--headless"};
  bool wait_for_bridge = true;
  // The data home (XDG_DATA_HOME and HOME) to use and keep, so a later
  // process can find the library again; empty: a fresh one, removed after.
  std::filesystem::path data_home = {};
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
};

// A child process listening on a fixed loopback port (the model server's or
// the relay's, as the exit handling sees them), or -1 when the port is taken.
pid_t listen_in_child(uint16_t port);

}  // namespace lumra::testing
