/*
 * Decides which file to run for a helper program by trying places in a fixed order and taking the
 * first that exists. find_sidecar supplies the running executable's path and find_sidecar_from
 * walks the order: override variables, install folders, development folders, then the bare name.
 * Nothing is cached, so a changed variable or a newly installed file counts at the next call.
 * find_on_path is a separate search which this lookup does not call.
 */
#include "mlx/sidecar.h"

#include "mlx/log.h"

#include <algorithm>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "mlx/env.h"

namespace lumra::mlx {
namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
  struct stat info {};
  // A path that cannot be reached for lack of permission also counts as missing, because stat
  // fails then too.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::string sidecar_override_variable(std::string_view name) {
  std::string upper;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(upper);
  return "LUMRA_" + upper;
}

std::vector<std::string> sidecar_override_variables(std::string_view name) {
  std::vector<std::string> names{sidecar_override_variable(name)};
  std::string shell_form = names.front();
  std::replace(shell_form.begin(), shell_form.end(), '-', '_');
  // "llama-server" yields two variables; "blockrelay" has no hyphen, so both forms are equal and
  // it is listed once.
  if (shell_form != names.front()) names.push_back(std::move(shell_form));
  return names;
}

std::optional<std::string> sidecar_override(std::string_view name) {
  // A variable naming a missing path does not end the search: the next spelling is tried, and
  // after that the caller's other locations.
  for (const std::string& variable : sidecar_override_variables(name))
    if (auto value = env_text(variable.c_str()); value && path_exists(*value)) return value;
  return std::nullopt;
}

std::optional<fs::path> current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

std::optional<fs::path> find_on_path(std::string_view name) {
  auto path_var = env_text("PATH");
  // A name with a slash is refused because it could leave the directory; an absolute one would
  // replace `dir` altogether when joined.
  if (!path_var || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view rest = *path_var;
  while (true) {
    size_t colon = rest.find(':');
    // For the last entry `colon` is npos, and substr then takes all that remains.
    std::string_view dir = rest.substr(0, colon);
    // An empty entry means the working directory; it is not a trusted place.
    if (!dir.empty() && dir.front() == '/') {
      fs::path candidate = fs::path(dir) / name;
      if (path_exists(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::vector<InstallFolder> install_folders(const std::optional<fs::path>& exe) {
  // The parent of "/" is "/" itself, so has_parent_path alone does not stop "/lumra-ai"; the
  // comparison does.
  if (!exe || !exe->has_parent_path() || !exe->parent_path().has_parent_path() ||
      exe->parent_path() == exe->parent_path().parent_path())
    return {};
  const fs::path exe_dir = exe->parent_path();
  return {{exe_dir.parent_path() / "lib/lumra-ai/bin", "lib/lumra-ai/bin"}, {exe_dir, "bin"}};
}

std::string find_sidecar_from(std::string_view name, const std::optional<fs::path>& exe) {
  const std::string label(name);
  if (auto value = sidecar_override(name)) return *value;

  for (const auto& [dir, relative] : install_folders(exe)) {
    fs::path candidate = dir / label;
    if (path_exists(candidate)) {
      logger()->info("Sidecar {} found in app bundle {}", label, relative);
      return candidate.string();
    }
  }

  const fs::path base = dev_base_dir();
  if (fs::path candidate = base / "bin" / label; path_exists(candidate)) {
    logger()->info("Sidecar {} found in dev bin/", label);
    return candidate.string();
  }
  if (fs::path candidate = base / "mlx-server/bin" / label; path_exists(candidate))
    return candidate.string();

  logger()->warn("Sidecar {} not found in any known location, falling back to PATH", label);
  // The result here is a name and not a path: nothing has checked that such a program exists.
  return label;
}

std::string find_sidecar(std::string_view name) { return find_sidecar_from(name, current_executable()); }

}  // namespace lumra::mlx
