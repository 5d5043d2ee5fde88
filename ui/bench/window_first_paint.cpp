// First paint of every page in window `main` (the desktop form, WebKitGTK
// under an X display), each beside two references in the same view, as
// bench/pages.cjs measures them in Chromium. WebKit gives no paint timing
// for an SVG document, so the page icon cannot be loaded as the page
// itself: the served reference is a page handed to the view whose one
// drawing is the page icon, fetched through the app scheme (one request
// served as the interface's files are, as the bridge serves the icon to
// Chromium); the other is a page of one line handed to the view, nothing
// served. It runs the application's own `run`; every load starts in a
// fresh web process with empty caches, as the window's first page does.
// Each load is printed as one line "lumra-paint {json}" for pages.cjs to
// sum up; run it through
//   npm run bench:pages -- --window [rounds]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/run.h"
#include "test_support/page_script.h"

namespace {

using Json = nlohmann::ordered_json;
using lumra::shell::testing::run_page_script;
using lumra::shell::testing::wait_until;
using lumra::shell::testing::window_view;

constexpr int kLoadTimeoutMs = 60000;

// As in pages.cjs: the frame after the routed area first holds an element
// (closed panels draw nothing there).
constexpr const char* kWatchPage = R"(
  window.__pageDrawn = null;
  const observer = new MutationObserver(() => {
    const content = document.querySelector("main.shell-content");
    if (!content || content.childElementCount === 0) return;
    observer.disconnect();
    requestAnimationFrame((t) => (window.__pageDrawn = t));
  });
  observer.observe(document, { childList: true, subtree: true });)";

// Waits inside the page until its first contentful paint (and, for a page
// of the interface, its drawn content) are known, and answers them. It
// starts as the load commits, before the page is parsed, so the caller
// says which kind of page it is.
constexpr const char* kReadPaint = R"(
  for (;;) {
    const fcp = performance.getEntriesByName("first-contentful-paint")[0];
    if (fcp && (!page || window.__pageDrawn != null)) return { fcp: fcp.startTime, drawn: page ? window.__pageDrawn : null };
    await new Promise((r) => setTimeout(r, 20));
  })";

void emit(const Json& line) {
  std::printf("lumra-paint %s\n", line.dump().c_str());
  std::fflush(stdout);
}

struct Loads {
  int committed = 0;
};

// Empties the memory and disk caches of the view's web data.
void clear_caches(WebKitWebView* view) {
  bool done = false;
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  webkit_website_data_manager_clear(
      data, static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE), 0,
      nullptr, [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
  wait_until([&] { return done; });
}

// The references, handed to the view at the app scheme's origin.
constexpr const char* kBlank = "<!doctype html><html lang=\"en\"><title>Blank</title><p>LUMRA AI</p></html>";
constexpr const char* kIcon =
    "<!doctype html><html lang=\"en\"><title>Icon</title><img src=\"/favicon.svg\" alt=\"LUMRA AI\"></html>";

enum class Load { kPage, kIcon, kBlank };

// One load in a fresh web process (of `path` for a page of the
// interface): its paint figures, or an error.
Json measure(WebKitWebView* view, Loads& loads, Load kind, const std::string& path = "") {
  webkit_web_view_terminate_web_process(view);
  clear_caches(view);
  const int before = loads.committed;
  if (kind == Load::kBlank) webkit_web_view_load_html(view, kBlank, "lumra://localhost/blank");
  else if (kind == Load::kIcon) webkit_web_view_load_html(view, kIcon, "lumra://localhost/icon");
  else webkit_web_view_load_uri(view, ("lumra://localhost/" + path).c_str());
  if (!wait_until([&] { return loads.committed > before; }, kLoadTimeoutMs)) return {{"error", "never committed"}};
  const std::string read_paint = std::string("const page = ") + (kind == Load::kPage ? "true" : "false") + ";" + kReadPaint;
  Json read = run_page_script(view, read_paint, kLoadTimeoutMs);
  if (!read.contains("value")) return {{"error", read.dump()}};
  return read["value"];
}

void drive(int rounds) {
  WebKitWebView* view = window_view("LUMRA AI");
  if (!view) return emit({{"error", "window main not found"}});
  Loads loads;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
                     if (ev == WEBKIT_LOAD_COMMITTED) static_cast<Loads*>(data)->committed++;
                   }),
                   &loads);
  // The interface has booted once the bridge answers from its page.
  Json doc;
  wait_until([&] {
    doc = run_page_script(view, R"(
      if (!window.__LUMRA_IPC__ || !document.querySelector("main.shell-content")) return null;
      return await window.__LUMRA_IPC__.invoke("create_document", { title: "First paint", docType: "document", content: "<p>A page to open.</p>" });)");
    return doc.contains("value") && doc["value"].is_object();
  }, kLoadTimeoutMs);
  if (!doc.contains("value") || !doc["value"].is_object()) return emit({{"error", "no document: " + doc.dump()}});
  const std::string editor = "editor/" + doc["value"]["id"].get<std::string>();

  WebKitUserScript* watch = webkit_user_script_new(kWatchPage, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), watch);
  webkit_user_script_unref(watch);

  const std::vector<std::pair<std::string, std::string>> pages = {
      {"chat", "chat"},     {"projects", "projects"}, {"documents", "documents"}, {"editor", editor},
      {"tables", "tables"}, {"diagrams", "diagrams"}, {"notes", "notes"},         {"settings", "settings"},
      {"library", "library"}};
  for (int round = 0; round < rounds; round++) {
    for (const auto& [name, path] : pages) {
      // Alternating which comes first, so a machine that gets busier slows all alike.
      Json icon, blank, page;
      if (round % 2 == 0) {
        icon = measure(view, loads, Load::kIcon);
        blank = measure(view, loads, Load::kBlank);
        page = measure(view, loads, Load::kPage, path);
      } else {
        page = measure(view, loads, Load::kPage, path);
        blank = measure(view, loads, Load::kBlank);
        icon = measure(view, loads, Load::kIcon);
      }
      emit({{"round", round}, {"page", name}, {"load", page}, {"icon", icon}, {"blank", blank}});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static int rounds = 7;
  std::vector<char*> args(argv, argv + argc);
  if (args.size() > 1 && std::atoi(args[1]) > 0) {
    rounds = std::atoi(args[1]);
    args.erase(args.begin() + 1);
  }
  return lumra::main::run(static_cast<int>(args.size()), args.data(), [](lumra::state::AppHandle) {
    g_idle_add(
        [](gpointer) -> gboolean {
          drive(rounds);
          emit({{"done", true}});
          GList* windows = gtk_window_list_toplevels();
          for (GList* l = windows; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
}
