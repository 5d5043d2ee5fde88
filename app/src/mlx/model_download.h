#pragma once
// The model download on the application state: the commands behind the
// model start-up overlay, their progress record and events, and the stack
// start once the file is in place.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "state/app_handle.h"
#include "common/result.h"

namespace lumra::mlx {

inline constexpr const char* kDownloadEvent = "model-download-update";

// LUMRA_MODEL_URL when set (an empty value as it stands), else the build's
// default address, which is empty unless the build names one.
std::string model_download_url();

// What a download with no address to fetch from answers: the ways the user
// can go on (the file at `model_file`, or an address), starting with
// kNoDownloadAddress so the start-up screen shows it as it stands.
inline constexpr const char* kNoDownloadAddress = "No model download address is set.";
std::string no_download_address_text(const std::filesystem::path& model_file);

// The SHA-256 the downloaded file must have, in lower case: LUMRA_MODEL_SHA256
// when set and not empty, else the build's digest when `url` is the build's
// address, else none. A variable that is no digest is an error.
Result<std::optional<std::string>> expected_model_digest(const std::string& url);

// `start_model_download`: runs the whole download and answers when it has
// ended. The partial file has one writer at a time: a download holds the
// writer lock for its life, so one started right after a cancel waits
// until the cancelled one has removed its partial file. Every failure
// after the status went to Checking is recorded as Error and emitted.
Status start_model_download(state::AppHandle app, const std::optional<std::string>& url);

// `get_download_progress`: the record's five fields and `in_progress`, in
// ascending key order.
nlohmann::ordered_json get_download_progress(state::AppState& state);

// `cancel_model_download`: cancels the download running now (not one that
// starts after this call) and clears `download.in_progress`.
void cancel_model_download(state::AppState& state);

// The blocking-pool body after a download: starts the stack unless a pair
// is held by the time the stack-start lock is taken, warms the model
// server up and sets `server_ready`.
void start_stack_after_download(state::AppHandle app);

}  // namespace lumra::mlx
