#pragma once
// Carries the application's events into the page of window `main`, in
// emission order. Payloads travel as JSON text inside a call argument and
// are parsed by the bridge: no payload text ever becomes script source.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/shell_host.h"

namespace lumra::shell {

class EventChannel : public std::enable_shared_from_this<EventChannel> {
 public:
  explicit EventChannel(WebKitWebView* view);

  // Any thread. Queued while the page's bridge is not ready yet.
  void emit(const std::string& name, const nlohmann::ordered_json& payload);

  // Main thread: a new document started loading (false) or its bridge
  // reported itself installed (true).
  void set_ready(bool ready);

  // Main thread: the view is going away; later events are dropped.
  void close();

  // An emitter that stays safe to call after the channel is gone.
  EventEmitter emitter();

 private:
  static gboolean drain_cb(gpointer self);
  void schedule_locked();
  void drain();

  // Events kept while a page reloads; older ones give way beyond this.
  static constexpr size_t kMaxQueued = 100000;

  WebKitWebView* view_;
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool ready_ = false;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace lumra::shell
