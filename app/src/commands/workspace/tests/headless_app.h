#pragma once
// `lumra-ai --headless` as a child process over a temporary data home,
// with the bridge's address and token read as a browser user would.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace lumra::workspace::testing {

class HeadlessApp {
 public:
  // `seed` runs on the fresh data home before the program starts, e.g. to
  // fill a library it will open. Throws when the bridge does not come up.
  explicit HeadlessApp(const std::function<void(const std::filesystem::path& data_home)>& seed = {});
  ~HeadlessApp();

  const std::filesystem::path& data_home() const { return home_; }
  // POST /ipc/<command> with the argument object; the parsed envelope.
  nlohmann::json ipc(const std::string& command, const std::string& args = "{}");
  // The same call's response body exactly as sent.
  std::string ipc_text(const std::string& command, const std::string& args = "{}");

 private:
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int port_ = 0;
  std::string token_;
};

}  // namespace lumra::workspace::testing
