#pragma once
// Plain records that the application state holds for other subsystems.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "state/session_message.h"

namespace lumra::state {

// An update that the update check found.
struct AvailableUpdate {
  std::string version;
  std::string notes;
};

enum class DownloadPhase { Idle, Checking, Downloading, Complete, Error };

struct DownloadProgress {
  uint64_t percent = 0;
  uint64_t downloaded_bytes = 0;
  uint64_t total_bytes = 0;
  uint64_t speed_bytes_per_sec = 0;
  DownloadPhase phase = DownloadPhase::Idle;
  std::string error_message;  // for Error
};

// "Idle" ... "Complete", or {"Error": {"message": ...}}.
nlohmann::ordered_json download_status_json(const DownloadProgress& progress);
// The event payload: the five fields in declaration order.
nlohmann::ordered_json download_progress_json(const DownloadProgress& progress);

// A started child process (model server or relay). Dropping the handle
// neither kills nor waits for the process; `exited` is set by whoever
// reaps it, so a later kill through the handle cannot hit a reused pid.
struct ChildProcess {
  pid_t pid = 0;
  std::shared_ptr<std::atomic<bool>> exited = std::make_shared<std::atomic<bool>>(false);
};

struct ServerChildren {
  std::shared_ptr<ChildProcess> model_server;
  std::shared_ptr<ChildProcess> relay;
};

}  // namespace lumra::state
