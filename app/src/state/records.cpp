/*
 * Turns the download record into the JSON the interface receives. The status is a plain text for
 * four phases and an object for an error, so a reader must accept both shapes.
 */
#include "state/records.h"

namespace lumra::state {

nlohmann::ordered_json download_status_json(const DownloadProgress& progress) {
  switch (progress.phase) {
    case DownloadPhase::Idle: return "Idle";
    case DownloadPhase::Checking: return "Checking";
    case DownloadPhase::Downloading: return "Downloading";
    case DownloadPhase::Complete: return "Complete";
    // Leaves the switch to build the object below, the one form that carries the message.
    case DownloadPhase::Error: break;
  }
  nlohmann::ordered_json error;
  error["Error"]["message"] = progress.error_message;
  return error;
}

nlohmann::ordered_json download_progress_json(const DownloadProgress& progress) {
  nlohmann::ordered_json out;
  out["percent"] = progress.percent;
  out["downloaded_bytes"] = progress.downloaded_bytes;
  out["total_bytes"] = progress.total_bytes;
  out["speed_bytes_per_sec"] = progress.speed_bytes_per_sec;
  out["status"] = download_status_json(progress);
  return out;
}

}  // namespace lumra::state
