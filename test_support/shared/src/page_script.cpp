/*
 * Turns WebKit's asynchronous calls into blocking ones for tests. Each call gets a heap record
 * that its callback fills in, while wait_until() runs the main loop until the record is marked
 * done. The snapshot builds on the script runner, which it uses to let the page draw first.
 */
#include "test_support/page_script.h"

#include <cairo.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace lumra::shell::testing {
namespace {

// The callback sets done last, after text or error is filled in.
struct JsCall {
  bool done = false;
  std::string text;
  std::string error;
};

struct Shot {
  bool done = false;
  cairo_surface_t* surface = nullptr;
  std::string error;
};

}  // namespace

// With several matching windows, the last in GTK's list wins. The pointer is borrowed: no
// reference is taken, so it is good only while the window lives.
WebKitWebView* window_view(const char* title) {
  WebKitWebView* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (t && std::strcmp(t, title) == 0 && child && WEBKIT_IS_WEB_VIEW(child)) found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return found;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is checked before the clock, so one that already holds succeeds even with a
  // limit of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Blocks until the next event source fires (a reply, a load step, a
    // JavaScript result), with a wake-up so the deadline is seen.
    guint tick = g_timeout_add(50, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // The tick removes itself when it fires. If another event ended the iteration first, it is
    // still pending and is destroyed here, or ticks would pile up.
    GSource* s = g_main_context_find_source_by_id(nullptr, tick);
    if (s) g_source_destroy(s);
  }
  return true;
}

nlohmann::ordered_json run_page_script(WebKitWebView* view, const std::string& body, int timeout_ms) {
  // JSON.stringify leaves out undefined members, so a body that returns nothing is mapped to null
  // to keep the "value" key. The closing text follows the body on the same line, so the body must
  // not end in a line comment.
  std::string wrapped =
      "try { const r = await (async () => {" + body +
      "})(); return JSON.stringify({ value: r === undefined ? null : r }); }"
      " catch (e) { return JSON.stringify({ thrown: typeof e === 'string' ? e : String(e) }); }";
  // Kept on the heap: a call that outlives the time limit still finishes.
  auto* call = new JsCall;
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<JsCall*>(data);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
          c->error = error->message;
          g_error_free(error);
        } else {
          gchar* s = jsc_value_to_string(v);
          c->text = s;
          g_free(s);
          g_object_unref(v);
        }
        c->done = true;
      },
      call);
  if (!wait_until([&] { return call->done; }, timeout_ms)) return {{"script_error", "time-out"}};
  // Ownership is taken once the callback has run; freeing the record earlier would leave a late
  // callback writing to freed memory.
  std::unique_ptr<JsCall> finished(call);
  if (!finished->error.empty()) return {{"script_error", finished->error}};
  // Text that is not JSON gives a discarded value instead of an exception.
  return nlohmann::ordered_json::parse(finished->text, nullptr, false);
}

Result<int> save_snapshot(WebKitWebView* view, const std::filesystem::path& png) {
  // An animation callback runs before its frame is painted, so the second one shows that the first
  // frame has gone through. The script's result is not checked.
  run_page_script(view, "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));");
  auto* shot = new Shot;  // as above: may finish after the time limit
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        GError* error = nullptr;
        s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, &error);
        if (error) {
          s->error = error->message;
          g_error_free(error);
        }
        s->done = true;
      },
      shot);
  if (!wait_until([&] { return shot->done; })) return fail("the snapshot never finished");
  std::unique_ptr<Shot> finished(shot);
  if (!finished->surface) return fail("no snapshot: " + finished->error);
  // The width is read before the surface is destroyed below, which happens whether or not the file
  // could be written.
  int width = cairo_image_surface_get_width(finished->surface);
  cairo_status_t written = cairo_surface_write_to_png(finished->surface, png.c_str());
  cairo_surface_destroy(finished->surface);
  if (written != CAIRO_STATUS_SUCCESS) return fail(std::string("cannot write ") + png.string());
  return width;
}

}  // namespace lumra::shell::testing
