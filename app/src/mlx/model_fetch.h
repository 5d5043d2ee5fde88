#pragma once
// Fetching the model file: one GET streamed into a partial file beside the
// target, flushed, checked (announced length, optional SHA-256) and only
// then renamed into place. Whatever fails, the target is never a partial
// or unchecked file, and the partial file is removed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumra::mlx {

struct FetchSettings {
  std::chrono::milliseconds silence{std::chrono::hours(1)};  // longest stretch with no byte
  long buffer_size = 256 * 1024;                             // receive buffer; one progress report per this many bytes
  int max_redirects = 10;
  std::optional<std::string> expected_sha256;  // 64 lower-case hex digits
};

struct FetchObserver {
  // The server answered 2xx and the partial file is open; `total` is the
  // announced length, 0 when none was announced.
  std::function<void(uint64_t total)> on_started;
  // After each piece is written; `elapsed` counts from `on_started`.
  std::function<void(uint64_t downloaded, uint64_t total, std::chrono::nanoseconds elapsed)> on_piece;
};

enum class FetchEnd { Cancelled, ServerStatus, SizeMismatch, HashMismatch, Failed };

struct FetchFailure {
  FetchEnd kind = FetchEnd::Failed;
  std::string error;    // the caller's error text: "Download cancelled", "Size mismatch", ...
  std::string message;  // the longer text for the progress record ("Size mismatch: expected 5 got 3")
};

// "<target>.part" with the target's extension replaced: lumra-Q4_K_M.gguf.part.
std::filesystem::path partial_path_for(const std::filesystem::path& target);

// Downloads `url` to `target` through its partial file. `cancel` is polled
// about every 50 ms, also while the server sends nothing, and before each
// piece is written. Answers the size of the file put in place.
std::expected<uint64_t, FetchFailure> fetch_model_file(const std::string& url, const std::filesystem::path& target,
                                                       const FetchSettings& settings,
                                                       const std::atomic<bool>& cancel,
                                                       const FetchObserver& observer);

// True for 64 hexadecimal digits (either case).
bool is_sha256_hex(std::string_view text);

}  // namespace lumra::mlx
