#include "platform/child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace lumra::platform {
namespace {

using namespace std::chrono_literals;

// What the child wrote on its standard output, and its exit status.
struct Ran {
  std::string out;
  int status = -1;
};

Ran run_captured(ChildStart start) {
  int out[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  start.out = ChildStream::descriptor(out[1]);
  auto pid = start_child(start);
  ::close(out[1]);
  Ran ran;
  if (!pid) {
    ::close(out[0]);
    ADD_FAILURE() << pid.error();
    return ran;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) ran.out.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(*pid, &ran.status, 0);
  return ran;
}

// Waits (bounded) for `pid`, a child of this process, to end.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(ChildStart, TheChildHasOnlyItsStandardDescriptorsAnEmptySignalMaskAndTheEnvironmentGiven) {
  // A descriptor of ours that is not close-on-exec must not reach it either.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
  Ran ran = run_captured({.program = "sh",
                          .args = {"-c", "ls /proc/self/fd; grep SigBlk /proc/self/status; echo \"mark=$MARK\"; "
                                         "read line; echo \"read=$?\""},
                          .env = std::vector<std::string>{"MARK=given", "PATH=/usr/bin:/bin"},
                          .in = ChildStream::null()});
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(leaked);
  EXPECT_EQ(ran.status, 0);
  // ls lists its own directory descriptor as well, the highest of them.
  EXPECT_EQ(ran.out.substr(0, 6), "0\n1\n2\n") << ran.out;
  EXPECT_EQ(ran.out.find("\n4\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("SigBlk:\t0000000000000000\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("mark=given\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("read=1\n"), std::string::npos) << ran.out;  // standard input is empty
}

TEST(ChildStart, AProgramThatCannotStartIsTheSystemsText) {
  auto missing = start_child({.program = "/nonexistent/lumra-no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto not_on_path = start_child({.program = "lumra-no-such-program-on-path"});
  ASSERT_FALSE(not_on_path);
  EXPECT_EQ(not_on_path.error(), "No such file or directory (os error 2)");
  auto not_a_program = start_child({.program = "/dev/null"});
  ASSERT_FALSE(not_a_program);
  EXPECT_EQ(not_a_program.error(), "Permission denied (os error 13)");
  // Bare names are searched on PATH.
  EXPECT_EQ(run_captured({.program = "echo", .args = {"found"}}).out, "found\n");
}

// The parent-death signal follows the thread that forked: a child started
// from a thread that has ended since must keep running.
TEST(ChildStart, AChildOutlivesTheThreadThatAskedForIt) {
  Result<pid_t> pid = fail("not started");
  std::thread([&] { pid = start_child({.program = "sleep", .args = {"30"}}); }).join();
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_FALSE(wait_for(*pid, 500ms)) << "the child ended with its asking thread";
  ::kill(*pid, SIGKILL);
  ::waitpid(*pid, nullptr, 0);
}

// Run by the next test in a process of its own: starts a sleeper, reports
// its process id and waits to be killed.
TEST(ChildStart, DISABLED_HelperStartsASleeper) {
  auto pid = start_child({.program = "sleep", .args = {"60"}});
  ASSERT_TRUE(pid) << pid.error();
  const std::string text = std::to_string(*pid) + "\n";
  ASSERT_EQ(::write(STDOUT_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::pause();
}

TEST(ChildStart, AChildEndsWhenTheApplicationIsKilled) {
  // Orphans come back to this process, so their end can be seen and reaped.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                          "--gtest_filter=ChildStart.DISABLED_HelperStartsASleeper", nullptr};
    ::execv(argv[0], const_cast<char**>(argv));
    ::_exit(127);
  }
  ASSERT_GT(helper, 0);
  ::close(out[1]);
  // gtest prints its own lines first; the sleeper's id is the line of digits.
  std::string text;
  pid_t sleeper = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  char buffer[512];
  while (sleeper == 0 && std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = text.substr(at, end - at);
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) sleeper = std::stoi(line);
    }
  }
  ::close(out[0]);
  ASSERT_GT(sleeper, 0) << text;
  ::kill(helper, SIGKILL);
  ::waitpid(helper, nullptr, 0);
  auto status = wait_for(sleeper, 2s);
  if (!status) {
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
  }
  ASSERT_TRUE(status) << "the child outlived its killed parent";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

}  // namespace
}  // namespace lumra::platform
