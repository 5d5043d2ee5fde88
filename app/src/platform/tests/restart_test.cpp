/*
 * Runs a probe program as a child process, which swaps its own executable for a script and
 * restarts in place. The script writes what it was started with to a report, and the test compares
 * that text once the process has ended.
 */
#include "platform/restart.h"
#include "file_text.h"
#include "test_support/temp_dir.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace lumra::platform {
namespace {

namespace fs = std::filesystem;

TEST(RestartInPlace, TheSameProcessStartsTheProgramNowAtItsPathWithItsStartArgumentsAndEnvironment) {
  lumra::testing::TempDir temp;
  const fs::path dir = temp.path();
  const fs::path program = dir / "app";
  // The probe renames another file over its own executable, so it runs from a copy.
  fs::copy_file(LUMRA_RESTART_PROBE, program);
  // The "update": a script that reports what it was started with.
  const fs::path update = dir / "update";
  const fs::path report = dir / "report";
  // The script looks for descriptor 50, which the probe opened without close-on-exec; "closed"
  // means it did not survive the restart. The temporary stream closes at the end of the statement,
  // so the file is complete before it is run.
  std::ofstream(update) << "#!/bin/sh\n"
                           "{ echo \"pid=$$\"; echo \"args=$*\"; echo \"mark=$PROBE_MARK\";\n"
                           "  if [ -e /proc/$$/fd/50 ]; then echo leaked; else echo closed; fi; } > '"
                        << report.string() << "'\n";
  fs::permissions(update, fs::perms::owner_all);

  std::vector<std::string> args = {program.string(), update.string(), "second argument"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string mark = "PROBE_MARK=as started";
  char* envp[] = {mark.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The probe returns 2 to 5 on its own failures, so 0 comes from the script.
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The same pid shows that no new process was made, and the mark is the one from envp although
  // the probe changed it before restarting.
  EXPECT_EQ(read_all(report), "pid=" + std::to_string(pid) + "\nargs=" + update.string() +
                                  " second argument\nmark=as started\nclosed\n");
}

}  // namespace
}  // namespace lumra::platform
