/*
 * Runs a program as a child process whose standard output and error go to files in a temporary
 * folder, next to small helpers for ports, folders and files. The constructor makes the folder and
 * spawns the program. Polling, waiting and stopping then share the cached status_, because an
 * ended child can be reaped only once. The destructor stops the child before it deletes the
 * folder, so the captured output stays readable for the object's lifetime.
 */
#include "standin_harness/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumra::test {
namespace {

// A normal exit keeps its code, so exit(3) gives 3; death by a signal follows the shell's
// convention, so SIGKILL (9) gives 137.
int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

std::vector<std::string> child_environment(const ProcessLaunch& launch) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (const auto& unset : launch.unset_env)
      if (unset == name) return true;
    for (const auto& [key, value] : launch.set_env)
      if (key == name) return true;
    return false;
  };
  // Inherited entries named in either list are left out first, so a set_env key does not also
  // appear with its old value. A name in both lists ends up set, because set_env is appended
  // afterwards.
  for (char** item = environ; *item != nullptr; ++item)
    if (!overridden(*item)) env.emplace_back(*item);
  for (const auto& [key, value] : launch.set_env) env.push_back(key + "=" + value);
  return env;
}

}  // namespace

ChildProcess::ChildProcess(const ProcessLaunch& launch) {
  dir_ = make_temp_dir("child");
  std::string out = dir_ + "/stdout", err = dir_ + "/stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<char*> args;
  for (const auto& arg : launch.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The pointer array below points into these strings, so they must stay alive and unchanged until
  // posix_spawn returns.
  auto env_strings = child_environment(launch);
  std::vector<char*> env;
  for (auto& entry : env_strings) env.push_back(entry.data());
  env.push_back(nullptr);

  int rc = posix_spawn(&pid_, launch.argv.at(0).c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno. The destructor does not
  // run when a constructor throws, so the folder has to be removed here.
  if (rc != 0) {
    remove_tree(dir_);
    throw std::runtime_error("cannot start " + launch.argv[0] + ": " + std::strerror(rc));
  }
}

ChildProcess::~ChildProcess() {
  stop();
  remove_tree(dir_);
}

std::optional<int> ChildProcess::exit_status() {
  // Once waitpid has reaped the child its pid may be reused, so a known status is answered without
  // asking the system again.
  if (status_) return status_;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decode_status(raw);
  return status_;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exit_status()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

int ChildProcess::stop() {
  if (exit_status()) return *status_;
  kill(pid_, SIGTERM);
  if (!wait_for(std::chrono::milliseconds(1000))) {
    kill(pid_, SIGKILL);
    int raw = 0;
    // This wait can block without a limit because SIGKILL cannot be caught or ignored.
    waitpid(pid_, &raw, 0);
    status_ = decode_status(raw);
  }
  return *status_;
}

std::string ChildProcess::stdout_text() const { return read_file(dir_ + "/stdout"); }
std::string ChildProcess::stderr_text() const { return read_file(dir_ + "/stderr"); }

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads the choice back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("lumra-" + prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void remove_tree(const std::string& path) {
  // The error_code overload reports failure without throwing, which matters because destructors
  // call this.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace lumra::test
