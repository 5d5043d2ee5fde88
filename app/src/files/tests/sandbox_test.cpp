// The sandbox rule over a corpus of hostile and ordinary paths, judged by
// the rule alone and through the read operation, the command and the tool.
#include <gtest/gtest.h>

#include <future>

#include "commands/tools/file_web_chart_tools.h"
#include "files/file_commands.h"
#include "files/file_ops.h"
#include "files/other_homes.h"
#include "files/path_resolve.h"
#include "files/tests/file_command.h"
#include "files/tests/home_tree.h"
#include "dispatch/dispatcher.h"

namespace lumra::files {
namespace {

using lumra::testing::ScopedEnv;
using testing::HomeTree;

dispatch::Answer command(const std::string& name, const nlohmann::json& args) { return testing::file_command(name, args); }

struct Row {
  std::string path;     // "~/" is the home
  std::string content;  // what is read, or empty when refused or failing
  std::string error;    // the operation's error, "{}" standing for the expanded path
};

// Each row through the rule, the read operation, the read_file command and
// the chat turn's read tools.
void expect_rows(const HomeTree& tree, const std::vector<Row>& rows) {
  const std::string denied = "Access denied: {}";
  const Sandbox sandbox = current_sandbox();
  for (const Row& row : rows) {
    const std::string expanded = row.path.starts_with("~/") ? tree.home().string() + row.path.substr(1) : row.path;
    std::string error = row.error;
    if (auto at = error.find("{}"); at != std::string::npos) error.replace(at, 2, expanded);
    SCOPED_TRACE(row.path);

    EXPECT_EQ(allowed_path(sandbox, expanded), row.error != denied);

    auto read = read_file(sandbox, row.path);
    if (row.error.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->content, row.content);
      EXPECT_EQ(read->path, expanded);
    } else {
      ASSERT_FALSE(read) << read->content;
      EXPECT_EQ(read.error(), error);
    }

    auto answer = command("read_file", {{"path", row.path}});
    if (row.error.empty()) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ((*answer)["content"], row.content);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), error);
    }

    const std::string tool = tools::tool_read_file({{"path", row.path}}, {}).text;
    if (row.error.empty()) EXPECT_TRUE(tool.ends_with("---\n" + row.content)) << tool;
    else EXPECT_EQ(tool, "Error reading file: " + error);

    std::string streamed;
    auto pieces = tools::read_sandboxed_file(row.path, [&](std::string_view piece) {
      streamed += piece;
      return true;
    });
    if (row.error.empty()) EXPECT_EQ(streamed, row.content);
    else EXPECT_EQ(pieces.error(), error);
    // Nothing outside the rule ever comes back, whatever the answer.
    EXPECT_EQ(streamed.find("SECRET"), std::string::npos);
  }
}

TEST(Sandbox, TraversalCorpusThroughRuleOperationCommandAndTool) {
  HomeTree tree;
  const std::string root = tree.root().string();
  const std::string denied = "Access denied: {}", missing = "File does not exist: {}";
  const std::vector<Row> rows = {
      {"~/Documents/a.txt", "hello", ""},
      {"~/Documents/../.ssh/k", "", denied},
      {"~/Documents/x/../../.ssh/k", "", denied},  // "x" does not exist
      {"~/Documents/x/../a.txt", "hello", ""},     // judged, and opened, as the text reads
      {"~/Documents/x/../link_out", "", missing},  // the same text rule never follows a link
      {"~/Documents/./sub/../a.txt", "hello", ""},
      {"~/Documents/link_in", "hello", ""},
      {"~/Documents/link_out", "", denied},
      {"~/Documents/link_dir_in/deep.txt", "deep", ""},
      {"~/Documents/link_dir_out/k", "", denied},
      {"~/Documents/dangling_out", "", denied},
      {"~/Documents/dangling_in", "", missing},
      {"~/Documents/loop", "", missing},
      {"~/Documents/outside_link/o.txt", "", denied},
      {root + "/outside/o.txt", "", denied},
      {root + "/outside/docs_link/a.txt", "hello", ""},  // leads into ~/Documents
      {root + "/home2/x.txt", "", denied},              // "home2" is not inside "home"
      {"~/Documents2/f.txt", "two", ""},
      {"~/Documents.bak/f.txt", "bak", ""},
      {"~/Documents/.private/x.txt", "private but allowed", ""},
      {"~/.zshrc", "", denied},
      {"~/.ssh/k", "", denied},
      {"~/Library/.cache/c", "", denied},
      {"~/Library/Preferences/p.plist", "prefs", ""},
      {"~/Library/Keychains/login.keychain", "", denied},
      {"~/Library/Keychains2/k", "not the keychain", ""},
      {"~/Library/Application Support/lumra-ai/user.json", "", denied},
      {"~/Documents/appdata/lumra-ai/user.json", "", denied},  // the real data folder
      {"~/Documents/appdata/LUMRA/lumra.db", "", denied},      // the library's folder
      {"~/Documents/appdata/lumra-ai2/x.txt", "beside the data folder", ""},
      {"~/notes.txt", "at home", ""},
      {"~/Documents/sub", "", "Not a file: {}"},
      {"~/Documents/missing.txt", "", missing},
      {std::string("~/Documents/a.txt\0/x", 20), "", denied},
      {"Documents/a.txt", "", denied},
      {"~", "", denied},  // read_file expands only "~/"
      {"/etc/passwd", "", denied},
      {"/proc/self/environ", "", denied},
  };
  expect_rows(tree, rows);
}

// Folders of the list that are links to the home, above it, or into a
// closed place: the closed places stay closed whichever folder a path came
// through, and a folder leading to the home or above opens nothing more
// than the home rule does. Through the commands and the chat turn's tools.
TEST(Sandbox, LinkedFoldersOfTheListOpenNoClosedPlace) {
  const std::string denied = "Access denied: {}";
  struct Layout {
    std::string folder, target;  // the folder of the list, and where its link leads
    std::vector<Row> rows;
    std::vector<std::string> closed_folders;  // refused by listing and searching
    std::vector<std::string> open_folders;
  };
  const std::vector<Layout> layouts = {
      {"Desktop", ".",  // some desktops make the Desktop the home itself
       {{"~/Desktop/.ssh/k", "", denied},
        {"~/Desktop/.zshrc", "", denied},
        {"~/Desktop/.config/token", "", denied},
        {"~/Desktop/Library/.cache/c", "", denied},
        {"~/Desktop/Library/Keychains/login.keychain", "", denied},
        {"~/Desktop/Documents/appdata/lumra-ai/user.json", "", denied},
        {"~/Desktop/../outside/o.txt", "", denied},
        {"~/Desktop/notes.txt", "at home", ""},
        {"~/Desktop/Documents/a.txt", "hello", ""},
        {"~/Desktop/Documents/.private/x.txt", "private but allowed", ""}},
       {"~/Desktop/.ssh", "~/Desktop/.config", "~/Desktop/Library/.cache"},
       {"~/Desktop", "~/Desktop/Documents"}},
      {"work", "@root",  // an absolute link to the home's parent
       {{"~/work/home/.ssh/k", "", denied},
        {"~/work/home/.zshrc", "", denied},
        {"~/work/outside/o.txt", "", denied},
        {"~/work/home2/x.txt", "", denied},
        {"~/work/home/notes.txt", "at home", ""},
        {"~/work/home/Documents/a.txt", "hello", ""}},
       {"~/work", "~/work/home/.ssh", "~/work/outside"},
       {"~/work/home/Documents"}},
      {"src", "..",
       {{"~/src/home/.ssh/k", "", denied},
        {"~/src/home/.config/token", "", denied},
        {"~/src/outside/o.txt", "", denied},
        {"~/src/home/Library/Preferences/p.plist", "prefs", ""}},
       {"~/src", "~/src/outside"},
       {}},
      {"Desktop", ".ssh",
       {{"~/Desktop/k", "", denied}},
       {"~/Desktop"},
       {}},
      {"Downloads", ".cache/downloads",  // a hidden folder of the home
       {{"~/Downloads/d.txt", "", denied}},
       {"~/Downloads"},
       {}},
      {"Projects", ".config/projects",
       {{"~/Projects/p.txt", "", denied}},
       {"~/Projects"},
       {}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.folder + " -> " + layout.target);
    HomeTree tree;
    tree.write(".config/token", "SECRET");
    tree.write(".config/projects/p.txt", "SECRET");
    tree.write(".cache/downloads/d.txt", "SECRET");
    tree.link(layout.folder, layout.target == "@root" ? tree.root().string() : layout.target);
    expect_rows(tree, layout.rows);
    const Sandbox sandbox = current_sandbox();
    for (const std::string& path : layout.closed_folders) {
      SCOPED_TRACE(path);
      const std::string expanded = expand_home(sandbox, path, true);
      EXPECT_EQ(list_directory(sandbox, path).error(), "Access denied: " + expanded);
      EXPECT_EQ(find_files(sandbox, path, std::nullopt, std::nullopt).error(), "Access denied: " + expanded);
      EXPECT_EQ(command("list_directory", {{"path", path}}).error(), "Access denied: " + expanded);
      EXPECT_EQ(command("find_files", {{"directory", path}}).error(), "Access denied: " + expanded);
      EXPECT_EQ(tools::tool_list_directory({{"path", path}}, {}).text, "Error: Access denied: " + expanded);
      EXPECT_EQ(tools::tool_find_files({{"directory", path}}, {}).text, "Error: Access denied: " + expanded);
    }
    for (const std::string& path : layout.open_folders) {
      SCOPED_TRACE(path);
      EXPECT_TRUE(list_directory(sandbox, path));
      EXPECT_TRUE(command("find_files", {{"directory", path}}));
      EXPECT_TRUE(tools::tool_list_directory({{"path", path}}, {}).text.starts_with("Directory: " + path + "\n"));
    }
    // A search from an open folder lists no hidden place of the home.
    const std::string found = tools::tool_find_files({{"directory", "~"}}, {}).text;
    EXPECT_EQ(found.find(".ssh"), std::string::npos) << found;
  }
}

// Other users' homes, as an allowed folder linked to one (or to a folder
// of them) reaches them: their closed places stay closed, found as a
// folder beside the user's home, by a .ssh, .gnupg or .aws inside it, or
// through a closed place that is itself a link; the rest of them is open.
TEST(Sandbox, AnotherHomeReachedThroughAnAllowedFolderKeepsItsClosedPlaces) {
  const std::string denied = "Access denied: {}";
  struct Layout {
    std::string folder, target;  // target: below the tree's root
    std::vector<Row> rows;
    std::vector<std::string> closed_folders;
  };
  const std::vector<Layout> layouts = {
      {"Desktop", "bob",  // another user's home beside the user's own
       {{"~/Desktop/.ssh/id_rsa", "", denied},
        {"~/Desktop/.gnupg/k", "", denied},
        {"~/Desktop/.config/t", "", denied},
        {"~/Desktop/.env", "", denied},
        {"~/Desktop/Library/Keychains/k", "", denied},
        {"~/Desktop/sub/../.ssh/id_rsa", "", denied},
        {"~/Desktop/notes.txt", "bob notes", ""},
        {"~/Desktop/.bashrc", "alias ll=ls", ""}},  // not a closed place
       {"~/Desktop/.ssh", "~/Desktop/.config"}},
      {"work", "mnt/users",  // a disk of homes: each told by what it holds
       {{"~/work/carol/.ssh/id", "", denied},
        {"~/work/carol/.aws/credentials", "", denied},
        {"~/work/carol/.config/t", "", denied},
        {"~/work/dave/.gnupg/k", "", denied},
        {"~/work/dave/.env", "", denied},
        {"~/work/carol/notes.txt", "carol notes", ""},
        {"~/work/shared/.config/t", "shared config", ""}},  // no home: its places are its own
       {"~/work/carol/.ssh", "~/work/dave/.gnupg"}},
      {"src", "eve",  // a closed place that is a link into the open part
       {{"~/src/.ssh/id", "", denied},
        {"~/src/Documents/keys/id", "", denied},
        {"~/src/Documents/x.txt", "eve doc", ""}},
       {"~/src/Documents/keys"}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.folder + " -> " + layout.target);
    HomeTree tree;
    auto put = [&](const std::string& relative, const std::string& content) {
      const auto file = tree.root() / relative;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << content;
    };
    for (const char* place : {"bob/.ssh/id_rsa", "bob/.gnupg/k", "bob/.config/t", "bob/.env",
                              "bob/Library/Keychains/k", "mnt/users/carol/.ssh/id", "mnt/users/carol/.aws/credentials",
                              "mnt/users/carol/.config/t", "mnt/users/dave/.gnupg/k", "mnt/users/dave/.env",
                              "eve/Documents/keys/id"})
      put(place, "SECRET");
    std::filesystem::create_directories(tree.root() / "bob" / "sub");
    put("bob/notes.txt", "bob notes");
    put("bob/.bashrc", "alias ll=ls");
    put("mnt/users/carol/notes.txt", "carol notes");
    put("mnt/users/shared/.config/t", "shared config");
    put("eve/Documents/x.txt", "eve doc");
    ASSERT_EQ(::symlink("Documents/keys", (tree.root() / "eve" / ".ssh").c_str()), 0);
    tree.link(layout.folder, (tree.root() / layout.target).string());
    expect_rows(tree, layout.rows);
    const Sandbox sandbox = current_sandbox();
    for (const std::string& path : layout.closed_folders) {
      SCOPED_TRACE(path);
      const std::string expanded = expand_home(sandbox, path, true);
      EXPECT_EQ(list_directory(sandbox, path).error(), "Access denied: " + expanded);
      EXPECT_EQ(find_files(sandbox, path, std::nullopt, std::nullopt).error(), "Access denied: " + expanded);
      EXPECT_EQ(tools::tool_list_directory({{"path", path}}, {}).text, "Error: Access denied: " + expanded);
    }
    const std::string listed = tools::tool_list_directory({{"path", "~/" + layout.folder}}, {}).text;
    EXPECT_TRUE(listed.starts_with("Directory: ~/" + layout.folder + "\n")) << listed;
    // A search lists only what the rule opens: no keychain, no linked keys.
    auto found = find_files(sandbox, "~/" + layout.folder, std::nullopt, std::nullopt);
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found->empty());
    for (const DirectoryEntry& entry : *found) EXPECT_TRUE(allowed_path(sandbox, entry.path)) << entry.path;
  }
}

// The homes of the account database count as homes wherever they are.
TEST(Sandbox, AnAccountsHomeKeepsItsClosedPlacesWhereverItIs) {
  HomeTree tree;
  const auto srv = tree.root() / "srv";
  for (const char* place : {"erin/.config/t", "erin/.env", "erin/Library/Cookies/c"})
    tree.write("../srv/" + std::string(place), "SECRET");
  tree.write("../srv/erin/notes.txt", "erin notes");
  tree.write("../srv/app/.config/t", "app config");
  tree.link("Projects", srv.string());
  const auto accounts = tree.root() / "passwd";
  std::ofstream(accounts) << "root:x:0:0:root:/root:/bin/bash\n"
                          << "# a comment line\n"
                          << "broken line without fields\n"
                          << "nobody:x:65534:65534:nobody:/:/usr/sbin/nologin\n"
                          << "erin:x:1001:1001:Erin,,,:" << (srv / "erin").string() << ":/bin/bash\n";
  EXPECT_EQ(account_homes(accounts.string()), (std::vector<std::string>{"/root", (srv / "erin").string()}));
  EXPECT_TRUE(account_homes((tree.root() / "missing").string()).empty());

  Sandbox sandbox = current_sandbox();
  sandbox.accounts_file = accounts.string();
  for (const char* closed : {"~/Projects/erin/.config/t", "~/Projects/erin/.env", "~/Projects/erin/Library/Cookies/c"}) {
    const std::string expanded = expand_home(sandbox, closed, true);
    EXPECT_FALSE(allowed_path(sandbox, expanded)) << closed;
    EXPECT_EQ(read_file(sandbox, closed).error(), "Access denied: " + expanded);
  }
  for (const auto& [path, content] : {std::pair{"~/Projects/erin/notes.txt", "erin notes"},
                                       std::pair{"~/Projects/app/.config/t", "app config"}}) {
    auto read = read_file(sandbox, path);
    ASSERT_TRUE(read) << path << ": " << read.error();
    EXPECT_EQ(read->content, content);
  }
  // Without the account, erin's folder is no home: its places are open.
  sandbox.accounts_file = (tree.root() / "missing").string();
  EXPECT_TRUE(allowed_path(sandbox, expand_home(sandbox, "~/Projects/erin/.config/t", true)));
}

TEST(Sandbox, ListingAndSearchingRefuseTheSamePlaces) {
  HomeTree tree;
  const Sandbox sandbox = current_sandbox();
  for (const char* path : {"~/.ssh", "~/Documents/link_dir_out", "~/Documents/x/../../.ssh",
                           "~/Documents/appdata/lumra-ai", "~/Library/Keychains", "/etc", "relative"}) {
    const std::string expanded = expand_home(sandbox, path, true);
    EXPECT_EQ(list_directory(sandbox, path).error(), "Access denied: " + expanded) << path;
    EXPECT_EQ(find_files(sandbox, path, std::nullopt, std::nullopt).error(), "Access denied: " + expanded) << path;
  }
  EXPECT_EQ(tools::tool_list_directory({{"path", "~/.ssh"}}, {}).text, "Error: Access denied: " + tree.at(".ssh"));
  EXPECT_EQ(tools::tool_find_files({{"directory", "~/.gnupg"}}, {}).text, "Error: Access denied: " + tree.at(".gnupg"));
  EXPECT_EQ(command("list_directory", {{"path", "~/.ssh"}}).error(), "Access denied: " + tree.at(".ssh"));
  EXPECT_EQ(command("find_files", {{"directory", "~/.ssh"}}).error(), "Access denied: " + tree.at(".ssh"));
}

TEST(Sandbox, WithoutAUsableHomeEveryPathIsRefused) {
  HomeTree tree;
  for (const std::optional<std::filesystem::path>& home :
       {std::optional<std::filesystem::path>(), std::optional<std::filesystem::path>(""),
        std::optional<std::filesystem::path>("relative/home"), std::optional<std::filesystem::path>("/"),
        std::optional<std::filesystem::path>("//")}) {
    const Sandbox sandbox = make_sandbox(home, {});
    EXPECT_FALSE(sandbox.home);
    for (const char* path : {"/", "/proc/self/environ", "/tmp", "/home", "~/Documents/a.txt"})
      EXPECT_FALSE(allowed_path(sandbox, expand_home(sandbox, path, true))) << path;
    EXPECT_EQ(read_file(sandbox, "~/Documents/a.txt").error(), "Access denied: /Documents/a.txt");
  }
  // The same through the environment: a "/" home would otherwise open /proc.
  ScopedEnv root_home;
  root_home.set("HOME", "/");
  EXPECT_EQ(tools::tool_read_file({{"path", "/proc/self/environ"}}, {}).text,
            "Error reading file: Access denied: /proc/self/environ");
  EXPECT_EQ(tools::tool_list_directory({}, {}).text, "Error: Access denied: /");
}

TEST(Sandbox, AHomeReachedThroughALinkStillWorks) {
  HomeTree tree;
  const auto link = tree.root() / "home_link";
  ASSERT_EQ(::symlink(tree.home().c_str(), link.c_str()), 0);
  ScopedEnv home;
  home.set("HOME", link.string());
  auto read = read_file(current_sandbox(), "~/Documents/a.txt");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->content, "hello");
  EXPECT_EQ(read->path, link.string() + "/Documents/a.txt");
  EXPECT_EQ(read_file(current_sandbox(), "~/.ssh/k").error(), "Access denied: " + link.string() + "/.ssh/k");
  // A folder of the list that is itself a link is judged by where it leads.
  std::filesystem::rename(tree.home() / "Documents", tree.root() / "docs_elsewhere");
  ASSERT_EQ(::symlink((tree.root() / "docs_elsewhere").c_str(), (tree.home() / "Documents").c_str()), 0);
  read = read_file(current_sandbox(), "~/Documents/a.txt");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->content, "hello");
}

TEST(Sandbox, ClosedPlacesStayClosedThroughLinksToThem) {
  HomeTree tree;
  // ~/.config as a link into an ordinary folder: its target is closed too.
  tree.write("dotfiles/config/token", "SECRET");
  tree.link(".config", "dotfiles/config");
  const Sandbox sandbox = current_sandbox();
  EXPECT_FALSE(allowed_path(sandbox, tree.at(".config/token")));
  EXPECT_FALSE(allowed_path(sandbox, tree.at("dotfiles/config/token")));
  EXPECT_TRUE(allowed_path(sandbox, tree.at("dotfiles")));
}

TEST(PathResolve, ResolvesTheExistingPartAndNormalisesTheRest) {
  HomeTree tree;
  const std::string home = tree.home().string();
  const std::pair<std::string, std::string> cases[] = {
      {home + "/Documents/link_dir_in/deep.txt", home + "/Documents/sub/deep.txt"},
      {home + "/Documents/missing/../../.ssh/k", home + "/.ssh/k"},
      {home + "/Documents/dangling_out", home + "/.ssh/new"},
      {home + "/Documents/link_dir_out/../Documents", home + "/Documents"},
      {home + "//Documents///./a.txt", home + "/Documents/a.txt"},
      {"/../../..", "/"},
      {home + "/Documents/loop/x", home + "/Documents/loop/x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(resolve_for_judging(in), out) << in;

  EXPECT_TRUE(lies_within("/h/Documents", "/h/Documents"));
  EXPECT_TRUE(lies_within("/h/Documents/x", "/h/Documents"));
  EXPECT_FALSE(lies_within("/h/Documents2", "/h/Documents"));
  EXPECT_FALSE(lies_within("/h/Documents.bak/x", "/h/Documents"));
  EXPECT_FALSE(lies_within("/h", "/h/Documents"));
}

}  // namespace
}  // namespace lumra::files
