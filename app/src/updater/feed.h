#pragma once
// The update feed: one GET that answers 204 (nothing new) or 200 with
//   {"version": "0.2.0", "notes": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig text>",
//                                   "size": 31457280}}}
// There is an update only when this platform has an entry and its version
// is strictly above the running one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/semver.h"
#include "common/result.h"
#include "updater/settings.h"

namespace lumra::updater {

// The platform's key in the feed's "platforms".
std::string_view platform_key();

inline constexpr std::uint64_t kMaxFeedBytes = 1 << 20;

struct FeedOffer {
  std::string version;
  std::string notes;      // empty when the feed gives none
  std::string url;        // the new executable
  std::string signature;  // as the feed gives it; empty when unsigned
  // The package's length in bytes, when the feed declares it ("size"): the
  // download is checked against it before a byte is written.
  std::optional<std::uint64_t> size;
};

// The offer in a feed answer; nothing when there is no update for us.
Result<std::optional<FeedOffer>> parse_feed(long status, std::string_view body, const manifest::SemVer& current);

// Fetches and reads the feed (https, or http to this computer only; at most
// kMaxFeedBytes).
Result<std::optional<FeedOffer>> fetch_feed(const UpdaterSettings& settings, const manifest::SemVer& current);

// The running application's version.
manifest::SemVer current_version();

}  // namespace lumra::updater
