#pragma once
// A window shell with a scripted host, run on the test's own thread.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/permissions.h"
#include "shell/shell.h"

namespace lumra::shell::testing {

using Json = nlohmann::ordered_json;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host: assets from `assets`, the commands below, recorded opens.
  //   echo          answers its arguments at once;
//   echo_bytes    answers the bytes it was sent, as a list of numbers;
  //   echo_later    answers them from another thread;
  //   fail          answers the error text args.text;
  //   drop          never answers;
  //   open_webview_url  calls the window operation the shell lent, with
  //                 args.url (as the application's dispatcher does).
  ShellHost make_host();
  void open(ShellHost host);
  void open() { open(make_host()); }

  // Runs the main loop until `done` holds; false after the time limit.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 15000);

  // Runs `body` as an async function in `view` and answers its result as
  // parsed JSON; a thrown error comes back as {"thrown": text}.
  Json run_js(WebKitWebView* view, const std::string& body);

  std::vector<std::string> launched();

  std::map<std::string, Asset> assets;
  std::unique_ptr<Shell> shell;
  WindowOps window_ops;  // what the shell lent the host made by make_host

 private:
  std::mutex mutex_;
  std::vector<std::string> launched_;
  std::vector<std::thread> workers_;
};

}  // namespace lumra::shell::testing
