/*
 * Gathers storage and health figures into plain structs and turns them into JSON in a separate
 * step. measure_storage reads file lengths and row counts under the store's lock, and
 * storage_info_json adds their total and a readable size. read_health takes the model, memory,
 * tool call and speed readings from the application state and the platform without using the
 * store, and system_health_json derives the percentage and the texts in gigabytes. A file or count
 * that cannot be read shows as 0 instead of failing the whole answer.
 */
#include "commands/workspace/system_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "store/sqlite.h"

namespace lumra::workspace {
namespace {

namespace fs = std::filesystem;

// Length from the file's metadata, following links; 0 when unreadable.
uint64_t file_length(const fs::path& path) {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing, and its return value is then the
  // largest uintmax_t, so ec has to be tested before the size is used.
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

fs::path with_suffix(const fs::path& path, const char* suffix) {
  fs::path out = path;
  // Appends to the name without a separator: "a.db" with "-wal" gives "a.db-wal", the name SQLite
  // uses for its side file. The /= operator would make it a path component instead.
  out += suffix;
  return out;
}

std::string one_decimal(double value, const char* unit) {
  // Large enough for the sizes formatted here: the greatest uint64_t is about 17179869184.0 GB.
  // snprintf cuts off anything longer rather than writing past the end.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, unit);
  return text;
}

}  // namespace

StorageFigures measure_storage(const store::LocalStore& store) {
  StorageFigures figures;
  std::error_code ec;
  figures.db_path = fs::absolute(store.path, ec);
  // Falls back to the path as configured. Only the reported path depends on this; the lengths
  // below are read from store.path.
  if (ec) figures.db_path = store.path;
  store::with_lock(store, [&](sqlite3* db) {
    figures.db_file_size = file_length(store.path);
    figures.wal_size = file_length(with_suffix(store.path, "-wal"));
    figures.shm_size = file_length(with_suffix(store.path, "-shm"));
    const std::pair<int64_t*, const char*> counts[] = {
        {&figures.documents, "SELECT COUNT(*) FROM documents"},
        {&figures.notes, "SELECT COUNT(*) FROM notes"},
        {&figures.chunks, "SELECT COUNT(*) FROM content_chunks"},
        {&figures.conversations, "SELECT COUNT(*) FROM conversations"},
        {&figures.spreadsheets, "SELECT COUNT(*) FROM spreadsheets"},
    };
    // Each count fails on its own: if one query fails, its figure is 0 and the rest are still
    // read. This differs from count_feedback, where one failure ends the whole reading.
    for (const auto& [into, sql] : counts) *into = store::query_count(db, sql).value_or(0);
  });
  return figures;
}

// The unit is chosen before rounding: 1023 gives "1023 B", 1536 gives "1.5 KB", and 1048575, one
// byte short of the next unit, gives "1024.0 KB".
std::string human_size(uint64_t bytes) {
  constexpr uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  const double b = static_cast<double>(bytes);
  if (bytes < kKiB) return std::to_string(bytes) + " B";
  if (bytes < kMiB) return one_decimal(b / static_cast<double>(kKiB), " KB");
  if (bytes < kGiB) return one_decimal(b / static_cast<double>(kMiB), " MB");
  return one_decimal(b / static_cast<double>(kGiB), " GB");
}

nlohmann::json storage_info_json(const StorageFigures& f) {
  // db_size covers the main file and both side files, while db_file_size is the main file alone.
  const uint64_t total = f.db_file_size + f.wal_size + f.shm_size;
  return {{"chunks", f.chunks},
          {"conversations", f.conversations},
          {"db_file_size", f.db_file_size},
          {"db_path", f.db_path.string()},
          {"db_size", total},
          {"db_size_human", human_size(total)},
          {"documents", f.documents},
          {"notes", f.notes},
          {"shm_size", f.shm_size},
          {"spreadsheets", f.spreadsheets},
          {"wal_size", f.wal_size}};
}

uint32_t success_percent(uint64_t successful, uint64_t total) {
  // With no calls yet the rate is 100, which also avoids dividing by zero.
  if (total == 0) return 100;
  // The wide type keeps the multiplication by 100 from overflowing. The division rounds down, so 2
  // of 3 gives 66 and 199 of 200 gives 99; only a full score reaches 100.
  const unsigned __int128 percent = static_cast<unsigned __int128>(successful) * 100 / total;
  return static_cast<uint32_t>(std::min<unsigned __int128>(percent, 100));
}

// The divisor is 1024 to the third power, so 1610612736 bytes gives "1.5", with no unit in the
// text.
std::string gib_text(uint64_t bytes) { return one_decimal(static_cast<double>(bytes) / 1073741824.0, ""); }

HealthFigures read_health(state::AppState& state) {
  HealthFigures figures;
  figures.model_ready = state.server_ready.load(std::memory_order_acquire);
  figures.memory = platform::memory_info().value_or(platform::MemoryInfo{});
  const auto& metrics = state.tool_metrics;
  // The three counters are loaded one after another, not as one snapshot, so successful may be
  // newer than total. The cap in success_percent keeps the rate at 100 in that case.
  figures.tool_calls_total = metrics.tool_calls_total.load(std::memory_order_relaxed);
  figures.tool_calls_successful = metrics.tool_calls_successful.load(std::memory_order_relaxed);
  figures.tool_calls_hallucinated = metrics.tool_calls_hallucinated.load(std::memory_order_relaxed);
  figures.tokens_per_sec = state.inference.decode_speed();
  return figures;
}

nlohmann::json system_health_json(const HealthFigures& f) {
  nlohmann::json speed;  // null before the first turn, and for a speed that is not finite
  if (f.tokens_per_sec && std::isfinite(*f.tokens_per_sec)) speed = *f.tokens_per_sec;
  return {{"inference_speed_tps", speed},
          {"memory_total_bytes", f.memory.total_bytes},
          {"memory_total_gb", gib_text(f.memory.total_bytes)},
          {"memory_used_bytes", f.memory.used_bytes},
          {"memory_used_gb", gib_text(f.memory.used_bytes)},
          {"model_ready", f.model_ready},
          {"tool_calls_hallucinated", f.tool_calls_hallucinated},
          {"tool_calls_successful", f.tool_calls_successful},
          {"tool_calls_total", f.tool_calls_total},
          {"tool_success_rate", success_percent(f.tool_calls_successful, f.tool_calls_total)}};
}

}  // namespace lumra::workspace
