#include "files/other_homes.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "files/path_resolve.h"
#include "files/unique_fd.h"

namespace lumra::files {
namespace {

// Places only a home holds: a folder with one of them is taken for a home.
constexpr std::string_view kHomeMarkers[] = {".ssh", ".gnupg", ".aws"};
// Folders beside the user's home looked at, at most.
constexpr std::size_t kMaxSiblings = 4096;

std::string parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool holds_home_marker(const std::string& folder) {
  for (std::string_view marker : kHomeMarkers) {
    struct stat st {};
    if (::lstat((folder + "/" + std::string(marker)).c_str(), &st) == 0) return true;
  }
  return false;
}

// A home that is the user's own, holds it, or lies inside it is the user's
// home tree, which its own rules govern.
bool other_than_own(const std::string& home, const std::string& candidate) {
  return candidate != "/" && !lies_within(candidate, home) && !lies_within(home, candidate);
}

// The folders beside the user's home (other homes under /home or /Users),
// resolved; none when the home sits directly under "/".
std::vector<std::string> sibling_homes(const std::string& home) {
  std::vector<std::string> out;
  const std::string parent = parent_of(home);
  if (parent == "/") return out;
  UniqueDir dir(::opendir(parent.c_str()));
  if (!dir) return out;
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (out.size() >= kMaxSiblings) break;
    const std::string resolved = resolve_for_judging(parent + "/" + std::string(name));
    if (other_than_own(home, resolved)) out.push_back(resolved);
  }
  return out;
}

}  // namespace

std::vector<std::string> account_homes(const std::string& accounts_file) {
  std::vector<std::string> out;
  std::ifstream in(accounts_file, std::ios::binary);
  std::size_t read = 0;
  std::string line;
  while (read < kMaxAccountsBytes && std::getline(in, line)) {
    read += line.size() + 1;
    if (line.empty() || line.front() == '#') continue;
    // The sixth field is the home.
    std::size_t start = 0;
    for (int field = 0; field < 5 && start != std::string::npos; ++field) {
      start = line.find(':', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) continue;
    const std::size_t end = line.find(':', start);
    const std::string home = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (home.empty() || home.front() != '/' || home.find('\0') != std::string::npos) continue;
    std::string resolved = resolve_for_judging(home);
    if (resolved != "/" && std::find(out.begin(), out.end(), resolved) == out.end()) out.push_back(std::move(resolved));
  }
  return out;
}

const std::vector<std::string>& OtherHomes::accounts() {
  if (!accounts_) accounts_ = account_homes(sandbox_.accounts_file);
  return *accounts_;
}

const std::vector<std::string>& OtherHomes::link_targets() {
  if (link_targets_) return *link_targets_;
  link_targets_.emplace();
  const std::string& own = *sandbox_.home;
  std::vector<std::string> known = accounts();
  for (std::string& sibling : sibling_homes(own)) known.push_back(std::move(sibling));
  for (const std::string& home : known) {
    if (!other_than_own(own, home)) continue;
    for (std::string_view rel : kDeniedHomePaths) {
      const std::string place = home + "/" + std::string(rel);
      std::string target = resolve_for_judging(place);
      if (target != place) link_targets_->push_back(std::move(target));
    }
  }
  return *link_targets_;
}

bool OtherHomes::home_like(const std::string& folder) {
  const std::string& own = *sandbox_.home;
  if (!other_than_own(own, folder)) return false;
  const std::string parent = parent_of(own);
  if (parent != "/" && parent_of(folder) == parent) return true;
  const auto& list = accounts();
  if (std::find(list.begin(), list.end(), folder) != list.end()) return true;
  return holds_home_marker(folder);
}

bool OtherHomes::closed(std::string_view judged) {
  if (!sandbox_.home || lies_within(judged, *sandbox_.home)) return false;
  // A closed place named at a home-like folder of the path.
  for (std::string_view rel : kDeniedHomePaths) {
    const std::string needle = "/" + std::string(rel);
    for (std::size_t at = judged.find(needle); at != std::string_view::npos; at = judged.find(needle, at + 1)) {
      const std::size_t after = at + needle.size();
      if (after != judged.size() && judged[after] != '/') continue;
      if (home_like(at == 0 ? std::string("/") : std::string(judged.substr(0, at)))) return true;
    }
  }
  // A closed place of a known home that is a link: where it leads.
  for (const std::string& target : link_targets())
    if (lies_within(judged, target)) return true;
  return false;
}

bool closed_in_other_home(const Sandbox& sandbox, std::string_view judged) {
  return OtherHomes(sandbox).closed(judged);
}

}  // namespace lumra::files
