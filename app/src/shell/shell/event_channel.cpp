#include "shell/event_channel.h"

#include "shell/envelope.h"

namespace lumra::shell {
namespace {

// A fixed script: the batch is an argument, so its text is only data.
constexpr const char* kDispatch = "window.__LUMRA_IPC__.__emitBatch(batch);";

}  // namespace

EventChannel::EventChannel(WebKitWebView* view) : view_(view) {}

void EventChannel::emit(const std::string& name, const nlohmann::ordered_json& payload) {
  std::string text = safe_dump(payload);
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (queue_.size() >= kMaxQueued) queue_.pop_front();
  queue_.emplace_back(safe_dump(nlohmann::ordered_json(name)), std::move(text));
  schedule_locked();
}

void EventChannel::set_ready(bool ready) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
  schedule_locked();
}

void EventChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  queue_.clear();
  view_ = nullptr;
}

EventEmitter EventChannel::emitter() {
  std::weak_ptr<EventChannel> weak = weak_from_this();
  return [weak](const std::string& name, const nlohmann::ordered_json& payload) {
    if (auto self = weak.lock()) self->emit(name, payload);
  };
}

void EventChannel::schedule_locked() {
  if (scheduled_ || !ready_ || closed_ || queue_.empty()) return;
  scheduled_ = true;
  auto* keep = new std::shared_ptr<EventChannel>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, drain_cb, keep,
                  [](gpointer p) { delete static_cast<std::shared_ptr<EventChannel>*>(p); });
}

gboolean EventChannel::drain_cb(gpointer self) {
  (*static_cast<std::shared_ptr<EventChannel>*>(self))->drain();
  return G_SOURCE_REMOVE;
}

void EventChannel::drain() {
  std::deque<std::pair<std::string, std::string>> batch;
  WebKitWebView* view = nullptr;
  {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
    if (!ready_ || closed_ || !view_) return;
    batch.swap(queue_);
    view = view_;
  }
  if (batch.empty()) return;
  // Every element is already a JSON text, so joining them gives one.
  std::string text = "[";
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) text += ',';
    text += '[';
    text += batch[i].first;
    text += ',';
    text += batch[i].second;
    text += ']';
  }
  text += ']';
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "batch", g_variant_new_string(text.c_str()));
  // One call per batch, sent in order over the view's single channel to
  // its web process, so batches run in the order they were drained.
  webkit_web_view_call_async_javascript_function(view, kDispatch, -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lumra::shell
