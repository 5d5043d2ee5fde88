#pragma once
// Downloading, checking and putting in place a new executable. The new
// file is written beside the one it replaces, checked against the
// signature before it is made executable, and renamed over it whole; any
// failure removes it and leaves the installed program as it was.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/result.h"
#include "updater/feed.h"

namespace lumra::updater {

inline constexpr std::uint64_t kMaxPackageBytes = 1ull << 30;
// A package whose length neither the feed nor the download declares can
// only be judged while it is written, so it is held to less.
inline constexpr std::uint64_t kMaxUndeclaredPackageBytes = 256ull << 20;

struct InstallProgress {
  // Every received piece, with the announced total when there is one.
  std::function<void(std::uint64_t length, std::optional<std::uint64_t> total)> on_piece;
  // Once, when the whole file has arrived, before it is checked.
  std::function<void()> on_downloaded;
};

struct DownloadLimits {
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds silence_timeout{60'000};
  std::uint64_t max_bytes = kMaxPackageBytes;
  std::uint64_t max_undeclared_bytes = kMaxUndeclaredPackageBytes;
};

// Fetches `offer.url` (https, or http to this computer only) into a side
// file of `target`, never writing past the declared length (the feed's,
// else the download's, else `max_undeclared_bytes`), verifies it with `public_key` (Base64 of the key file),
// makes it 0755 and renames it over `target`. The error is the reason, for
// "Update install failed: {}".
Status download_and_install(const FeedOffer& offer, const std::string& public_key,
                            const std::filesystem::path& target, const InstallProgress& progress,
                            const DownloadLimits& limits = {});

}  // namespace lumra::updater
