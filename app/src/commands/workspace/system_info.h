#pragma once
// The settings page's storage and health figures: what is measured, and
// the JSON objects built from the measurements (keys in byte order).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/memory.h"
#include "state/app_state.h"
#include "store/local_store.h"

namespace lumra::workspace {

struct StorageFigures {
  std::filesystem::path db_path;  // absolute
  uint64_t db_file_size = 0;
  uint64_t wal_size = 0;
  uint64_t shm_size = 0;
  int64_t documents = 0;
  int64_t notes = 0;
  int64_t chunks = 0;
  int64_t conversations = 0;
  int64_t spreadsheets = 0;
};

// Sizes of the open database file and its "-wal" and "-shm" side files
// (links followed, a missing file 0) and the five row counts (a failing
// count 0), all under one hold of the connection lock.
StorageFigures measure_storage(const store::LocalStore& store);

nlohmann::json storage_info_json(const StorageFigures& figures);

// "1023 B", "1.5 KB", "3.0 GB": 1024-based units, one decimal as printf
// rounds it.
std::string human_size(uint64_t bytes);

struct HealthFigures {
  bool model_ready = false;
  platform::MemoryInfo memory;  // zeros when unreadable
  uint64_t tool_calls_total = 0;
  uint64_t tool_calls_successful = 0;
  uint64_t tool_calls_hallucinated = 0;
  std::optional<double> tokens_per_sec;
};

// The ready flag, the tool counters and the last speed from the state, the
// memory figures from the platform.
HealthFigures read_health(state::AppState& state);

nlohmann::json system_health_json(const HealthFigures& figures);

// Whole percent of successful calls, cut down: 29 of 100 is 29. 100 with no
// calls, and never more than 100 (the counters are raised independently,
// so a reader can see successful ahead of total).
uint32_t success_percent(uint64_t successful, uint64_t total);

// Bytes as GiB with one decimal ("16.0").
std::string gib_text(uint64_t bytes);

}  // namespace lumra::workspace
