/*
 * Takes a copy of the process's starting conditions early on and later feeds it to execve. The
 * copy is shared behind a mutex, and a restart works on its own duplicate. Without a recording,
 * the restart falls back to the current executable and environment, an empty signal mask and no
 * further arguments.
 */
#include "platform/restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace lumra::platform {
namespace {

struct ProcessStart {
  std::filesystem::path executable;
  std::vector<std::string> args;
  std::vector<std::string> env;
  sigset_t signal_mask{};
  bool recorded = false;
};

std::mutex start_mutex;
ProcessStart start;

std::filesystem::path current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

// close_range is the one call that covers descriptors opened by libraries
// we do not control (the HTTP server's listener among them); before Linux
// 5.11 the open descriptors are walked instead.
void close_on_exec_above_stderr() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  const int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    // The walk's own descriptor is skipped, as closedir closes it. The entries "." and ".." read
    // as 0 and fail the first test.
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  ::closedir(dir);
}

}  // namespace

void record_process_start(int argc, char** argv) {
  std::lock_guard guard(start_mutex);
  start.executable = current_executable();
  // Copies the strings, so later changes to argv or the environment do not reach a restart.
  start.args.assign(argv, argv + argc);
  start.env.clear();
  for (char** e = environ; e && *e; ++e) start.env.emplace_back(*e);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &start.signal_mask);
  start.recorded = true;
}

std::filesystem::path started_executable() {
  std::lock_guard guard(start_mutex);
  if (start.recorded && !start.executable.empty()) return start.executable;
  return current_executable();
}

Status restart_in_place() {
  ProcessStart image;
  {
    std::lock_guard guard(start_mutex);
    // Copied so that the lock is released before started strings are used for the exec.
    image = start;
  }
  if (image.executable.empty()) image.executable = current_executable();
  if (image.executable.empty()) return fail("cannot tell which program this process runs");
  if (!image.recorded) {
    sigemptyset(&image.signal_mask);
    image.args = {image.executable.string()};
    for (char** e = environ; e && *e; ++e) image.env.emplace_back(*e);
  }
  // These pointers lead into the strings of `image`, which must not change or go away before
  // execve. Both arrays end with a null pointer, as execve requires.
  std::vector<char*> argv, envp;
  for (auto& a : image.args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : image.env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A successful exec discards whatever stdio still holds in its buffers.
  std::fflush(nullptr);
  // Descriptors are marked, not closed, so they stay open if execve fails.
  close_on_exec_above_stderr();
  // The calling thread may be a worker whose mask differs from the start.
  ::pthread_sigmask(SIG_SETMASK, &image.signal_mask, nullptr);
  ::execve(image.executable.c_str(), argv.data(), envp.data());
  return fail(std::error_code(errno, std::generic_category()).message());
}

}  // namespace lumra::platform
