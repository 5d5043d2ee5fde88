// Which relay program is started, and how, without starting a real relay:
// the candidates are small shell scripts that report what they were given.
#include <gtest/gtest.h>

#include "mlx/stack.h"
#include "test_support/log_capture.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::mlx {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempDir;

// The report goes to stderr and is read back from the log, where it stands behind "sdar-server: ".
// `$*` joins the arguments with spaces, so `args[]` means the relay was started with none.
const char* kReporter = "#!/bin/sh\necho \"ran $0 args[$*] backend[$LUMRA_BACKEND_URL] port[$LUMRA_RLY_PORT]\" >&2\n";

// Points the relay lookup at a fresh folder and clears the override, so each test decides by the
// files it writes which candidate exists. Members are destroyed in reverse order: the log capture
// goes first and the environment last.
class RelayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMRA_APP_DIR", dev.path().string());
    env.unset("LUMRA_BLOCKRELAY");
    env.set("PATH", (dev.path() / "path-bin").string() + ":/usr/bin:/bin");
  }
  // The child's output arrives some time after spawn_relay returns, so the line is waited for.
  // Without one the result is empty, which fails the caller's comparison instead of indexing the
  // texts at -1.
  std::string ran_line() {
    log.wait_for_prefix("sdar-server: ran ");
    int at = log.find("sdar-server: ran ");
    return at < 0 ? "" : log.texts()[at];
  }
  ScopedEnv env;
  TempDir dev;
  LogCapture log;
};

TEST_F(RelayStart, ExecutableOverrideRunsDirectlyWithTheTwoVariables) {
  auto relay = dev.write("relays/blockrelay", kReporter, true);
  env.set("LUMRA_BLOCKRELAY", relay.string());
  ASSERT_TRUE(spawn_relay("http://127.0.0.1:8100"));
  EXPECT_EQ(ran_line(), "sdar-server: ran " + relay.string() + " args[] backend[http://127.0.0.1:8100] port[8765]");
  EXPECT_TRUE(log.contains("Spawning SDAR server: " + relay.string() + " (backend: http://127.0.0.1:8100)"));
}

// The interpreter is the reporter here and the Python file is not run: `$0` shows the interpreter
// and the only argument is the script's path.
TEST_F(RelayStart, ScriptWithAnExtensionRunsThroughTheDevInterpreter) {
  auto interpreter = dev.write("mlx-runtime/venv/bin/python3", kReporter, true);
  auto script = dev.write("relays/blockrelay.py", "print('unused')");
  env.set("LUMRA_BLOCKRELAY", script.string());
  ASSERT_TRUE(spawn_relay("http://127.0.0.1:8090"));
  EXPECT_EQ(ran_line(), "sdar-server: ran " + interpreter.string() + " args[" + script.string() +
                            "] backend[http://127.0.0.1:8090] port[8765]");
  EXPECT_TRUE(log.contains("Spawning SDAR server: " + interpreter.string() + " " + script.string() +
                           " (backend: http://127.0.0.1:8090)"));
}

// With no override set and no blockrelay written to path-bin, the script under the app folder is
// what remains.
TEST_F(RelayStart, DevScriptIsTheFallbackWhenNoProgramIsFound) {
  auto interpreter = dev.write("mlx-runtime/venv/bin/python3", kReporter, true);
  auto script = dev.write("mlx-server/blockrelay.py", "print('unused')");
  ASSERT_TRUE(spawn_relay("http://127.0.0.1:8090"));
  EXPECT_NE(ran_line().find("args[" + script.string() + "]"), std::string::npos);
}

TEST_F(RelayStart, ProgramOnlyOnThePathRunsDirectly) {
  auto relay = dev.write("path-bin/blockrelay", kReporter, true);
  ASSERT_TRUE(spawn_relay("http://127.0.0.1:8090"));
  EXPECT_EQ(ran_line(), "sdar-server: ran " + relay.string() + " args[] backend[http://127.0.0.1:8090] port[8765]");
}

TEST_F(RelayStart, NothingTrustedMeansAnErrorAndNoProcess) {
  // A script in the working folder is not a place to start code from.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dev.path());
  dev.write("mlx-server/blockrelay.py", "print('unused')");
  env.set("LUMRA_APP_DIR", "relative");
  auto relay = spawn_relay("http://127.0.0.1:8090");
  // Restored before the assertions, because a failing ASSERT leaves the function at once and would
  // strand the later tests in the temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(relay);
  EXPECT_TRUE(relay.error().starts_with("blockrelay not found")) << relay.error();
  // A find result of -1 means no such line: the error comes before any spawn is announced.
  EXPECT_EQ(log.find("Spawning SDAR server"), -1);
}

}  // namespace
}  // namespace lumra::mlx
