/*
 * Feeds lists of piece sizes to a download meter and compares the percentages it reports with the
 * expected ones. `reported` starts a new meter for each list, so no progress carries over between
 * cases, and leaves out the pieces for which the meter answers nothing.
 */
#include "updater/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumra::updater {
namespace {

std::vector<std::uint64_t> reported(const std::vector<std::uint64_t>& pieces, std::optional<std::uint64_t> total) {
  DownloadMeter meter;
  std::vector<std::uint64_t> out;
  for (std::uint64_t piece : pieces)
    if (auto percent = meter.on_piece(piece, total)) out.push_back(*percent);
  return out;
}

TEST(DownloadMeter, ReportsEveryFivePointsOrMoreAndNeverAHundred) {
  std::vector<std::uint64_t> hundred_ones(100, 1), every_five;
  // 96 % to 100 % (capped at 99) are each less than five points on.
  for (std::uint64_t p = 5; p <= 95; p += 5) every_five.push_back(p);
  struct Case {
    const char* name;
    std::vector<std::uint64_t> pieces;
    std::optional<std::uint64_t> total;
    std::vector<std::uint64_t> percents;
  };
  // Steps count from the last report: 5, 4, 4, 2 of 100 reports 5, skips 9, reports 13 and skips
  // 15. Of 30, the ones give 3, 6 and 10, and 10 is only four past 6. In the last case 2^62 times
  // 100 would not fit in 64 bits.
  for (const Case& c : std::vector<Case>{
           {"no total", {10, 50, 40}, std::nullopt, {}},
           {"a total of 0", {10, 50}, 0, {}},
           {"3 % then a jump to 47 %", {3, 44, 1}, 100, {47}},
           {"one percent at a time", hundred_ones, 100, every_five},
           {"the whole file in one piece", {1000}, 1000, {99}},
           {"4 then 1 reach 5", {4, 1}, 100, {5}},
           {"below five points apart", {5, 4, 4, 2}, 100, {5, 13}},
           {"more than announced", {60, 60, 60}, 100, {60, 99}},
           {"integer division", {1, 1, 1}, 30, {6}},
           {"huge sizes", {1ull << 62, 1ull << 62}, 1ull << 63, {50, 99}},
       }) {
    EXPECT_EQ(reported(c.pieces, c.total), c.percents) << c.name;
  }
}

}  // namespace
}  // namespace lumra::updater
