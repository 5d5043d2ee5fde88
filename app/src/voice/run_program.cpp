/*
 * Runs a child process to its end and, if asked, collects its output and errors through two pipes.
 * The order matters: a child blocks on a full pipe, so the pipes are drained before waiting for
 * its exit.
 */
#include "voice/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/child_start.h"
#include "platform/write_file.h"

namespace lumra::voice {
namespace {

// Owns both ends; -1 marks an end that is not open, so nothing is closed twice.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps other children from inheriting a write end, which would delay end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Reads both pipes until each has reached end of file.
bool drain(Pipe& out_pipe, Pipe& err_pipe, std::string& out, std::string& err) {
  bool overflow = false;
  std::array<pollfd, 2> fds{{{out_pipe.read, POLLIN, 0}, {err_pipe.read, POLLIN, 0}}};
  std::array<std::string*, 2> into{&out, &err};
  char buffer[65536];
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      // A hangup also sets `revents`, and the read below then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // poll ignores negative descriptors, so this retires the finished pipe.
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      if (into[i]->size() + static_cast<size_t>(n) > kMaxProgramOutput)
        overflow = true;  // keep reading so the child can finish
      else
        into[i]->append(buffer, static_cast<size_t>(n));
    }
  }
  return !overflow;
}

}  // namespace

Result<ProgramEnd> run_to_end(const ProgramRun& run) {
  Pipe out_pipe, err_pipe;
  if (run.capture_output && (!out_pipe.open() || !err_pipe.open())) return fail(platform::os_error_text(errno));

  platform::ChildStart start;
  start.program = run.program;
  start.args = run.args;
  start.in = platform::ChildStream::null();
  start.out = run.capture_output ? platform::ChildStream::descriptor(out_pipe.write) : platform::ChildStream::null();
  start.err = run.capture_output ? platform::ChildStream::descriptor(err_pipe.write) : platform::ChildStream::null();
  auto started = platform::start_child(start);
  if (!started) return fail(started.error());
  const pid_t pid = *started;

  ProgramEnd end;
  bool within_limit = true;
  if (run.capture_output) {
    // End of file comes only when every write end is closed; with ours open, `drain` would wait
    // forever.
    out_pipe.close_write();
    err_pipe.close_write();
    within_limit = drain(out_pipe, err_pipe, end.out, end.err);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves `exit_status` at its default.
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  end.success = WIFEXITED(status) && WEXITSTATUS(status) == 0 && within_limit;
  // Too much output counts as failure even with exit code 0, and this text replaces the captured
  // errors.
  if (!within_limit) end.err = "output larger than " + std::to_string(kMaxProgramOutput) + " bytes";
  return end;
}

}  // namespace lumra::voice
