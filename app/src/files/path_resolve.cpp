/*
 * Resolves an absolute path without opening it, and compares paths by whole components. Resolution
 * moves components from a queue of pending names to a list of finished ones; a link's target goes
 * back to the front of the queue, so links inside targets are followed too. The result describes
 * the file system at the time of the call.
 */
#include "files/path_resolve.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <vector>

namespace lumra::files {
namespace {

// As the kernel counts: more links than this in one lookup is a loop.
constexpr int kMaxLinks = 40;

// Empty components are dropped, so "//a/" yields just "a". Inserting at the front keeps the order
// of the parts.
void split_into(std::string_view path, std::deque<std::string>& out, bool at_front) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  if (at_front) out.insert(out.begin(), parts.begin(), parts.end());
  else out.insert(out.end(), parts.begin(), parts.end());
}

std::string join(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (const auto& p : parts) {
    out += '/';
    out += p;
  }
  return out;
}

}  // namespace

// With "/a/l/c" and l linked to "../b", l is taken off again and "..", "b", "c" are pending; ".."
// removes a, and the result is "/b/c".
std::string resolve_for_judging(std::string_view absolute) {
  std::deque<std::string> pending;
  split_into(absolute, pending, false);
  std::vector<std::string> done;  // physical components: no links among them
  bool missing = false;           // from here on the path is text only
  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // Above the root ".." has no effect. Elsewhere the parent is simply the previous component,
      // as links have already been replaced.
      if (!done.empty()) done.pop_back();
      continue;
    }
    if (missing) {
      done.push_back(std::move(part));
      continue;
    }
    done.push_back(part);
    const std::string candidate = join(done);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) {
      missing = true;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(candidate.c_str(), target, sizeof target);
    // A result that fills the buffer may be cut short, so it counts as unreadable. The link's own
    // name then stays in the path.
    if (++links > kMaxLinks || n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
      missing = true;
      continue;
    }
    done.pop_back();
    const std::string_view link(target, static_cast<std::size_t>(n));
    // An absolute target starts again from the root; a relative one continues from the folder that
    // held the link.
    if (link.front() == '/') done.clear();
    split_into(link, pending, true);
  }
  return join(done);
}

bool lies_within(std::string_view path, std::string_view root) {
  // The root needs its own case: the test below would look for a "/" at index 1 of "/etc" and find
  // "e".
  if (root == "/") return !path.empty() && path.front() == '/';
  if (!path.starts_with(root)) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace lumra::files
