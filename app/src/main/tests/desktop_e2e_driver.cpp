// The application in its desktop form, worked from the page: runs the
// application's own `run` (logging, context thread, setup, window `main`
// with the embedded interface, the command table of this build) and, once
// the interface has booted, calls commands through the window's bridge the
// way the interface does. Each observation is printed as one line
// "lumra-e2e {json}" for desktop_e2e_test to judge; then the windows are
// closed, so the process ends through the exit handling. With --stay it
// only reports "ready" once the interface has booted and waits for a stop
// signal.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "commands/tools/execute_tool.h"
#include "main/run.h"
#include "test_support/page_script.h"

namespace {

using Json = nlohmann::ordered_json;
using lumra::shell::testing::run_page_script;
using lumra::shell::testing::wait_until;
using lumra::shell::testing::window_view;

lumra::state::AppHandle app;

void report(const std::string& step, const Json& value) {
  std::printf("lumra-e2e %s\n", Json{{"step", step}, {"value", value}}.dump().c_str());
  std::fflush(stdout);
}

std::string invoke(const std::string& cmd, const Json& args) {
  return "return await window.__LUMRA_IPC__.invoke(" + Json(cmd).dump() + ", " + args.dump() + ");";
}

// The interface has booted when its root holds what React drew.
bool wait_for_boot(WebKitWebView* main) {
  return wait_until([&] {
    return run_page_script(main, R"(
      return document.readyState === "complete" && typeof window.__LUMRA_IPC__ === "object" &&
             (document.getElementById("root")?.childElementCount ?? 0) > 0;)").value("value", Json(false)) == true;
  }, 20000);
}

void drive() {
  WebKitWebView* main = window_view("LUMRA AI");
  if (!main) return report("failed", "window main not found");
  wait_for_boot(main);
  // The router replaces the entry page's address with /chat just after boot.
  report("page", run_page_script(main, R"(
    for (let i = 0; i < 100 && location.pathname === "/index.html"; i++) await new Promise((r) => setTimeout(r, 20));
    return { booted: (document.getElementById("root")?.childElementCount ?? 0) > 0, title: document.title,
             href: location.href, secure: window.isSecureContext };)"));

  // The interface comes with its content-security policy, under which the
  // boot script ran and a script injected into the page does not.
  report("policy", run_page_script(main, R"(
    const policy = (await fetch("/")).headers.get("content-security-policy");
    let blocked = null;
    document.addEventListener("securitypolicyviolation", e => { blocked = e.violatedDirective; });
    window.__injected = false;
    const script = document.createElement("script");
    script.textContent = "window.__injected = true;";
    document.head.appendChild(script);
    for (let i = 0; i < 100 && blocked === null; i++) await new Promise(r => setTimeout(r, 20));
    return { policy, injected: window.__injected, blocked };)"));

  // A command of mode now (answered on the main thread) and tasks (answered
  // from the worker pool).
  report("now", run_page_script(main, invoke("is_model_ready", Json::object())));
  report("task", run_page_script(main, R"(
    const note = await window.__LUMRA_IPC__.invoke("create_note", { title: "From the window", content: "a \"b\" </script>" });
    const notes = await window.__LUMRA_IPC__.invoke("get_notes", { limit: 10 });
    return { created: [note.title, note.content], listed: notes.map(n => [n.id === note.id, n.title]) };)"));
  report("errors", run_page_script(main, R"(
    const texts = [];
    for (const [cmd, args] of [["get_notes", { limit: -1 }], ["open_webview_url", {}], ["get_Notes", {}],
                               ["open_webview_url", { url: "example.com" }], ["plugin:window|set_size", {}]]) {
      try { await window.__LUMRA_IPC__.invoke(cmd, args); texts.push(null); } catch (e) { texts.push(e); }
    }
    return texts;)"));

  // An event from the backend's event sink, sent from another thread as the
  // backend's tasks do.
  run_page_script(main, R"(
    window.__e2eEvents = [];
    await window.__LUMRA_IPC__.listen("model-download-update", e => window.__e2eEvents.push(e.payload));)");
  Json payload = {{"status", "Downloading"}, {"percent", 42}, {"message", "</script>\"'\u2028 ${x}"}};
  std::thread([payload] { app.state->emit("model-download-update", payload); }).join();
  wait_until([&] {
    return run_page_script(main, "return window.__e2eEvents.length;").value("value", Json(0)) == 1;
  });
  report("event", run_page_script(main, "return window.__e2eEvents;"));

  // The faces the interface ships, as the window draws them: none is left
  // to the fonts this machine happens to have.
  report("fonts", run_page_script(main, R"(
    const loaded = [];
    for (const family of ["Inter", "JetBrains Mono", "Sora"]) {
      const faces = await document.fonts.load(`16px "${family}"`);
      if (faces.length > 0) loaded.push(family);
    }
    return loaded;)"));

  // The window module is open; an image edit opens the image module and a
  // PDF export then the PDF one, each of which must find its own entry.
  report("image_edit", run_page_script(main, invoke("apply_image_edits", {
    {"imageBase64", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="},
    {"operations", Json::array()}})));
  lumra::tools::ToolContext tools;
  tools.data_dir = app.state->data_dir;
  report("pdf_export", lumra::tools::execute_tool("export_pdf", {{"title", "From the window"},
                                                                   {"content", "# Heading\n\nA line."}}, tools).text);

  auto png = std::filesystem::path(LUMRA_E2E_ARTIFACT_DIR) / "desktop-e2e-main-window.png";
  auto width = lumra::shell::testing::save_snapshot(main, png);
  report("screenshot", width ? Json{{"path", png.string()}, {"width", *width}} : Json{{"error", width.error()}});

  // And the window in the other theme, so both can be looked at.
  report("other_theme", run_page_script(main, R"(
    document.querySelector('button[aria-label="Toggle theme"]').click();
    await new Promise((r) => setTimeout(r, 400));
    return document.documentElement.getAttribute("data-theme");)"));
  auto other = std::filesystem::path(LUMRA_E2E_ARTIFACT_DIR) / "desktop-e2e-main-window-other-theme.png";
  auto other_width = lumra::shell::testing::save_snapshot(main, other);
  report("screenshot_other_theme",
         other_width ? Json{{"path", other.string()}, {"width", *other_width}} : Json{{"error", other_width.error()}});

  // A document opened in the Editor page, as the window draws it: its page,
  // typography, top bar and zoom, the same as in the browser journeys.
  report("editor", run_page_script(main, R"(
    const doc = await window.__LUMRA_IPC__.invoke("create_document", { title: "Harbour report", docType: "document",
      content: "<h1>Harbour report</h1><p>The walk passes <strong>two bridges</strong>.</p><ul><li>First</li><li>Second</li></ul>" });
    history.pushState({}, "", "/editor/" + encodeURIComponent(doc.id));
    dispatchEvent(new PopStateEvent("popstate"));
    let page = null;
    for (let i = 0; i < 400 && !page; i++) {
      await new Promise((r) => setTimeout(r, 25));
      page = document.querySelector(".lumrae-editor-content .editor-page");
    }
    await new Promise((r) => setTimeout(r, 500));
    const h1 = page && page.querySelector("h1");
    const item = page && page.querySelector("li");
    return { pages: document.querySelectorAll(".editor-page").length, width: page && page.offsetWidth,
             h1: h1 && [h1.textContent, getComputedStyle(h1).fontSize, getComputedStyle(h1).fontWeight],
             bullet: item && getComputedStyle(item.parentElement).listStyleType,
             zoom: document.querySelector(".lumrae-zoom-readout")?.textContent,
             topbar: [...document.querySelectorAll(".lumrae-topbar button")].map((b) => b.getAttribute("aria-label")).filter(Boolean).length };)"));
  auto editor_png = std::filesystem::path(LUMRA_E2E_ARTIFACT_DIR) / "desktop-e2e-editor.png";
  auto editor_width = lumra::shell::testing::save_snapshot(main, editor_png);
  report("screenshot_editor", editor_width ? Json{{"path", editor_png.string()}, {"width", *editor_width}} : Json{{"error", editor_width.error()}});

  // A web window opened from the page: no bridge reaches into it.
  report("open_web", run_page_script(main, invoke("open_webview_url", {{"url", "lumra://web"}})));
  WebKitWebView* web = nullptr;
  wait_until([&] {
    web = window_view("LUMRA Web");
    return web && run_page_script(web, "return document.title;").value("value", Json()) == "LUMRA Web";
  });
  if (!web) {
    report("web_window", "not opened");
  } else {
    report("web_window", run_page_script(web, R"(
      const handler = window.webkit?.messageHandlers?.lumraIpc;
      let posted = "no handler";
      if (handler) {
        try { await handler.postMessage('{"cmd":"get_notes","args":{}}'); posted = "answered"; }
        catch (e) { posted = "refused: " + e; }
      }
      return { title: document.title, ipc: typeof window.__LUMRA_IPC__, posted };)"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --stay: only wait until the interface has booted, report "ready" and
  // leave the windows open (the test then stops the process by a signal).
  static bool stay = false;
  std::vector<char*> args(argv, argv + argc);
  if (args.size() > 1 && std::strcmp(args[1], "--stay") == 0) {
    stay = true;
    args.erase(args.begin() + 1);
  }
  return lumra::main::run(static_cast<int>(args.size()), args.data(), [](lumra::state::AppHandle handle) {
    app = std::move(handle);
    // Once the loop runs: drive, then close every window (or, with --stay,
    // only report the boot).
    g_idle_add(
        [](gpointer) -> gboolean {
          if (stay) {
            WebKitWebView* main = window_view("LUMRA AI");
            report("ready", main && wait_for_boot(main));
            return G_SOURCE_REMOVE;
          }
          drive();
          report("done", true);
          GList* windows = gtk_window_list_toplevels();
          for (GList* l = windows; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
}
