#pragma once
// How far an update download has come, as the interface is told: a
// percentage of the announced length, at most 99, reported only when it
// has grown by 5 points or more since the last report.
#include <cstdint>
#include <optional>

namespace lumra::updater {

class DownloadMeter {
 public:
  // One received piece; the percentage to report, if any. Without a total
  // (or a total of 0) nothing is ever reported.
  std::optional<std::uint64_t> on_piece(std::uint64_t length, std::optional<std::uint64_t> total);

 private:
  std::uint64_t downloaded_ = 0;
  std::uint64_t last_percent_ = 0;
};

}  // namespace lumra::updater
