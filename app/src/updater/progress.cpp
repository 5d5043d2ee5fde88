/*
 * Adds up received bytes and decides which pieces are worth a progress report.
 */
#include "updater/progress.h"

#include <algorithm>
#include <limits>

namespace lumra::updater {

std::optional<std::uint64_t> DownloadMeter::on_piece(std::uint64_t length, std::optional<std::uint64_t> total) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  downloaded_ = downloaded_ > kMax - length ? kMax : downloaded_ + length;
  if (!total || *total == 0) return std::nullopt;
  // The 128-bit product cannot overflow. With a total of 1000, 40 bytes give 4 and no report; 70
  // give 7, which is reported, and the next report needs 12.
  const auto share = static_cast<unsigned __int128>(downloaded_) * 100 / *total;
  const std::uint64_t percent = static_cast<std::uint64_t>(std::min<unsigned __int128>(share, 99));
  const std::uint64_t next = last_percent_ > kMax - 5 ? kMax : last_percent_ + 5;
  if (percent < next) return std::nullopt;
  last_percent_ = percent;
  return percent;
}

}  // namespace lumra::updater
