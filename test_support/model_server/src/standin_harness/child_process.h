#pragma once
// Test support: run a program as a child process with its output captured
// in files, and find free local ports.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumra::test {

struct ProcessLaunch {
  std::vector<std::string> argv = {};  // argv[0] is the program's path
  std::vector<std::pair<std::string, std::string>> set_env = {};
  std::vector<std::string> unset_env = {};
};

class ChildProcess {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit ChildProcess(const ProcessLaunch& launch);
  ~ChildProcess();  // stops the child and removes the captured output
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the child ended (128 + signal when killed).
  std::optional<int> exit_status();
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // SIGTERM, then SIGKILL after a second; answers the exit status.
  int stop();

  std::string stdout_text() const;
  std::string stderr_text() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string dir_;
};

// A port on 127.0.0.1 that was free a moment ago (bound to 0, then released).
int free_port();

// A new empty folder under the system's temporary folder.
std::string make_temp_dir(const std::string& prefix);
void remove_tree(const std::string& path);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace lumra::test
