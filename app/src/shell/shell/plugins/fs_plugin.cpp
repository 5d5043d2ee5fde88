/*
 * Carries out the page's file-system commands: reading files and directories, metadata and
 * creating directories. Each command first takes its path through the scope check and stops there
 * when it is refused. The work is then done synchronously, and failures reach the page as text
 * naming the path.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/plugins.h"

namespace lumra::shell {
namespace fs = std::filesystem;
namespace {

Result<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("failed to open file at path: " + path.string());
  std::ostringstream out;
  // An empty file sets the fail bit on `out`, not on `in`, so it is returned as an empty string
  // and not as an error.
  out << in.rdbuf();
  if (in.bad()) return fail("failed to read file at path: " + path.string());
  return out.str();
}

// "readonly" looks at the owner's write bit alone, and "mode" is the raw st_mode with the file
// type bits included.
nlohmann::ordered_json file_info(const struct stat& st) {
  // Whole milliseconds: 12 s and 345678901 ns give 12345. The seconds are widened before the
  // multiplication so that it cannot overflow a 32-bit time_t.
  auto ms = [](const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
  return {{"isFile", S_ISREG(st.st_mode)},
          {"isDirectory", S_ISDIR(st.st_mode)},
          {"isSymlink", S_ISLNK(st.st_mode)},
          {"size", static_cast<uint64_t>(st.st_size)},
          {"mtime", ms(st.st_mtim)},
          {"atime", ms(st.st_atim)},
          {"readonly", (st.st_mode & S_IWUSR) == 0},
          {"mode", st.st_mode}};
}

}  // namespace

void run_fs_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args, Responder respond) {
  const std::string& c = cmd.command;
  bool known = c == "exists" || c == "read_file" || c == "read_text_file" || c == "read_dir" || c == "stat" ||
               c == "lstat" || c == "mkdir";
  // Tested before the arguments, so an unsupported command is reported as such even when its path
  // is missing.
  if (!known) return respond(fail(unsupported_text(cmd.full_name)));
  auto path = text_arg(args, "path");
  if (!path) return respond(fail(path.error()));
  auto target = ctx.scope.check(*path);
  if (!target) return respond(fail(target.error()));

  std::error_code ec;
  // With the error code overload a failed lookup answers false and does not throw.
  if (c == "exists") return respond(Answer{fs::exists(*target, ec)});
  if (c == "read_file") {
    auto bytes = read_whole(*target);
    if (!bytes) return respond(fail(bytes.error()));
    return respond(Answer::of_bytes(std::move(*bytes)));
  }
  if (c == "read_text_file") {
    auto bytes = read_whole(*target);
    if (!bytes) return respond(fail(bytes.error()));
    return respond(Answer{std::move(*bytes)});
  }
  if (c == "read_dir") {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& e : fs::directory_iterator(*target, ec)) {
      // A separate code per entry: one that cannot be examined reports false and the listing goes
      // on. The first two tests follow links, so a link to a directory has both isDirectory and
      // isSymlink true.
      std::error_code e2;
      entries.push_back({{"name", e.path().filename().string()},
                         {"isDirectory", e.is_directory(e2)},
                         {"isFile", e.is_regular_file(e2)},
                         {"isSymlink", e.is_symlink(e2)}});
    }
    // When the directory cannot be opened the loop runs zero times, and the reason is still in
    // `ec`.
    if (ec) return respond(fail("failed to read directory at path: " + *path + " with error: " + ec.message()));
    return respond(Answer{entries});
  }
  if (c == "stat" || c == "lstat") {
    struct stat st{};
    // The scope check resolved symlinks; lstat looks at the link as given.
    int rc = c == "stat" ? ::stat(target->c_str(), &st) : ::lstat(path->c_str(), &st);
    if (rc != 0) return respond(fail("failed to get metadata of path: " + *path));
    return respond(Answer{file_info(st)});
  }
  // mkdir
  bool recursive = args.contains("options") && args["options"].is_object() &&
                   args["options"].value("recursive", false);
  // A directory that already exists is no error for either call; the result only tells whether one
  // was created. Without "recursive" a missing parent is an error.
  bool made = recursive ? fs::create_directories(*target, ec) : fs::create_directory(*target, ec);
  (void)made;
  if (ec) return respond(fail("failed to create directory at path: " + *path + " with error: " + ec.message()));
  respond(Answer{});
}

}  // namespace lumra::shell
