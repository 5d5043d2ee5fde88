// The shell's decisions that need no window: which commands are granted,
// which addresses may leave the app, the file scope, the answer envelope
// and the web window's start page file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/envelope.h"
#include "shell/fs_scope.h"
#include "shell/landing_page.h"
#include "shell/links.h"
#include "shell/manifest_host.h"
#include "shell/permissions.h"

namespace lumra::shell {
namespace {
namespace fs = std::filesystem;

// Checks the shell's rules directly, without opening a window: command names and grants, link and
// web addresses, the file scope, the answer envelope, the start page file and the host filled from
// a manifest. Most tests walk a table of accepted and refused inputs, and many compare the exact
// error text, so rewording a message breaks them. The file tests build real folders and symlinks
// under the temporary directory, because those rules depend on what is on disk. The manifest test
// ties back to the first ones by expecting the same grants as main_window_grants().
TEST(Permissions, ParsesOnlyFullShellCommandNames) {
  auto cmd = parse_shell_command("plugin:window|title");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->module, "window");
  EXPECT_EQ(cmd->command, "title");
  EXPECT_EQ(cmd->full_name, "plugin:window|title");
  // The prefix, the module and the command must all be present and not empty; an application
  // command such as "get_notes" is not a shell command.
  for (const char* bad : {"window|title", "plugin:window", "plugin:|title", "plugin:window|", "get_notes"})
    EXPECT_FALSE(parse_shell_command(bad)) << bad;
}

TEST(Permissions, MainWindowGrantsFollowTheCapability) {
  struct Case {
    const char* name;
    bool granted;
  };
  // Grants are per command, not per module: "fs|write_file" is granted while "fs|write_text_file"
  // and "fs|remove" are not.
  const Case cases[] = {
      {"plugin:window|title", true},         {"plugin:window|set_size", false},
      {"plugin:window|close", false},        {"plugin:window|internal_toggle_maximize", true},
      {"plugin:fs|read_file", true},         {"plugin:fs|remove", false},
      {"plugin:fs|rename", false},           {"plugin:fs|write_text_file", false},
      {"plugin:fs|write_file", true},        {"plugin:dialog|open", true},
      {"plugin:dialog|confirm", false},      {"plugin:shell|open", true},
      {"plugin:shell|execute", false},       {"plugin:notification|notify", true},
      {"plugin:updater|check", true},        {"plugin:event|listen", true},
      {"plugin:app|version", true},          {"plugin:process|exit", false},
  };
  auto grants = main_window_grants();
  for (const auto& c : cases) {
    auto cmd = parse_shell_command(c.name);
    ASSERT_TRUE(cmd) << c.name;
    // The last two arguments are the window label and whether the shown page is local, both at
    // their permitted values here so that the grant alone decides.
    auto ok = check_permission(grants, *cmd, "main", true);
    EXPECT_EQ(ok.has_value(), c.granted) << c.name;
    if (!c.granted) {
      EXPECT_EQ(ok.error(), std::string("Command ") + c.name + " not allowed by ACL");
    }
  }
}

// Grants and command stay the same throughout; changing just the window label or just the page's
// origin is enough for a refusal.
TEST(Permissions, OtherWindowsAndRemotePagesGetNothing) {
  auto grants = main_window_grants();
  auto cmd = *parse_shell_command("plugin:window|title");
  EXPECT_TRUE(check_permission(grants, cmd, "main", true));
  EXPECT_EQ(check_permission(grants, cmd, "webview", true).error(), "Command plugin:window|title not allowed by ACL");
  EXPECT_FALSE(check_permission(grants, cmd, "main", false));
}

TEST(Links, ExternalOpenerTakesOnlyWebAndMailAddresses) {
  const char* allowed[] = {"https://example.com/a?b=c#d", "http://localhost:3000/", "mailto:someone@example.com",
                           "HTTPS://EXAMPLE.COM"};
  for (auto uri : allowed) EXPECT_TRUE(check_external_link(uri)) << uri;
  // Besides foreign schemes, the list holds web addresses with no host, with a blank, or with a
  // line break that hides a second address.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "JavaScript:alert(1)", "data:text/html,x",
                           "tel:+123", "/usr/bin/xterm", "lumra://localhost/", "", "https://", "http:// x",
                           "https://example.com/\nfile:///x", "ftp://example.com", "smb://host/share",
                           "application.desktop"};
  for (auto uri : refused) {
    auto r = check_external_link(uri);
    ASSERT_FALSE(r) << uri;
    EXPECT_EQ(r.error(), "Only http, https and mailto links can be opened");
  }
}

// A missing scheme, an empty host and a foreign scheme each have their own message.
TEST(Links, WebWindowAddressesMustBeAbsoluteWebUrls) {
  EXPECT_EQ(check_web_address("https://example.com/x").value(), "https://example.com/x");
  EXPECT_EQ(check_web_address("example.com").error(), "relative URL without a base");
  EXPECT_EQ(check_web_address("").error(), "relative URL without a base");
  EXPECT_EQ(check_web_address("http://").error(), "empty host");
  for (auto bad : {"javascript:alert(1)", "file:///etc/passwd", "lumra://web", "data:text/html,hi"})
    EXPECT_EQ(check_web_address(bad).error(), "Only http and https addresses can be shown in the web window") << bad;
  EXPECT_FALSE(check_web_address("https://exa mple.com"));
  EXPECT_FALSE(check_web_address("https://example.com/'\n;alert(1)"));
}

TEST(Links, SchemeFollowsTheUrlGrammar) {
  EXPECT_EQ(uri_scheme("HTTPS://x"), "https");
  EXPECT_EQ(uri_scheme("a+b.c-d:x"), "a+b.c-d");
  EXPECT_EQ(uri_scheme("localhost:3000"), "localhost");
  EXPECT_EQ(uri_scheme("1http://x"), "");
  EXPECT_EQ(uri_scheme("no scheme"), "");
}

// Builds a home folder and a folder outside it for each test, with a symlink in the home that
// leads out, and removes them afterwards.
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("lumra-scope-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, since create_symlink()
    // throws when the link already exists.
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / "docs" / "deep");
    fs::create_directories(root_ / "outside" / "picked-dir" / "sub");
    touch(root_ / "home" / "top.txt");
    touch(root_ / "home" / "docs" / "deep" / "x.txt");
    touch(root_ / "outside" / "secret.txt");
    touch(root_ / "outside" / "pick.png");
    touch(root_ / "outside" / "picked-dir" / "sub" / "y.txt");
    fs::create_symlink(root_ / "outside" / "secret.txt", root_ / "home" / "link.txt");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  fs::path root_;
};

// The scope reaches the home and its direct entries. A path is judged by where it really leads, so
// symlinks and ".." steps cannot carry it outside, even when they pass through a folder that does
// not exist.
TEST_F(FsScopeTest, HomeAndItsEntriesButNotDeeperNorEscapes) {
  FsScope scope(root_ / "home");
  auto home = (root_ / "home").string();
  EXPECT_TRUE(scope.check(home));
  EXPECT_TRUE(scope.check(home + "/top.txt"));
  EXPECT_TRUE(scope.check(home + "/docs"));
  EXPECT_TRUE(scope.check(home + "/new-file.txt"));  // not there yet: its folder decides
  const std::string refused[] = {
      home + "/docs/deep/x.txt",       // below the first level
      home + "/link.txt",              // a symlink pointing outside
      home + "/docs/../../outside/secret.txt",
      (root_ / "outside" / "secret.txt").string(),
      "relative/path.txt",
      home + "/missing/../../outside/secret.txt",
  };
  for (const auto& p : refused) {
    auto r = scope.check(p);
    ASSERT_FALSE(r) << p;
    // The message repeats the path as it was asked for, not its resolved form.
    EXPECT_EQ(r.error(), "forbidden path: " + p);
  }
}

TEST_F(FsScopeTest, PickedFilesAndFoldersJoinTheScope) {
  FsScope scope(root_ / "home");
  auto pick = (root_ / "outside" / "pick.png").string();
  auto inside_dir = (root_ / "outside" / "picked-dir" / "sub" / "y.txt").string();
  // Refused before the pick, which shows that allow_pick() is what opens the path below.
  EXPECT_FALSE(scope.check(pick));
  scope.allow_pick(pick);
  // A picked folder opens everything beneath it, here two levels down, unlike the home with its
  // single level.
  scope.allow_pick(root_ / "outside" / "picked-dir");
  EXPECT_TRUE(scope.check(pick));
  EXPECT_TRUE(scope.check(inside_dir));
  EXPECT_FALSE(scope.check((root_ / "outside" / "secret.txt").string()));
  // Shares its beginning with "picked-dir" but is another folder, so comparing paths as plain text
  // prefixes would wrongly let it in.
  EXPECT_FALSE(scope.check((root_ / "outside" / "picked-dir-2").string()));
}

TEST(Envelope, CarriesValuesBytesAndErrorsUnchanged) {
  // Keys stay in the order they were added, "b" before "a"; a sorting JSON type would swap them.
  EXPECT_EQ(envelope_text(Answer{nlohmann::ordered_json{{"b", 1}, {"a", 2}}}), R"({"ok":true,"value":{"b":1,"a":2}})");
  EXPECT_EQ(envelope_text(Answer{}), R"({"ok":true,"value":null})");
  // The length is passed because the data starts with a zero byte. The bytes 00 ff 10 split into
  // the 6-bit values 0, 15, 60 and 16, which base64 writes as "AP8Q".
  EXPECT_EQ(envelope_text(Answer::of_bytes(std::string("\x00\xff\x10", 3))), R"({"ok":true,"bytes":"AP8Q"})");
  // Quotes, a line break, a closing script tag, the U+2028 separator and a backslash must all
  // survive the trip through JSON.
  std::string error = "He said \"no\"\n</script>\u2028\\";
  auto text = envelope_text(fail(error));
  auto back = nlohmann::json::parse(text);
  EXPECT_EQ(back["ok"], false);
  EXPECT_EQ(back["error"], error);
  // Invalid UTF-8 from a command cannot break the whole answer.
  auto broken = nlohmann::json::parse(envelope_text(fail(std::string("bad \xc3 byte"))));
  EXPECT_EQ(broken["error"], "bad \xEF\xBF\xBD byte");
}

TEST(LandingPage, WrittenIntoAPrivateFolderWithoutFollowingSymlinks) {
  auto folder = private_temp_folder();
  ASSERT_TRUE(folder) << folder.error();
  struct stat st{};
  ASSERT_EQ(stat(folder->c_str(), &st), 0);
  // Only the owner may enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Asking again returns the same folder, so later calls must accept one that already exists.
  EXPECT_EQ(private_temp_folder().value(), *folder);

  auto file = write_landing_file(*folder);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->filename(), "lumra-landing-" + std::to_string(getpid()) + ".html");
  std::ifstream in(*file);
  std::string html((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(html, landing_page_html());
  EXPECT_NE(html.find("<title>LUMRA Web</title>"), std::string::npos);
  EXPECT_NE(html.find("Search the web or enter a URL"), std::string::npos);
  EXPECT_NE(html.find("Ephemeral browsing. No cookies, no tracking, no persistent data."), std::string::npos);

  // A symlink planted at the name is refused, and its target stays intact.
  auto victim = *folder / "victim.txt";
  std::ofstream(victim) << "keep";
  // The real file has to go first so that the symlink can take its name.
  fs::remove(*file);
  fs::create_symlink(victim, *file);
  EXPECT_FALSE(write_landing_file(*folder));
  std::ifstream v(victim);
  std::string kept((std::istreambuf_iterator<char>(v)), {});
  // Checking the error alone would not do: opening through the link could have emptied the target
  // before the failure.
  EXPECT_EQ(kept, "keep");
  // Removes the link itself, not what it points to.
  fs::remove(*file);
  fs::remove(victim);
}

}  // namespace
}  // namespace lumra::shell

namespace lumra::shell {
namespace {

// Follows a manifest into the host, then applies a changed one to the same host.
TEST(ManifestHost, WindowIdentityAndGrantsComeFromTheManifest) {
  manifest::AppManifest m;
  m.version = *manifest::parse_semver("0.1.17");
  m.windows = {manifest::WindowConfig{}};
  // 4096 bytes are 32 x 32 pixels with 4 bytes each, the size WindowConfig asks for.
  m.window_icon_rgba.assign(4096, 7);
  m.capability = manifest::main_window_capability();
  ShellHost host;
  apply_manifest(host, m);
  EXPECT_EQ(host.window.title, "LUMRA AI");
  EXPECT_EQ(host.window.start_page, "index.html");
  EXPECT_EQ(host.window.width, 1200);
  EXPECT_EQ(host.window.min_height, 600);
  EXPECT_EQ(host.window.icon_rgba.size(), 4096u);
  EXPECT_EQ(host.version, "0.1.17");
  EXPECT_EQ(host.identifier, "ai.lumra.app");
  EXPECT_EQ(host.granted, main_window_grants());
  EXPECT_TRUE(host.granted.contains("window|title"));
  EXPECT_FALSE(host.granted.contains("window|set_size"));

  // The capability no longer names window `main`, so its commands must not be granted. Reusing the
  // host shows that the old grants are replaced, not added to.
  m.capability.windows = {"other"};
  apply_manifest(host, m);
  EXPECT_TRUE(host.granted.empty());
}

}  // namespace
}  // namespace lumra::shell
