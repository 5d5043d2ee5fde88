/*
 * Derives the data folder step by step, from the environment first, then the password database,
 * then the working folder.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumra::platform {

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no figure, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry still returns 0, with found left null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    // pw_dir points into buffer, so it is copied before returning.
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path data_home() {
  // The XDG rules ignore a relative value: it would depend on the working folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::filesystem::path(".");
}

std::filesystem::path app_data_dir() { return data_home() / "lumra-ai"; }

}  // namespace lumra::platform
