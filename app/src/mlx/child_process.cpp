#include "mlx/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "mlx/log_pump.h"

extern char** environ;

namespace lumra::mlx {
namespace {

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::map<std::string, std::string> overrides(extra.begin(), extra.end());
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view item(*entry);
    std::string key(item.substr(0, item.find('=')));
    if (!overrides.contains(key)) out.emplace_back(item);
  }
  for (const auto& [key, value] : overrides) out.push_back(key + "=" + value);
  return out;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

// Waits for the child to end without reaping it, marks it reaped under the
// lock and only then lets the system release its process id.
void reap(const std::shared_ptr<ChildState>& state) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> guard(state->mutex);
  while (::waitpid(state->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  state->reaped = true;
  state->exited->store(true, std::memory_order_release);
}

}  // namespace

void ChildHandle::kill() const {
  if (!state) return;
  std::lock_guard<std::mutex> guard(state->mutex);
  if (!state->reaped) ::kill(state->pid, SIGKILL);
}

bool ChildHandle::exited() const {
  if (!state) return true;
  std::lock_guard<std::mutex> guard(state->mutex);
  return state->reaped;
}

Result<ChildHandle> spawn_child(const ChildLaunch& launch, LogPump pump) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  // Nothing else of ours (listening sockets, database) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::vector<std::string> argv_items{launch.program};
  argv_items.insert(argv_items.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv = c_strings(argv_items);
  std::vector<std::string> env_items = merged_environment(launch.extra_env);
  std::vector<char*> envp = c_strings(env_items);

  pid_t pid = 0;
  const bool search = launch.program.find('/') == std::string::npos;
  int rc = search ? ::posix_spawnp(&pid, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data())
                  : ::posix_spawn(&pid, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return fail(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  }

  auto state = std::make_shared<ChildState>();
  state->pid = pid;
  const int read_fd = pipe_fds[0];
  std::thread([state, read_fd, pump] {
    if (pump == LogPump::LlamaServer)
      llama_log_pump(read_fd);
    else
      relay_log_pump(read_fd);
    reap(state);
  }).detach();
  return ChildHandle{state};
}

}  // namespace lumra::mlx
