#pragma once
// Homes other than the user's that an allowed folder may reach (a folder
// linked to another user's home, to a disk of old homes): their named
// hidden places (.ssh and the rest of the closed list) stay closed as the
// user's own do.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/sandbox.h"

namespace lumra::files {

// The homes named in an account database in the passwd form
// ("name:pw:uid:gid:gecos:home:shell"), resolved; "/" and relative homes
// are left out. A file that cannot be read names none; only its first
// kMaxAccountsBytes are read.
inline constexpr std::size_t kMaxAccountsBytes = 1u << 20;
std::vector<std::string> account_homes(const std::string& accounts_file);

// The closed places of homes other than the user's, for one operation:
// the account database, the folders beside the user's home and where their
// closed places lead are read once, on first need.
class OtherHomes {
 public:
  explicit OtherHomes(const Sandbox& sandbox) : sandbox_(sandbox) {}

  // True when `judged` (a resolved path) lies in a closed place of another
  // home: a folder of its path is home-like (an account's home, a folder
  // beside the user's home, or one holding .ssh, .gnupg or .aws) and the
  // rest of the path starts with a place of the closed list; or it lies
  // where such a place of an account's home or of a folder beside the
  // user's home leads through a link. Paths in the user's own home are left
  // to its own rules: false.
  bool closed(std::string_view judged);

 private:
  const std::vector<std::string>& accounts();
  const std::vector<std::string>& link_targets();
  bool home_like(const std::string& folder);

  const Sandbox& sandbox_;
  std::optional<std::vector<std::string>> accounts_;
  std::optional<std::vector<std::string>> link_targets_;
};

// OtherHomes(sandbox).closed(judged), for a single path.
bool closed_in_other_home(const Sandbox& sandbox, std::string_view judged);

}  // namespace lumra::files
