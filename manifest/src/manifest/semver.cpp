/*
 * Parses version text strictly and orders two versions. parse_semver cuts parts off from the
 * right, build first and then pre-release, and requires the rest to be three numbers. compare goes
 * from the major number down to the pre-release identifiers. Build data is kept for text() but
 * takes no part in the ordering.
 */
#include "manifest/semver.h"

#include <charconv>
#include <vector>

namespace lumra::manifest {
namespace {

bool parse_number(std::string_view s, unsigned long long& out) {
  // "0" passes, "01" does not.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  // For an unsigned target from_chars accepts no sign. A value too large, or leftover text as in
  // "1a", fails the check below.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// The parts are views, so the text behind s must outlive them. Empty pieces are kept: "1..2" gives
// three parts, which lets the callers reject it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    size_t next = s.find(sep, at);
    parts.push_back(s.substr(at, next == std::string_view::npos ? s.npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

bool valid_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  for (auto part : split(s, '.')) {
    if (part.empty()) return false;
    bool all_digits = true;
    for (char c : part) {
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
      if (c < '0' || c > '9') all_digits = false;
    }
    // "rc.01" is refused as a pre-release but "01" is accepted as build data.
    if (numeric_no_leading_zero && all_digits && part.size() > 1 && part[0] == '0') return false;
  }
  return true;
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  // Build data may contain a dash, so it goes first: in "1.0.0+a-b" an earlier dash search would
  // take "b" for a pre-release.
  size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  if (!parse_number(core[0], v.major) || !parse_number(core[1], v.minor) || !parse_number(core[2], v.patch))
    return std::nullopt;
  return v;
}

int compare(const SemVer& a, const SemVer& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release ranks above its own pre-releases: 1.0.0 against 1.0.0-rc gives cmp(true, false) = 1.
  if (a.pre.empty() || b.pre.empty()) return cmp(a.pre.empty(), b.pre.empty());
  auto pa = split(a.pre, '.'), pb = split(b.pre, '.');
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    unsigned long long na = 0, nb = 0;
    bool da = parse_number(pa[i], na) || pa[i] == "0", db = parse_number(pb[i], nb) || pb[i] == "0";
    if (da && db) {
      // Numbers compare by value, so rc.2 ranks below rc.10, which text order would reverse.
      if (int c = cmp(na, nb)) return c;
    } else if (da != db) {
      return da ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (int c = pa[i].compare(pb[i])) {
      return c < 0 ? -1 : 1;
    }
  }
  // With all shared identifiers equal the longer list ranks higher: rc is below rc.1.
  return cmp(pa.size(), pb.size());
}

}  // namespace lumra::manifest
