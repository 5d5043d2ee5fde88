// The exit handling runs once whether the window is closed or the process
// is asked to stop with SIGINT or SIGTERM, and the process then ends cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Runs the probe program as a child process and follows its life through a pipe on its standard
// output. For each case the test waits for "ready", sends a signal or lets the probe close its own
// window, waits for the exit line and then collects the exit status. The child gets this process's
// environment, so it opens its window on the same display.
extern char** environ;

namespace {

struct Probe {
  pid_t pid = -1;
  int out = -1;
  std::string seen;
  std::string log_path;  // the probe's standard error, shown on failure

  std::string log() const {
    std::ifstream in(log_path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // Reads until `text` has appeared or the probe closed its output.
  bool read_until(const std::string& text, int timeout_ms = 20000) {
    // Searches all output so far, since one read may bring both lines at once.
    while (seen.find(text) == std::string::npos) {
      pollfd p{out, POLLIN, 0};
      // The timeout applies to each wait, not to the whole call, so output that keeps coming
      // extends it.
      if (poll(&p, 1, timeout_ms) <= 0) return false;
      char buf[256];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
};

Probe start(const char* mode) {
  Probe probe;
  int fds[2];
  if (pipe(fds) != 0) return probe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  probe.log_path = (std::filesystem::temp_directory_path() /
                    ("lumra-exit-probe-" + std::to_string(getpid()) + "-" + mode + ".log")).string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, probe.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  char* args[] = {const_cast<char*>(LUMRA_SHELL_EXIT_PROBE), const_cast<char*>(mode), nullptr};
  if (posix_spawn(&probe.pid, LUMRA_SHELL_EXIT_PROBE, &actions, nullptr, args, environ) != 0) probe.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read() would never report the end of output after the
  // probe exits.
  close(fds[1]);
  probe.out = fds[0];
  return probe;
}

int finish(Probe& probe) {
  int status = -1;
  waitpid(probe.pid, &status, 0);
  close(probe.out);
  return status;
}

TEST(ShellExit, ExitHandlerRunsOnCloseAndOnStopSignals) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display could be opened";
  struct Case {
    const char* mode;
    int signal;  // 0: the window is closed instead
  };
  for (const Case& c : {Case{"close", 0}, Case{"signal", SIGTERM}, Case{"signal", SIGINT}}) {
    SCOPED_TRACE(c.signal ? strsignal(c.signal) : "window closed");
    Probe probe = start(c.mode);
    ASSERT_GT(probe.pid, 0);
    bool ready = probe.read_until("ready\n");
    if (ready && c.signal) kill(probe.pid, c.signal);
    EXPECT_TRUE(ready && probe.read_until("exit handler ran\n")) << probe.seen << probe.log();
    // A probe that never became ready may run on forever, and waitpid() in finish() would then
    // block.
    if (!ready) kill(probe.pid, SIGKILL);
    int status = finish(probe);
    // A probe killed by the signal itself fails here: the shell has to catch the signal and return
    // from main.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << probe.log();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(probe.seen, "ready\nexit handler ran\n");
    std::filesystem::remove(probe.log_path);
  }
}

}  // namespace
