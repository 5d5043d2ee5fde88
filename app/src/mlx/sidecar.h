#pragma once
// Helper-program lookup: which file to start for `llama-server` or
// `blockrelay`. Reads the environment and the file system afresh each time.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::mlx {

// "Exists": a metadata query that follows symbolic links succeeds (any kind
// of entry; a dangling link does not exist).
bool path_exists(const std::filesystem::path& path);

// "LUMRA_" + the name upper-cased ("llama-server" -> "LUMRA_LLAMA-SERVER").
std::string sidecar_override_variable(std::string_view name);

// The override variables in the order they are read: the one above, then
// for a name with a hyphen the same with "_" in its place
// ("LUMRA_LLAMA_SERVER"), a name a POSIX shell can `export`.
std::vector<std::string> sidecar_override_variables(std::string_view name);

// The first override that is set (valid UTF-8) and names an existing path.
std::optional<std::string> sidecar_override(std::string_view name);

// In order: the override variable, the install folder beside the running
// executable, "bin" and "mlx-server/bin" of the development base directory,
// else the bare name (resolved on PATH when started).
std::string find_sidecar(std::string_view name);

// Where an installed application keeps its helper programs:
// <prefix>/lib/lumra-ai/bin for <prefix>/bin/lumra-ai, then the
// executable's own folder. None for an executable too near the root.
struct InstallFolder {
  std::filesystem::path dir;
  const char* label;  // for the log: "lib/lumra-ai/bin" or "bin"
};
std::vector<InstallFolder> install_folders(const std::optional<std::filesystem::path>& exe);

// The same lookup with the executable's path given (tests; none skips the
// install-folder step).
std::string find_sidecar_from(std::string_view name, const std::optional<std::filesystem::path>& exe);

// Path of the running executable, when it can be read.
std::optional<std::filesystem::path> current_executable();

// The first directory of PATH holding an entry `name` (no slash in it).
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace lumra::mlx
