/*
 * Runs the application binary as a child process over a throwaway home directory and talks to it
 * through its HTTP bridge. The constructor seeds the directory, builds the child's environment,
 * spawns it and reads its standard output until the bridge line gives the port; the token then
 * comes from a file in the same directory. Port and token are what the ipc calls use, so a fully
 * constructed object can be called at once. The destructor stops the child, then its process
 * group, and removes the directory last.
 */
#include "headless_app.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace lumra::workspace::testing {
namespace {

std::string app_binary() {
  // An empty variable counts as unset, so the path falls back to the one set at compile time.
  if (const char* path = std::getenv("LUMRA_APP_BINARY"); path && *path) return path;
  return LUMRA_APP_BINARY;
}

}  // namespace

HeadlessApp::HeadlessApp(const std::function<void(const std::filesystem::path& data_home)>& seed) {
  char templ[] = "/tmp/lumra-ws-app-XXXXXX";
  // mkdtemp rewrites the X characters in place, which is why the template is a writable array and
  // not a string literal.
  if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp");
  home_ = templ;
  if (seed) {
    try {
      seed(home_);
    } catch (...) {
      // The error code overload keeps a failed cleanup from replacing the exception that seed
      // threw.
      std::error_code ec;
      std::filesystem::remove_all(home_, ec);
      throw;
    }
  }

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Splitting at the first '=' keeps values that contain one: "A=b=c" gives key A and value
    // "b=c".
    if (auto eq = entry.find('='); eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["XDG_DATA_HOME"] = home_.string();
  env["HOME"] = home_.string();
  env.erase("LUMRA_BRIDGE_PORT");
  env.erase("LUMRA_BRIDGE_TOKEN");
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers lead into the strings of env_text, so they are taken after that vector is
  // complete; growing it later could move the characters.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string bin = app_binary();
  std::string flag = "--headless";
  char* argv[] = {bin.data(), flag.data(), nullptr};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string log_path = (home_ / "stderr.log").string();
  posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A process group of its own: ending it ends whatever the application
  // started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id equals the child's pid, which is what makes kill(-pid_)
  // reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  int spawned = posix_spawn(&pid_, bin.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or read would not report end of file when the child
  // exits.
  close(out[1]);
  out_fd_ = out[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + bin);

  // The bridge prints its address once it listens; the token is only in
  // bridge.json.
  const std::string marker = "LUMRA bridge listening on ";
  std::string printed;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_fd_, POLLIN, 0};
    // The short wait lets the loop look at its deadline even while the child prints nothing.
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      ssize_t n = read(out_fd_, buffer, sizeof buffer);
      if (n <= 0) break;  // the process ended
      printed.append(buffer, static_cast<size_t>(n));
    }
    auto at = printed.find(marker);
    // One read may end in the middle of the line, so the address is used once its newline is
    // there. Otherwise a port 4123 arriving as "41" and "23" would be taken as 41.
    auto end = at == std::string::npos ? std::string::npos : printed.find('\n', at);
    if (end != std::string::npos) {
      std::string url = printed.substr(at + marker.size(), end - at - marker.size());
      // The last colon is the one before the port; an earlier one belongs to the scheme.
      port_ = std::stoi(url.substr(url.rfind(':') + 1));
      std::ifstream in(home_ / "lumra-ai" / "bridge.json");
      token_ = nlohmann::json::parse(in).at("token").get<std::string>();
      return;
    }
  }
  // The log lies inside the home directory, so it has to be read before that is removed.
  std::ifstream log(log_path);
  std::string errors((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The destructor does not run for a constructor that throws.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  close(out_fd_);
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
  throw std::runtime_error("lumra-ai did not start its bridge: " + printed + " errors: " + errors);
}

HeadlessApp::~HeadlessApp() {
  if (pid_ > 0) {
    // Inside a private network the normal exit (which frees the model
    // ports) touches nobody else; outside it, end the process outright.
    kill(pid_, std::getenv("LUMRA_TEST_PRIVATE_NET") ? SIGTERM : SIGKILL);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // WNOHANG returns 0 while the child still runs, so the loop goes on until it is reaped or ten
    // seconds have passed.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      pollfd p{out_fd_, POLLIN, 0};
      char buffer[4096];
      // Reading on keeps a full pipe from blocking the child's exit. End of file means the output
      // is closed, and the blocking wait then collects the status.
      if (poll(&p, 1, 20) > 0 && read(out_fd_, buffer, sizeof buffer) <= 0) {
        waitpid(pid_, &status, 0);
        break;
      }
    }
  }
  // Whatever the application started and left behind.
  if (pid_ > 0) kill(-pid_, SIGKILL);
  if (out_fd_ >= 0) close(out_fd_);
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

nlohmann::json HeadlessApp::ipc(const std::string& command, const std::string& args) {
  return nlohmann::json::parse(ipc_text(command, args));
}

std::string HeadlessApp::ipc_text(const std::string& command, const std::string& args) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(20));
  auto res = client.Post(("/ipc/" + command).c_str(), {{"Authorization", "Bearer " + token_}}, args,
                         "application/json");
  if (!res) throw std::runtime_error("no answer for " + command);
  // A command that fails still answers 200 with "ok" false in the body, so the exceptions here
  // stand for transport and HTTP errors, not for command errors.
  if (res->status != 200) throw std::runtime_error(command + " answered HTTP " + std::to_string(res->status));
  return res->body;
}

}  // namespace lumra::workspace::testing
