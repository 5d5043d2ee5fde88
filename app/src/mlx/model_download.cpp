/*
 * Runs the model download from claim to finished file, and publishes its progress as a record that
 * is also emitted as an event. start_model_download claims `in_progress`, waits for the writer
 * lock, works out address and digest, and blocks in fetch_model_file, whose observer feeds the
 * record. A cancel comes from another thread: it sets the current token and frees the claim at
 * once, so a new download may be claimed while the old one is still unwinding. Success ends with
 * starting the server stack.
 */
#include "mlx/model_download.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <system_error>

#include "mlx/app_runtime.h"
#include "mlx/build_settings.h"
#include "mlx/env.h"
#include "mlx/model_fetch.h"
#include "mlx/model_path.h"
#include "platform/write_file.h"

namespace lumra::mlx {
namespace {

using state::DownloadPhase;
using state::DownloadProgress;

// One download per process. `current` is the cancel token of the latest
// download: a cancel reaches that one only, so a download started right
// after it is not cancelled as well. `writer` is held by a download for its
// whole life.
struct DownloadControl {
  // Guards `current` together with the claim on `in_progress`. It is also taken while `writer` is
  // held, so `writer` must not be locked under it, or two downloads could deadlock.
  std::mutex mutex;
  std::shared_ptr<std::atomic<bool>> current;
  std::mutex writer;
};

DownloadControl& control() {
  static DownloadControl instance;
  return instance;
}

// Sets the record and emits it, under the record's lock so events leave in
// the order the record changed.
template <class Change>
void update(state::AppState& state, Change&& change) {
  state.download.update(std::forward<Change>(change), [&](const DownloadProgress& p) {
    state.emit(kDownloadEvent, state::download_progress_json(p));
  });
}

DownloadProgress downloading(uint64_t downloaded, uint64_t total, std::chrono::nanoseconds elapsed) {
  DownloadProgress p;
  p.phase = DownloadPhase::Downloading;
  p.downloaded_bytes = downloaded;
  p.total_bytes = total;
  const double seconds = static_cast<double>(elapsed.count()) / 1e9;
  // An average since the start, not a momentary rate: 50,000,000 of 200,000,000 bytes after 4 s
  // gives 12,500,000 per second and 25 percent. Fractions are cut, so 99.5 shows as 99; a zero
  // time or total gives 0.
  p.speed_bytes_per_sec = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(downloaded) / seconds) : 0;
  p.percent = total > 0 ? static_cast<uint64_t>(static_cast<double>(downloaded) / static_cast<double>(total) * 100.0)
                        : 0;
  return p;
}

// Releases this download's claim on `download.in_progress`, unless it was
// cancelled and a newer download holds the flag by now.
void release_claim(state::AppState& state, const std::shared_ptr<std::atomic<bool>>& token) {
  DownloadControl& c = control();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.current == token) state.download.in_progress.store(false, std::memory_order_release);
}

// Frees the claim on each early return of start_model_download.
struct ClaimRelease {
  state::AppState& state;
  const std::shared_ptr<std::atomic<bool>>& token;
  ~ClaimRelease() { release_claim(state, token); }
};

// Returns the record to its idle default, not to the error phase. Both callers hold `writer`, so
// this cannot wipe the record of a newer download.
Status cancelled(state::AppState& state) {
  update(state, [](DownloadProgress& p) { p = DownloadProgress{}; });
  return fail("Download cancelled");
}

void start_stack_unless_running(const state::AppHandle& app) {
  state::AppState& state = *app.state;
  if (state.inference.holds_children()) return;
  if (!app.runtime) return;
  // The handle is captured by value, since the task can outlive this call.
  auto handle = app.runtime->blocking.spawn_with_handle([app] { start_stack_after_download(app); });
  // The task held before is not stopped; only its handle is let go.
  state.inference.hold_startup(handle);
}

}  // namespace

std::string model_download_url() {
  if (auto value = env_text("LUMRA_MODEL_URL")) return *value;
  return build::kModelUrl;
}

std::string no_download_address_text(const std::filesystem::path& model_file) {
  return std::string(kNoDownloadAddress) + " Place a model file at " + model_file.string() +
         ", or set a download address in the LUMRA_MODEL_URL environment variable, then relaunch LUMRA.";
}

Result<std::optional<std::string>> expected_model_digest(const std::string& url) {
  std::string expected;
  // A digest from the environment applies to whatever address is used, while the built-in one
  // applies only to the built-in address. Otherwise the result is empty and there is no digest to
  // compare with.
  if (auto value = env_text("LUMRA_MODEL_SHA256"); value && !value->empty()) {
    if (!is_sha256_hex(*value)) return fail("LUMRA_MODEL_SHA256 is not a SHA-256 digest (64 hexadecimal digits)");
    expected = *value;
  } else if (const std::string built_in = build::kModelUrl; !built_in.empty() && url == built_in) {
    expected = build::kModelSha256;
  }
  if (expected.empty()) return std::optional<std::string>{};
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::optional<std::string>{expected};
}

Status start_model_download(state::AppHandle app, const std::optional<std::string>& url) {
  if (!app.state) return fail("Local state not available");
  state::AppState& state = *app.state;
  DownloadControl& c = control();
  std::shared_ptr<std::atomic<bool>> token;
  {
    std::lock_guard<std::mutex> guard(c.mutex);
    // Claim and token change under one lock, so a cancel finds either the earlier download or this
    // one with its own token.
    if (state.download.in_progress.exchange(true, std::memory_order_acq_rel))
      return fail("Download already in progress");
    token = std::make_shared<std::atomic<bool>>(false);
    c.current = token;
  }
  ClaimRelease claim{state, token};
  // A cancelled download may still be removing its partial file.
  std::lock_guard<std::mutex> writer(c.writer);
  // The wait for `writer` may have been long, and a cancel during it has set the token already.
  if (token->load(std::memory_order_acquire)) return cancelled(state);

  const std::filesystem::path dir = models_dir(state.data_dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(platform::os_error_text(ec.value()));
  const std::string address = url ? *url : model_download_url();
  auto digest = expected_model_digest(address);
  if (!digest) return fail(digest.error());

  update(state, [](DownloadProgress& p) {
    p = DownloadProgress{};
    p.phase = DownloadPhase::Checking;
  });
  // `message` goes into the record, `error` back to the caller; the two may differ.
  auto record_failure = [&](const std::string& message, const std::string& error) {
    update(state, [&](DownloadProgress& p) {
      p.phase = DownloadPhase::Error;
      p.error_message = message;
    });
    return fail(error);
  };
  if (address.empty()) {
    // Nothing to fetch from: tell the user the two ways forward rather than
    // blaming a connection.
    const std::string text = no_download_address_text(dir / kModelFileName);
    return record_failure(text, text);
  }

  FetchSettings settings;
  settings.silence = runtime_timings().download_silence;
  settings.expected_sha256 = *digest;
  FetchObserver observer;
  observer.on_started = [&](uint64_t total) {
    update(state, [&](DownloadProgress& p) { p = downloading(0, total, {}); });
  };
  observer.on_piece = [&](uint64_t downloaded, uint64_t total, std::chrono::nanoseconds elapsed) {
    update(state, [&](DownloadProgress& p) { p = downloading(downloaded, total, elapsed); });
  };
  // Blocks until the transfer ends. The local `token` keeps the flag alive even after a newer
  // download has replaced `current`.
  auto fetched = fetch_model_file(address, dir / kModelFileName, settings, *token, observer);
  if (!fetched) {
    if (fetched.error().kind == FetchEnd::Cancelled) return cancelled(state);
    return record_failure(fetched.error().message, fetched.error().error);
  }

  // Done before the Complete event, so a listener that asks for progress on receiving it no longer
  // finds this download in progress. The later release by ClaimRelease does nothing if a newer
  // download has claimed by then.
  release_claim(state, token);
  update(state, [&](DownloadProgress& p) {
    p = DownloadProgress{};
    p.phase = DownloadPhase::Complete;
    p.percent = 100;
    p.downloaded_bytes = *fetched;
    p.total_bytes = *fetched;
  });
  start_stack_unless_running(app);
  return {};
}

nlohmann::ordered_json get_download_progress(state::AppState& state) {
  // Record and flag are read separately: just after a cancel, in_progress can be false while the
  // phase is still downloading.
  const DownloadProgress p = state.download.progress();
  nlohmann::ordered_json out;
  out["downloaded_bytes"] = p.downloaded_bytes;
  out["in_progress"] = state.download.in_progress.load(std::memory_order_acquire);
  out["percent"] = p.percent;
  out["speed_bytes_per_sec"] = p.speed_bytes_per_sec;
  out["status"] = state::download_status_json(p);
  out["total_bytes"] = p.total_bytes;
  return out;
}

void cancel_model_download(state::AppState& state) {
  DownloadControl& c = control();
  std::lock_guard<std::mutex> guard(c.mutex);
  // Waits only for the short lock, not for the transfer. The token may belong to a download that
  // has already ended, where setting it has no effect.
  if (c.current) c.current->store(true, std::memory_order_release);
  state.download.in_progress.store(false, std::memory_order_release);
}

}  // namespace lumra::mlx
