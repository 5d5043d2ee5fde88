/*
 * Starts a child with its error output on a pipe and gives the read end to a detached thread,
 * which keeps recent lines until its pump returns and then reaps the process. The handle's copies
 * and that thread share one ChildState, whose mutex guards the reaped flag, the wait status and
 * the recent lines.
 */
#include "mlx/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "mlx/log_pump.h"
#include "platform/child_start.h"

extern char** environ;

namespace lumra::mlx {
namespace {

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::map<std::string, std::string> overrides(extra.begin(), extra.end());
  std::vector<std::string> out;
  // With PATH=/bin inherited and PATH=/opt in `extra`, the inherited entry is skipped here and
  // PATH=/opt is appended after the loop, so an override never leaves two entries for one name.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view item(*entry);
    std::string key(item.substr(0, item.find('=')));
    if (!overrides.contains(key)) out.emplace_back(item);
  }
  for (const auto& [key, value] : overrides) out.push_back(key + "=" + value);
  return out;
}

// Waits for the child to end without reaping it, marks it reaped under the
// lock and only then lets the system release its process id.
void reap(const std::shared_ptr<ChildState>& state) {
  siginfo_t info{};
  // The blocking wait runs without the mutex, so kill() can still get in while the child lives. A
  // signal that interrupts the wait only restarts it.
  while (::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> guard(state->mutex);
  int status = 0;
  pid_t got = -1;
  while ((got = ::waitpid(state->pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got == state->pid) state->wait_status = status;
  state->reaped = true;
  state->exited->store(true, std::memory_order_release);
}

}  // namespace

void ChildHandle::kill() const {
  if (!state) return;
  std::lock_guard<std::mutex> guard(state->mutex);
  if (!state->reaped) ::kill(state->pid, SIGKILL);
}

std::string ChildHandle::stop_reason() const {
  if (!state) return "";
  std::lock_guard<std::mutex> guard(state->mutex);
  // The error lines take precedence over the wait status. Before the reaping both can be missing,
  // and the result is then empty.
  std::string reason = failure_reason(state->recent.lines());
  if (reason.empty() && state->wait_status) reason = exit_description(*state->wait_status);
  return reason;
}

bool ChildHandle::exited() const {
  if (!state) return true;
  std::lock_guard<std::mutex> guard(state->mutex);
  return state->reaped;
}

Result<ChildHandle> spawn_child(const ChildLaunch& launch, LogPump pump) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));

  platform::ChildStart start;
  start.program = launch.program;
  start.args = launch.args;
  start.env = merged_environment(launch.extra_env);
  start.out = platform::ChildStream::null();
  start.err = platform::ChildStream::descriptor(pipe_fds[1]);
  // The parent's copy of the write end must be closed after the start, successful or not: while it
  // stays open, the reader gets no end of file.
  auto started = platform::start_child(start);
  ::close(pipe_fds[1]);
  if (!started) {
    ::close(pipe_fds[0]);
    return fail(started.error());
  }
  const pid_t pid = *started;

  auto state = std::make_shared<ChildState>();
  state->pid = pid;
  const int read_fd = pipe_fds[0];
  // The thread owns a share of the state, so it can finish and reap even after the last handle is
  // dropped.
  std::thread([state, read_fd, pump] {
    const LineKeeper keep = [&state](std::string_view line) {
      std::lock_guard<std::mutex> guard(state->mutex);
      state->recent.add(line);
    };
    if (pump == LogPump::LlamaServer)
      llama_log_pump(read_fd, keep);
    else
      relay_log_pump(read_fd, keep);
    reap(state);
  }).detach();
  return ChildHandle{state};
}

}  // namespace lumra::mlx
