#pragma once
// Semantic versions ("0.1.17", "1.2.0-beta.1+build.5").
#include <optional>
#include <string>
#include <string_view>

namespace lumra::manifest {

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre;    // without the "-"
  std::string build;  // without the "+"

  std::string text() const;
};

std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: -1, 0 or 1. Build metadata does not count.
int compare(const SemVer& a, const SemVer& b);

}  // namespace lumra::manifest
