/*
 * Starts the application as a child process with its own environment and data home, and reads its
 * two output streams through pipes. When asked to, the constructor waits for the bridge line and
 * takes the port from it and the token from bridge.json, which the ipc calls then use. The pipes
 * are read only when a method drains them, so the waiting and calling methods do that along the
 * way. The exit status is kept once collected, and destruction kills the process group before
 * removing a data home made here.
 */
#include "test_support/app_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumra::testing {

std::string AppProcess::binary() {
  // An empty variable counts as unset and falls back to the path built in at compile time.
  if (const char* path = std::getenv("LUMRA_APP_BINARY"); path && *path) return path;
  return LUMRA_APP_BINARY;
}

AppProcess::AppProcess(AppProcessOptions options) {
  if (options.data_home.empty()) {
    char templ[] = "/tmp/lumra-app-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("cannot make a data home");
    data_home_ = templ;
  } else {
    data_home_ = options.data_home;
    // A caller's folder is left in place at the end, so a later process can start on the same
    // data.
    own_data_home_ = false;
    std::filesystem::create_directories(data_home_);
  }
  if (options.seed) {
    try {
      options.seed(data_home_);
    } catch (...) {
      std::error_code ec;
      // The seed may throw halfway, and this half-built object gets no destructor call, so its
      // folder is removed here.
      if (own_data_home_) std::filesystem::remove_all(data_home_, ec);
      throw;
    }
  }

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["XDG_DATA_HOME"] = data_home_.string();
  env["HOME"] = data_home_.string();
  // Values inherited from the test's surroundings must not steer the child; options.env can still
  // set them below.
  env.erase("LUMRA_BRIDGE_PORT");
  env.erase("LUMRA_BRIDGE_TOKEN");
  for (const auto& [k, v] : options.env) {
    // An empty value removes the variable from the child's environment. NO_COLOR is the exception:
    // it is passed on even when empty.
    if (v.empty() && k != "NO_COLOR") env.erase(k);
    else env[k] = v;
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp points into the strings of env_text, so that vector must stay unchanged until the spawn.
  // The same holds for args and argv.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string bin = binary();
  std::vector<std::string> args = {bin};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // With O_CLOEXEC the child keeps just the copies made on descriptors 1 and 2; the original pipe
  // ends close when the program starts.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A process group of its own: ending it ends whatever the application
  // started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&pid_, bin.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + bin);
  // As long as the parent held a write end, reading would never see the end of the output.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];

  if (!options.wait_for_bridge) return;
  const std::string marker = "LUMRA bridge listening on ";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    drain(out_fd_, out_, 100);
    auto at = out_.find(marker);
    // The line can arrive in pieces, so its newline must be there too before the address is cut
    // out. An address ending in ":4123" gives port_ 4123.
    if (at != std::string::npos && out_.find('\n', at) != std::string::npos) {
      url_ = out_.substr(at + marker.size(), out_.find('\n', at) - at - marker.size());
      port_ = static_cast<uint16_t>(std::stoi(url_.substr(url_.rfind(':') + 1)));
      std::ifstream in(data_dir() / "bridge.json");
      std::stringstream text;
      text << in.rdbuf();
      token_ = nlohmann::json::parse(text.str()).at("token").get<std::string>();
      return;
    }
    // A child that has already exited will not print the line, so the wait ends early.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
  }
  drain(err_fd_, err_, 0);
  // The destructor does not run for a constructor that throws.
  std::string failure = "lumra-ai did not start its bridge; output: " + out_ + " errors: " + err_;
  // The pipes are closed after this because wait() still drains them.
  end_group();
  close(out_fd_);
  close(err_fd_);
  std::error_code ec;
  if (own_data_home_) std::filesystem::remove_all(data_home_, ec);
  throw std::runtime_error(failure);
}

// The negative pid addresses the whole group. The signal is sent even when the exit status is
// already known, since processes the application started can outlive it.
void AppProcess::end_group() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  if (!status_) wait(std::chrono::seconds(5));
}

AppProcess::~AppProcess() {
  end_group();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
  std::error_code ec;
  if (own_data_home_) std::filesystem::remove_all(data_home_, ec);
}

// Waits up to timeout_ms for the first data, then takes what is already there without waiting
// again. A closed pipe makes read return 0, which ends the loop.
void AppProcess::drain(int fd, std::string& into, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP))) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    into.append(buffer, static_cast<size_t>(n));
    timeout_ms = 0;
  }
}

std::string AppProcess::output() {
  drain(out_fd_, out_, 0);
  return out_;
}

std::string AppProcess::errors() {
  drain(err_fd_, err_, 0);
  return err_;
}

std::string AppProcess::ipc_text(const std::string& command, const std::string& args) {
  // What the application printed meanwhile is read first, so a chatty run
  // never fills the pipe and stalls.
  drain(out_fd_, out_, 0);
  drain(err_fd_, err_, 0);
  httplib::Client client("127.0.0.1", port_);
  // Long enough for a command that waits on the model or a child program.
  client.set_read_timeout(ipc_timeout_);
  auto res = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + token_}}, args, "application/json");
  if (!res) throw std::runtime_error("no answer for " + command);
  if (res->status != 200)
    throw std::runtime_error(command + " answered HTTP " + std::to_string(res->status) + ": " + res->body);
  return res->body;
}

nlohmann::json AppProcess::ipc(const std::string& command, const std::string& args) {
  return nlohmann::json::parse(ipc_text(command, args));
}

// Answers the raw waitpid status, to be taken apart with WIFEXITED and its relatives, or nothing
// when the limit passes. It is kept in status_ because a child can be collected only once.
// Draining between the checks lets a child that is blocked on a full pipe go on and exit.
std::optional<int> AppProcess::wait(std::chrono::seconds limit) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      drain(out_fd_, out_, 0);
      drain(err_fd_, err_, 0);
      return status_;
    }
    drain(out_fd_, out_, 20);
    drain(err_fd_, err_, 0);
  }
  return std::nullopt;
}

// The signal goes to the application alone, not its group, so its own shutdown handling can be
// observed. After the limit it is killed, and -1 means that even then no exit was seen within 5 s.
int AppProcess::stop(int sig, std::chrono::seconds limit) {
  if (status_) return *status_;
  kill(pid_, sig);
  if (auto s = wait(limit)) return *s;
  kill(pid_, SIGKILL);
  return wait(std::chrono::seconds(5)).value_or(-1);
}

// A child process listening on a fixed port (the model server's or the
// relay's, as the exit handling sees them), or -1 when the port is taken.
pid_t listen_in_child(uint16_t port) {
  // The child reports over this pipe whether it is listening, so the port is ready when the
  // function returns. The caller owns the returned process and has to kill and collect it.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    char ok = (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 1) == 0) ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    if (ok) pause();
    // _exit skips the exit handlers and buffered output inherited from the test process.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies before reporting makes the read below
  // return 0 rather than hang.
  close(ready[1]);
  char ok = 0;
  bool started = read(ready[0], &ok, 1) == 1 && ok;
  close(ready[0]);
  if (!started) {
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

}  // namespace lumra::testing
