/*
 * Checks how a helper's name is turned into a path. find_sidecar_from tries the override
 * variables, then places relative to the given executable, then the development folders, and ends
 * with the bare name; find_on_path is a separate search through PATH. The executable's path is
 * passed in, so a temporary tree can play the installation. Several sources would give an equally
 * valid path, so the tests also compare log lines to tell which step answered.
 */
#include "mlx/sidecar.h"

#include <gtest/gtest.h>

#include "test_support/log_capture.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::mlx {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Sidecar, OverrideVariableKeepsTheHyphen) {
  EXPECT_EQ(sidecar_override_variable("llama-server"), "LUMRA_LLAMA-SERVER");
  EXPECT_EQ(sidecar_override_variable("blockrelay"), "LUMRA_BLOCKRELAY");
  // One letter becomes two here, so upper-casing byte by byte would not give this name.
  EXPECT_EQ(sidecar_override_variable("straße"), "LUMRA_STRASSE");  // full Unicode upper-casing
}

// Two separate trees keep the sources apart: `dev` is the folder named by LUMRA_APP_DIR and
// `install` is the prefix of an installation. installed_exe() only names a path; no test writes a
// file there, so the lookup has just its location to go by.
class SidecarLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMRA_APP_DIR", dev.path().string());
    // Overrides come first in the lookup, so one left in the surrounding environment would decide
    // the result of the tests that set none.
    env.unset("LUMRA_LLAMA-SERVER");
    env.unset("LUMRA_LLAMA_SERVER");
    env.unset("LUMRA_BLOCKRELAY");
  }
  // An executable placed as <prefix>/bin/lumra-ai.
  fs::path installed_exe() const { return install.path() / "bin" / "lumra-ai"; }

  ScopedEnv env;
  TempDir dev;
  TempDir install;
  LogCapture log;
};

// Both an override and a development copy exist; the override's path comes back and the log stays
// empty.
TEST_F(SidecarLookup, OverrideNamingAnExistingPathWinsSilently) {
  fs::path file = dev.write("elsewhere/my-llama");
  dev.write("bin/llama-server");
  env.set("LUMRA_LLAMA-SERVER", file.string());
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), file.string());
  EXPECT_TRUE(log.texts().empty());
}

// A POSIX shell cannot export a name with a hyphen: the underscore form is
// read too, after the hyphenated one.
TEST_F(SidecarLookup, TheUnderscoreFormIsReadAfterTheHyphenatedOne) {
  // The order of this list is the order of the search. A name without a hyphen would give the same
  // variable twice, so it is listed once.
  EXPECT_EQ(sidecar_override_variables("llama-server"),
            (std::vector<std::string>{"LUMRA_LLAMA-SERVER", "LUMRA_LLAMA_SERVER"}));
  EXPECT_EQ(sidecar_override_variables("blockrelay"), std::vector<std::string>{"LUMRA_BLOCKRELAY"});
  fs::path shell = dev.write("shell/llama-server");
  fs::path hyphen = dev.write("hyphen/llama-server");
  env.set("LUMRA_LLAMA_SERVER", shell.string());
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), shell.string());
  // Both variables name existing files now, so this shows the order and not just that each is
  // read.
  env.set("LUMRA_LLAMA-SERVER", hyphen.string());
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), hyphen.string());
  // One that names nothing gives way to the other.
  env.set("LUMRA_LLAMA-SERVER", (dev.path() / "missing").string());
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), shell.string());
}

// Existence is enough for an override: a folder is handed back just as a file would be.
TEST_F(SidecarLookup, OverrideNamingADirectoryCounts) {
  fs::create_directories(dev.path() / "dir");
  env.set("LUMRA_LLAMA-SERVER", (dev.path() / "dir").string());
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), (dev.path() / "dir").string());
}

// From <prefix>/bin/lumra-ai the lookup goes up to the prefix and down into lib/lumra-ai/bin. The
// override that names nothing is passed over without becoming an error.
TEST_F(SidecarLookup, MissingOverrideFallsThroughToTheInstallFolder) {
  env.set("LUMRA_BLOCKRELAY", (dev.path() / "missing").string());
  fs::path relay = install.write("lib/lumra-ai/bin/blockrelay");
  EXPECT_EQ(find_sidecar_from("blockrelay", installed_exe()), relay.string());
  EXPECT_TRUE(log.contains("Sidecar blockrelay found in app bundle lib/lumra-ai/bin"));
}

TEST_F(SidecarLookup, HelperBesideTheExecutableIsFound) {
  fs::path relay = install.write("bin/blockrelay");
  EXPECT_EQ(find_sidecar_from("blockrelay", installed_exe()), relay.string());
  EXPECT_TRUE(log.contains("Sidecar blockrelay found in app bundle bin"));
}

// Without an executable path there is no install folder to derive. Both development folders hold a
// copy, and bin/ comes before mlx-server/bin/.
TEST_F(SidecarLookup, NoExecutableSkipsToTheDevFolders) {
  fs::path first = dev.write("bin/llama-server");
  dev.write("mlx-server/bin/llama-server");
  EXPECT_EQ(find_sidecar_from("llama-server", std::nullopt), first.string());
  EXPECT_TRUE(log.contains("Sidecar llama-server found in dev bin/"));
}

TEST_F(SidecarLookup, OnlyInMlxServerBinIsReturnedWithoutALogLine) {
  fs::path only = dev.write("mlx-server/bin/llama-server");
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), only.string());
  EXPECT_TRUE(log.texts().empty());
}

// The link itself is there but its target is not, so the search passes it by and ends with the
// bare name.
TEST_F(SidecarLookup, DanglingLinkDoesNotExist) {
  fs::create_directories(dev.path() / "bin");
  fs::create_symlink(dev.path() / "nowhere", dev.path() / "bin" / "llama-server");
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), "llama-server");
}

TEST_F(SidecarLookup, NothingFoundGivesTheBareNameAndAWarning) {
  EXPECT_EQ(find_sidecar_from("llama-server", installed_exe()), "llama-server");
  auto lines = log.lines();
  // Asserted before indexing, and it also shows that the warning is the only line logged.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, spdlog::level::warn);
  EXPECT_EQ(lines[0].text, "Sidecar llama-server not found in any known location, falling back to PATH");
}

// The relative entries come first, yet the answer is the file in the absolute one. With "." alone
// the result is empty; unlike find_sidecar_from, this search does not fall back to the bare name.
TEST_F(SidecarLookup, PathSearchSkipsRelativeEntries) {
  fs::path on_path = dev.write("path-dir/blockrelay");
  env.set("PATH", std::string(".:relative:") + (dev.path() / "path-dir").string());
  EXPECT_EQ(find_on_path("blockrelay"), on_path);
  env.set("PATH", ".");
  EXPECT_EQ(find_on_path("blockrelay"), std::nullopt);
}

}  // namespace
}  // namespace lumra::mlx
