#pragma once
// A small home folder for the file tests, in a fresh temporary folder:
//   home/Documents/{a.txt, notes.MD, sub/deep.txt, .private/x.txt, links...}
//   home/Documents2, home/Documents.bak, home/.ssh/k ("SECRET"), home/.zshrc,
//   home/Library/{Preferences,.cache,Keychains,Application Support/lumra-ai}
//   outside/: a folder beside home, outside the sandbox.
// The process's HOME points at it while the fixture lives; the application's
// data and library folders are placed inside ~/Documents/appdata, so the
// sandbox must refuse them although ~/Documents is open.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::files::testing {

namespace fs = std::filesystem;

class HomeTree {
 public:
  HomeTree() : root_(root_dir_.path()), home_(root_ / "home") {
    write("Documents/a.txt", "hello");
    write("Documents/notes.MD", "# notes");
    write("Documents/sub/deep.txt", "deep");
    write("Documents/.private/x.txt", "private but allowed");
    write("Documents2/f.txt", "two");
    write("Documents.bak/f.txt", "bak");
    write(".ssh/k", "SECRET");
    write(".zshrc", "export X=1");
    write("Library/Preferences/p.plist", "prefs");
    write("Library/.cache/c", "cache");
    write("Library/Keychains/login.keychain", "keys");
    write("Library/Application Support/lumra-ai/user.json", "{}");
    write("Documents/appdata/lumra-ai/user.json", "{\"name\":\"me\"}");
    write("Documents/appdata/LUMRA/lumra.db", "SQLite");
    write("notes.txt", "at home");
    write("Library/Keychains2/k", "not the keychain");
    write("Documents/appdata/lumra-ai2/x.txt", "beside the data folder");
    fs::create_directories(root_ / "home2");
    std::ofstream(root_ / "home2" / "x.txt") << "next door";
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "o.txt") << "outside";
    link("Documents/link_in", "a.txt");
    link("Documents/link_out", "../.ssh/k");
    link("Documents/link_dir_in", "sub");
    link("Documents/link_dir_out", "../.ssh");
    link("Documents/dangling_out", "../.ssh/new");
    link("Documents/dangling_in", "missing.txt");
    link("Documents/loop", "loop");
    link("Documents/outside_link", (root_ / "outside").string());
    ::symlink((home_ / "Documents").c_str(), (root_ / "outside" / "docs_link").c_str());
    env_.set("HOME", home_.string())
        .set("XDG_DATA_HOME", (home_ / "Documents" / "appdata").string())
        .unset("LUMRA_APP_DIR");
  }
  HomeTree(const HomeTree&) = delete;
  HomeTree& operator=(const HomeTree&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& home() const { return home_; }
  std::string at(const std::string& relative) const { return (home_ / relative).string(); }

  fs::path write(const std::string& relative, const std::string& content) const {
    const fs::path file = home_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  void link(const std::string& relative, const std::string& target) const {
    ::symlink(target.c_str(), (home_ / relative).c_str());
  }

 private:
  // Declared first: the folder goes after the environment is back.
  lumra::testing::TempDir root_dir_;
  fs::path root_, home_;
  lumra::testing::ScopedEnv env_;
};

}  // namespace lumra::files::testing
