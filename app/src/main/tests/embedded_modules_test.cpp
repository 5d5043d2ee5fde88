// The three modules the executable carries, opened one after the other in
// one process, in every order: each must answer its own entry, whatever the
// loader already holds. Every order runs in a fresh child process, as the
// loader keeps what it opened for the process's life.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "image_ops/codec.h"
#include "pdf/engine/pdf_engine.h"
#include "platform/embedded_module.h"
#include "shell/window_module.h"

namespace lumra::main {
namespace {

// A 1 x 1 PNG.
constexpr unsigned char kPixel[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xfc, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x05, 0x02, 0x00,
    0x5f, 0xc8, 0xf1, 0xd2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Opens one module the way the application does; empty when it worked.
std::string open_module(const std::string& name) {
  if (name == "window") {
    auto window = platform::open_embedded_api<shell::WindowModule>("lumra-window", shell::window_module_image(),
                                                                    shell::kWindowModuleEntry);
    if (!window) return window.error();
    return (*window)->run_shell ? "" : "no run_shell";
  }
  if (name == "images") {
    auto decoded = image_ops::decode_image(kPixel);
    return decoded ? "" : decoded.error();
  }
  const auto& engine = pdf::pdf_engine();
  if (!engine) return engine.error();
  return (*engine)->render ? "" : "no render";
}

// Runs `order` in a child process and answers what failed, or "".
std::string open_in_child(const std::array<std::string, 3>& order) {
  int report[2];
  if (::pipe(report) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(report[0]);
    std::string failures;
    for (const auto& name : order)
      if (auto error = open_module(name); !error.empty()) failures += name + ": " + error + "\n";
    ssize_t written = ::write(report[1], failures.data(), failures.size());
    ::_exit(written == static_cast<ssize_t>(failures.size()) ? 0 : 1);
  }
  ::close(report[1]);
  std::string failures;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the child ended with status " + std::to_string(status);
  return failures;
}

TEST(EmbeddedModules, AllThreeOpenInOneProcessInEveryOrder) {
  std::array<std::string, 3> order = {"images", "pdf", "window"};
  int orders = 0;
  do {
    ++orders;
    EXPECT_EQ(open_in_child(order), "") << order[0] << ", " << order[1] << ", " << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 6);
}

}  // namespace
}  // namespace lumra::main
