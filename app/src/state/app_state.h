#pragma once
// The one shared state record of the application. Built once at setup;
// every command, task and thread borrows the same record for the life of
// the process. Each member owns its lock and takes it only inside its own
// functions; none is held while another is taken, but for the download
// record, whose change event is sent under it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/http_client.h"
#include "state/chat_sessions.h"
#include "state/download_slot.h"
#include "state/event_sink.h"
#include "state/fifo_mutex.h"
#include "state/inference.h"
#include "state/records.h"
#include "state/search_clock.h"
#include "state/tool_metrics.h"
#include "state/update_slot.h"
#include "store/local_store.h"
#include "common/result.h"

namespace lumra::state {

// The library database, or nothing when it could not be opened. Borrowed
// only through `with_store` and its kin below, one operation at a time.
struct StoreSlot {
  FifoMutex mutex;
  std::optional<store::LocalStore> store;
};

struct AppState {
  std::filesystem::path data_dir;

  ChatSessions chat_sessions;
  CancelFlags cancel_flags;

  std::string chat_backend_url;

  InferenceSlot inference;

  std::shared_ptr<const platform::HttpClient> http_client;   // 120 s
  std::shared_ptr<const platform::HttpClient> long_client;   // 600 s, connect 5 s
  std::shared_ptr<const platform::HttpClient> quick_client;  // 10 s

  std::shared_ptr<StoreSlot> store;

  ToolMetrics tool_metrics;

  SearchClock last_search;

  DownloadSlot download;

  // Held by a chat turn while it talks to the model and by image generation.
  FifoMutex generation_lock;

  UpdateSlot updates;

  // Written with release ordering, read with acquire ordering.
  std::atomic<bool> server_ready{false};

  // Backend events to the interface, delivered to every subscriber in order.
  EventSink events;

  void emit(const std::string& name, const nlohmann::ordered_json& payload) { events.emit(name, payload); }
};

// Pieces of `create` that tests and the setup step may replace.
struct AppStateOptions {
  std::filesystem::path data_dir;  // empty: the platform's application data directory
  std::function<Result<store::LocalStore>()> open_store;  // empty: store::open()
  std::function<Status(store::LocalStore&)> migrate_store;  // empty: store::migrate
  // Imports the legacy "graphics.json" into an open store; empty: skipped.
  std::function<void(const store::LocalStore&, const std::filesystem::path& data_dir)> legacy_import;
  std::string relay_url = "http://127.0.0.1:8765";
  std::string model_server_url = "http://127.0.0.1:8090";
};

// Builds the state: data folder, store (open, migrate, legacy import),
// chat server choice, shared HTTP clients. Fails only when the data folder
// cannot be created.
Result<std::shared_ptr<AppState>> create_app_state(AppStateOptions options = {});

// True when LUMRA_CHAT_BACKEND selects the relay: exactly "sdar" in any
// letter case.
bool chat_backend_is_relay(const char* value);

// The one way to borrow the store: runs `body(store)` under the store
// lock (first come, first served), or, when no library is open, answers
// `absent()` instead, still under the lock.
template <class F, class G>
auto with_store_or(StoreSlot& slot, F&& body, G&& absent) -> decltype(body(std::declval<store::LocalStore&>())) {
  std::lock_guard guard(slot.mutex);
  if (!slot.store) return absent();
  return body(*slot.store);
}

// The same where no library answers "Local store not initialized", or,
// for a body that answers nothing, skips the body.
template <class F>
auto with_store(StoreSlot& slot, F&& body) -> decltype(body(std::declval<store::LocalStore&>())) {
  using Answer = decltype(body(std::declval<store::LocalStore&>()));
  if constexpr (std::is_void_v<Answer>) {
    with_store_or(slot, std::forward<F>(body), [] {});
  } else {
    return with_store_or(slot, std::forward<F>(body), []() -> Answer { return fail("Local store not initialized"); });
  }
}

// The same on the state's slot, kept alive while the body runs.
template <class F>
auto with_store(AppState& state, F&& body) -> decltype(body(std::declval<store::LocalStore&>())) {
  std::shared_ptr<StoreSlot> slot = state.store;
  return with_store(*slot, std::forward<F>(body));
}

// The same for a caller that must not wait: `body` runs only when the
// store is free at once (held by no one, with no one waiting) and a
// library is open. True when it ran.
template <class F>
bool try_with_store(AppState& state, F&& body) {
  std::shared_ptr<StoreSlot> slot = state.store;
  std::unique_lock lock(slot->mutex, std::try_to_lock);
  if (!lock.owns_lock() || !slot->store) return false;
  body(*slot->store);
  return true;
}

}  // namespace lumra::state
