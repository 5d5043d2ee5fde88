/*
 * Decides whether a path given as text may be operated on, by comparing canonical paths only.
 * Picks and checks both go through canonical_form, so a stored pick and a later request for it
 * match even when spelled differently. The mutex guards the two pick sets; home_ is set once in
 * the constructor and read without it.
 */
#include "shell/fs_scope.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace lumra::shell {
namespace fs = std::filesystem;
namespace {

// Canonical form of `p`, also for a path whose last part does not exist yet.
std::optional<fs::path> canonical_form(const fs::path& p) {
  if (!p.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path full = fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  // weakly_canonical leaves a trailing ".." of a missing tail unresolved.
  for (const auto& part : full)
    if (part == "..") return std::nullopt;
  return full;
}

// Compares whole path components, not characters: under outer /a/b, /a/b/c is within and /a/bc is
// not. Equal paths count as within.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

}  // namespace

FsScope::FsScope(fs::path home) : home_(canonical_form(home).value_or(home)) {}

void FsScope::allow_pick(const fs::path& picked) {
  auto canon = canonical_form(picked);
  if (!canon) return;
  std::error_code ec;
  std::lock_guard lock(mutex_);
  if (fs::is_directory(*canon, ec))
    picked_dirs_.insert(*canon);
  else
    picked_files_.insert(*canon);
}

Result<fs::path> FsScope::check(const std::string& path) const {
  auto forbidden = [&] { return fail("forbidden path: " + path); };
  auto canon = canonical_form(fs::path(path));
  if (!canon) return forbidden();
  // With home /home/u, /home/u/x passes here, but /home/u/x/y needs a pick.
  if (*canon == home_ || canon->parent_path() == home_) return *canon;
  std::lock_guard lock(mutex_);
  if (picked_files_.contains(*canon)) return *canon;
  for (const auto& dir : picked_dirs_)
    if (is_within(*canon, dir)) return *canon;
  return forbidden();
}

}  // namespace lumra::shell
