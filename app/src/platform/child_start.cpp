#include "platform/child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

extern char** environ;

namespace lumra::platform {
namespace {

std::string start_error(int code) {
  return std::error_code(code, std::generic_category()).message() + " (os error " + std::to_string(code) + ")";
}

// Everything the child needs, made before the fork: between fork and exec
// the child only makes system calls (no allocation, no lock).
struct Prepared {
  std::vector<std::string> candidates;  // the paths to try, in order
  std::vector<std::string> argv_items;
  std::vector<char*> argv;
  std::vector<std::string> env_items;
  std::vector<char*> envp;
  char** env = nullptr;
  ChildStream streams[3];
  int max_fd = 1024;  // for closing descriptors where close_range is missing
};

// The places a bare name is searched, as the shell does (PATH, or the
// system's default path without one); a path is tried as it is.
std::vector<std::string> candidates_for(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  while (true) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    out.push_back(dir.empty() ? program : std::string(dir) + "/" + program);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

Prepared prepare(const ChildStart& start) {
  Prepared p;
  p.candidates = candidates_for(start.program);
  p.argv_items.push_back(start.program);
  p.argv_items.insert(p.argv_items.end(), start.args.begin(), start.args.end());
  for (auto& item : p.argv_items) p.argv.push_back(item.data());
  p.argv.push_back(nullptr);
  if (start.env) {
    p.env_items = *start.env;
    for (auto& item : p.env_items) p.envp.push_back(item.data());
    p.envp.push_back(nullptr);
    p.env = p.envp.data();
  } else {
    p.env = environ;
  }
  p.streams[0] = start.in;
  p.streams[1] = start.out;
  p.streams[2] = start.err;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    p.max_fd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
  return p;
}

[[noreturn]] void fail_in_child(int report, int error) {
  ssize_t ignored = ::write(report, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// The child's side of the fork. Signals are all blocked here (the
// launching thread blocks them), so no handler of the application runs in
// the child before the exec.
[[noreturn]] void become_child(const Prepared& p, pid_t parent, int report) {
  // SIGTERM when the application ends; a parent that died before the
  // request took hold would never send it.
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail_in_child(report, errno);
  if (::getppid() != parent) ::_exit(127);

  int sources[3];
  for (int target = 0; target < 3; ++target) {
    sources[target] = p.streams[target].fd;
    // A source among the standard descriptors is moved out of the way of
    // the others first.
    if (p.streams[target].kind == ChildStream::Kind::Descriptor && sources[target] < 3 && sources[target] != target) {
      sources[target] = ::fcntl(sources[target], F_DUPFD, 3);
      if (sources[target] < 0) fail_in_child(report, errno);
    }
  }
  for (int target = 0; target < 3; ++target) {
    switch (p.streams[target].kind) {
      case ChildStream::Kind::Inherit:
        break;
      case ChildStream::Kind::Null: {
        const int fd = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
        if (fd < 0) fail_in_child(report, errno);
        if (fd != target) {
          if (::dup2(fd, target) < 0) fail_in_child(report, errno);
          ::close(fd);
        }
        break;
      }
      case ChildStream::Kind::Descriptor:
        if (sources[target] == target) {
          if (::fcntl(target, F_SETFD, 0) < 0) fail_in_child(report, errno);
        } else if (::dup2(sources[target], target) < 0) {
          fail_in_child(report, errno);
        }
        break;
    }
  }
  // Nothing else of ours (listening sockets, the database, module files)
  // reaches the program; the report pipe stays open until the exec.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = 3; fd < p.max_fd; ++fd)
      if (fd != report) ::close(fd);

  // Handlers of the application would run in the child until the exec.
  struct sigaction action {};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL) {
      action.sa_handler = SIG_DFL;
      action.sa_flags = 0;
      ::sigaction(sig, &action, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // As the shell searches: a place that is not there or not allowed passes
  // to the next one; not being allowed anywhere is the answer then.
  int error = ENOENT;
  bool denied = false;
  for (const auto& candidate : p.candidates) {
    ::execve(candidate.c_str(), p.argv.data(), p.env);
    error = errno;
    if (error == EACCES) denied = true;
    else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) break;
  }
  fail_in_child(report, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

Result<pid_t> fork_child(const Prepared& p) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(start_error(errno));
  const pid_t parent = ::getpid();
  // Without the fork handlers of the libraries in the process: the child
  // only makes system calls until the exec.
  const pid_t pid = ::_Fork();
  if (pid == 0) become_child(p, parent, report[1]);
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fail(start_error(fork_error));
  }
  // End of file: the exec closed the pipe. Otherwise the child's errno.
  int error = 0;
  ssize_t n = 0;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(start_error(error));
  }
  return pid;
}

// The kernel's parent-death signal follows the thread that forked, not the
// process: a child forked from a pool thread would be ended when that
// thread is. So one thread, living as long as the process, forks them all.
class Launcher {
 public:
  Launcher() {
    std::thread([this] { run(); }).detach();
  }

  Result<pid_t> start(const Prepared& prepared) {
    Job job{&prepared, {}};
    auto answer = job.answer.get_future();
    {
      std::lock_guard guard(mutex_);
      jobs_.push_back(&job);
    }
    wake_.notify_one();
    return answer.get();
  }

 private:
  struct Job {
    const Prepared* prepared;
    std::promise<Result<pid_t>> answer;
  };

  void run() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock guard(mutex_);
        wake_.wait(guard, [&] { return !jobs_.empty(); });
        job = jobs_.front();
        jobs_.pop_front();
      }
      job->answer.set_value(fork_child(*job->prepared));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> jobs_;
};

}  // namespace

Result<pid_t> start_child(const ChildStart& start) {
  // Never destroyed: the thread runs until the process ends.
  static Launcher* launcher = new Launcher();
  const Prepared prepared = prepare(start);
  return launcher->start(prepared);
}

}  // namespace lumra::platform
