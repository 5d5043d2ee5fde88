/*
 * Drives the minisign program to make a key pair in a new temporary folder, sign files and check
 * signatures. Each operation is one child process started by run_minisign, and its exit status
 * alone decides success. Keys and signatures travel as files in that folder, which the destructor
 * removes.
 */
#include "update_server/minisign_keys.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "update_server/update_server.h"

extern char** environ;

namespace lumra::update_server {
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Runs minisign with its output discarded; its exit status.
int run_minisign(std::vector<std::string> args) {
  args.insert(args.begin(), "minisign");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the child is
  // started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With empty input, a child that reads stdin gets end of file instead of waiting for someone to
  // type.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status; -1 makes it a failure for callers, which compare
  // with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool MinisignKeys::available() { return run_minisign({"-v"}) == 0; }

MinisignKeys::MinisignKeys() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumra-minisign-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the keys");
  dir_ = pattern;
  // -W makes a key without a password, so later signing has nothing to ask for.
  if (run_minisign({"-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()}) != 0)
    throw std::runtime_error("minisign could not make a key pair");
}

MinisignKeys::~MinisignKeys() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string MinisignKeys::public_key_file() const { return read_all(dir_ / "key.pub"); }

std::string MinisignKeys::public_key_base64() const { return base64(public_key_file()); }

std::string MinisignKeys::sign(const std::filesystem::path& file, bool legacy, const std::string& trusted_comment) const {
  // Shared by all instances and atomic, so calls write sig-0, sig-1 and so on and never reuse a
  // name within the process.
  static std::atomic<int> counter{0};
  const auto sig = dir_ / ("sig-" + std::to_string(counter++) + ".minisig");
  std::vector<std::string> args = {"-S", "-s", (dir_ / "key.sec").string(), "-m", file.string(), "-x", sig.string()};
  if (legacy) args.push_back("-l");
  if (!trusted_comment.empty()) {
    args.push_back("-t");
    args.push_back(trusted_comment);
  }
  if (run_minisign(args) != 0) throw std::runtime_error("minisign could not sign " + file.string());
  return read_all(sig);
}

std::string MinisignKeys::sign_base64(const std::filesystem::path& file, bool legacy) const {
  return base64(sign(file, legacy));
}

bool MinisignKeys::cli_verifies(const std::filesystem::path& file, const std::string& minisig) const {
  static std::atomic<int> counter{0};
  const auto sig = dir_ / ("check-" + std::to_string(counter++) + ".minisig");
  // The temporary stream is closed at the end of this statement, so the signature is on disk
  // before minisign reads it.
  std::ofstream(sig, std::ios::binary) << minisig;
  return run_minisign({"-V", "-q", "-p", (dir_ / "key.pub").string(), "-m", file.string(), "-x", sig.string()}) == 0;
}

}  // namespace lumra::update_server
