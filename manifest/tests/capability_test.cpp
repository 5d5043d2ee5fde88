/*
 * Pins down what the main window's page may call. The table runs commands through
 * capability_allows for a local page of "main"; the other tests vary the caller and fix the scope
 * and the refusal texts.
 */
#include <gtest/gtest.h>

#include "manifest/capability.h"

namespace lumra::manifest {
namespace {

TEST(Capability, GrantTable) {
  const Capability c = main_window_capability();
  struct Case {
    const char* command;
    bool allowed;
  };
  // The last three rows are refused for an unknown plugin, a missing "plugin:" prefix and a
  // missing command part.
  const Case cases[] = {
      {"plugin:window|title", true},         {"plugin:window|set_size", false},
      {"plugin:window|close", false},        {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},       {"plugin:dialog|open", true},
      {"plugin:fs|read_file", true},         {"plugin:fs|remove", false},
      {"plugin:fs|write_text_file", false},  {"plugin:fs|rename", false},
      {"plugin:notification|notify", true},  {"plugin:shell|open", true},
      {"plugin:shell|execute", false},       {"plugin:updater|check", true},
      {"plugin:unknown|x", false},           {"window|title", false},
      {"plugin:window", false},
  };
  for (const auto& k : cases) EXPECT_EQ(capability_allows(c, "main", true, k.command), k.allowed) << k.command;
}

TEST(Capability, OnlyTheLocalPageOfWindowMain) {
  const Capability c = main_window_capability();
  // The table allows this command for "main", so here the label alone, and below the local flag
  // alone, causes the refusal.
  EXPECT_FALSE(capability_allows(c, "webview", true, "plugin:window|title"));
  EXPECT_FALSE(capability_allows(c, "main", false, "plugin:window|title"));
  EXPECT_EQ(c.fs_scope, (std::vector<std::string>{"$HOME", "$HOME/*"}));
  // Notices a permission added or dropped that no table row names.
  EXPECT_EQ(c.permissions.size(), 19u);
}

TEST(Capability, RefusalTexts) {
  EXPECT_EQ(acl_refusal("plugin:window|set_size"), "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(forbidden_path("/etc/passwd"), "forbidden path: /etc/passwd");
}

}  // namespace
}  // namespace lumra::manifest
