// Window `main` under a real X display: the page served over the app
// scheme, commands and events through the bridge, the permission checks,
// link opening and the web window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <httplib.h>

#include <thread>

#include "shell/landing_page.h"
#include "test_support/page_script.h"
#include "test_support/shell_fixture.h"

namespace lumra::shell::testing {
namespace {
namespace fs = std::filesystem;

// Builds a body for run_js that returns the awaited answer. Both parts go in as JSON, which also
// reads as a JavaScript literal, so quotes, backslashes and line ends in an argument cannot break
// the script. The command echo with {"a":1} yields return await
// window.__LUMRA_IPC__.invoke("echo", {"a":1});
std::string invoke_js(const std::string& cmd, const Json& args) {
  return "return await window.__LUMRA_IPC__.invoke(" + Json(cmd).dump() + ", " + args.dump() + ");";
}

TEST_F(ShellTest, WindowMainOpensWithManifestTitleSizeAndLimits) {
  open();
  GtkWindow* w = shell->main_window();
  EXPECT_STREQ(gtk_window_get_title(w), "LUMRA AI");
  int width = 0, height = 0;
  gtk_window_get_default_size(w, &width, &height);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(gtk_window_get_resizable(w));
  // The default size is what was asked for. The size the window really has settles while the main
  // loop handles X events, so it is polled.
  EXPECT_TRUE(wait_until([&] {
    gtk_window_get_size(w, &width, &height);
    return width == 1200 && height == 800;
  }));
  // Asked to shrink below its limits, it stops at 900 x 600.
  gtk_window_resize(w, 800, 500);
  // The predicate writes width and height, so the message after a time-out shows the last size
  // seen.
  EXPECT_TRUE(wait_until([&] {
    gtk_window_get_size(w, &width, &height);
    return width == 900 && height == 600;
  })) << width << "x" << height;

  const char* uri = webkit_web_view_get_uri(shell->main_view());
  EXPECT_STREQ(uri, "lumra://localhost/index.html");
  // The title comes from the served asset, so it shows that the page was loaded through the host's
  // asset callback. The app scheme must also count as a secure context with an origin of its own.
  auto r = run_js(shell->main_view(), "return [document.title, window.isSecureContext, location.origin];");
  EXPECT_EQ(r["value"], Json::parse(R"(["LUMRA AI", true, "lumra://localhost"])"));
}

TEST_F(ShellTest, CommandsAnswerThroughTheBridgeNowAndLater) {
  open();
  // A braced list of pairs that each start with a string becomes a JSON object, while {1, 2, 3}
  // becomes an array. The null member has to survive the round trip too.
  Json args = {{"b", 2}, {"a", "x"}, {"nested", {{"list", {1, 2, 3}}, {"none", nullptr}}}};
  // echo replies inside the invoke callback and echo_later from a worker thread, so the pair
  // covers both ways an answer can reach the page.
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("echo", args))["value"], args);
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("echo_later", args))["value"], args);
  // Many calls in flight at once each get their own answer.
  auto r = run_js(shell->main_view(), R"(
    const calls = [];
    for (let i = 0; i < 50; i++) calls.push(window.__LUMRA_IPC__.invoke(i % 2 ? "echo" : "echo_later", { i }));
    return (await Promise.all(calls)).map(a => a.i);)");
  // Promise.all keeps the order of the calls, so 0 to 49 is expected even though the odd calls
  // answer at once and the even ones from threads.
  Json expected = Json::array();
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(r["value"], expected);
  // A byte buffer arrives as bytes.
  auto bytes = run_js(shell->main_view(), R"(
    const data = new Uint8Array(70000); for (let i = 0; i < data.length; i++) data[i] = i % 251;
    const back = await window.__LUMRA_IPC__.invoke("echo_bytes", data.subarray(1));
    return [back.length, back[0], back[69998], back.every((v, i) => v === (i + 1) % 251)];)");
  // subarray(1) is a view that starts one byte into its buffer, so sending the whole buffer would
  // give 70000 bytes starting with 0. The last byte is data[69999], and 69999 - 278 * 251 = 221.
  EXPECT_EQ(bytes["value"], Json::parse("[69999, 1, 221, true]"));
  // No arguments travel as an empty object.
  EXPECT_EQ(run_js(shell->main_view(), "return await window.__LUMRA_IPC__.invoke('echo');")["value"], Json::object());
  // A caller that does not read the answer gets null for a success, and still the error text of a failure.
  EXPECT_EQ(run_js(shell->main_view(), "return await window.__LUMRA_IPC__.invoke('echo', { a: 1 }, { answer: false });")["value"],
            nullptr);
  EXPECT_EQ(run_js(shell->main_view(), "return await window.__LUMRA_IPC__.invoke('fail', { text: 'kept' }, { answer: false });")["thrown"],
            "kept");
  // One that reads only the answer's end gets the success's last 512 characters, unparsed.
  auto tail = run_js(shell->main_view(), R"(
    const t = await window.__LUMRA_IPC__.invoke("echo", { long: "x".repeat(5000) }, { answer: "tail" });
    return t === "x".repeat(509) + '"}}';)");
  // The 512 characters are 509 of the x run plus three more: the string's closing quote, the brace
  // of the echoed object and the brace of the message around it.
  EXPECT_EQ(tail["value"], true);
  EXPECT_EQ(run_js(shell->main_view(), "return await window.__LUMRA_IPC__.invoke('fail', { text: 'kept' }, { answer: 'tail' });")["thrown"],
            "kept");
  // Arguments written as JSON text by the caller arrive as that object.
  EXPECT_EQ(run_js(shell->main_view(),
                   "return await window.__LUMRA_IPC__.invoke('echo', { ignored: 1 }, { argsJson: '{\"a\":[1,2],\"b\":\"x\"}' });")["value"],
            Json::parse(R"({"a":[1,2],"b":"x"})"));
  // Neither Blob part is JSON by itself, so the parts must be joined before they are parsed.
  EXPECT_EQ(run_js(shell->main_view(),
                   "return await window.__LUMRA_IPC__.invoke('echo', {}, { argsJson: new Blob(['{\"a\":', '[3]}']) });")["value"],
            Json::parse(R"({"a":[3]})"));
}

TEST_F(ShellTest, ErrorTextsArriveUnchanged) {
  open();
  // These hold what would break a reply pasted into script or markup: quotes, line ends, a closing
  // script tag, backslashes, the separators U+2028 and U+2029, and template syntax. The page must
  // catch exactly the text that fail was given.
  const std::string texts[] = {
      "Local store not initialized",
      "He said \"no\" and 'maybe'\n\ttab </script><script>window.__pwned=1</script>",
      "back\\slash \u2028 line sep \u2029 para ${x} `tick`",
      "",
  };
  for (const auto& text : texts) {
    auto r = run_js(shell->main_view(), invoke_js("fail", {{"text", text}}));
    EXPECT_EQ(r["thrown"], text);
  }
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("no_such_command", Json::object()))["thrown"],
            "Unknown command: no_such_command");
  // drop returns without using reply, so this error has to come from the shell. Without it the
  // page's promise would stay pending and run_js would hit its time limit.
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("drop", Json::object()))["thrown"],
            "Command ended without an answer");
  // This would be a number if the script tag in the second text had run as markup.
  EXPECT_EQ(run_js(shell->main_view(), "return typeof window.__pwned;")["value"], "undefined");
}

TEST_F(ShellTest, DeeplyNestedMessagesAreRefusedAndTheWindowGoesOn) {
  open();
  // Posted as raw text, the way any script in the page could.
  auto post = [&](int levels, const std::string& open_with) {
    // The nested text is put together in the page, so the test's own script stays flat at any
    // depth. The characters of open_with are used in turn: "[{" with 3 levels puts [{"a":[0]}]
    // under v.
    const std::string script = R"(
      const open = )" + Json(open_with).dump() + R"(, levels = )" + std::to_string(levels) + R"(;
      let head = "", tail = "";
      for (let i = 0; i < levels; i++) {
        const o = open[i % open.length];
        head += o === "{" ? '{"a":' : "[";
        tail = (o === "{" ? "}" : "]") + tail;
      }
      const text = '{"cmd":"no_such_command","args":{"v":' + head + "0" + tail + "}}";
      return JSON.parse(await window.webkit.messageHandlers.lumraIpc.postMessage(text));)";
    return run_js(shell->main_view(), script)["value"];
  };
  const Json too_deep = {{"ok", false}, {"error", "IPC message is nested deeper than 512 levels"}};
  // Arrays, objects and a mix of both are tried, from about twice the limit to far beyond it, so
  // the limit has to hold for either kind of bracket.
  for (int levels : {1000, 60000, 200000}) {
    for (const char* open_with : {"[", "{", "[{"}) EXPECT_EQ(post(levels, open_with), too_deep) << levels << open_with;
  }
  // Within the limit (the message object and "args" are two of its levels)
  // the call goes on to the command table.
  EXPECT_EQ(post(509, "[{"), (Json{{"ok", false}, {"error", "Unknown command: no_such_command"}}));
  // 511 levels plus the two outer ones make 513, one more than the 512 allowed. The 509 above make
  // 511 and pass.
  EXPECT_EQ(post(511, "["), too_deep);
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("fail", {{"text", "still here"}}))["thrown"], "still here");
}

TEST_F(ShellTest, EventsArriveInOrderWithHostilePayloadsIntact) {
  open();
  // listen is awaited, so the handler is in place before the first emit. Payloads are kept in the
  // order they arrive.
  run_js(shell->main_view(), R"(
    window.__got = [];
    await window.__LUMRA_IPC__.listen("chat-event", e => window.__got.push(e.payload));)");
  const std::vector<Json> hostile = {
      "\"); window.__pwned = 1; (\"",
      "'; window.__pwned = 1; '",
      "</script><script>window.__pwned = 1</script>",
      "back\\slash\\\" \\u0041",
      "line\u2028sep\u2029para\nnew\rline\0nul",
      "${window.__pwned = 1}`",
      Json{{"tab_id", "t1"}, {"event_type", "delta"}, {"content", "a\"b'c</script>"}},
      Json::array({1, "two", nullptr, Json{{"k", "]]); window.__pwned=1; //"}}}),
  };
  auto emit = shell->emitter();
  for (const auto& p : hostile) emit("chat-event", p);
  // And a stream from another thread, as a chat turn sends its deltas.
  std::thread worker([emit] {
    for (int i = 0; i < 300; ++i) emit("chat-event", Json{{"i", i}});
  });
  // Joining blocks the main thread and with it the main loop, so emit has to return without
  // waiting for the page to take the event.
  worker.join();
  const size_t total = hostile.size() + 300;
  // Each check is itself a script run in the page with its own inner wait, which keeps the main
  // loop turning. 8 payloads and 300 deltas make a total of 308.
  ASSERT_TRUE(wait_until([&] {
    return run_js(shell->main_view(), "return window.__got.length;")["value"] == total;
  }));
  auto got = run_js(shell->main_view(), "return window.__got;")["value"];
  // The main thread emitted its payloads before the worker started, so they fill places 0 to 7 and
  // the delta with i = 0 sits at index 8.
  for (size_t i = 0; i < hostile.size(); ++i) EXPECT_EQ(got[i], hostile[i]) << i;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(got[hostile.size() + i], (Json{{"i", i}})) << i;
  EXPECT_EQ(run_js(shell->main_view(), "return typeof window.__pwned;")["value"], "undefined");
}

TEST_F(ShellTest, ListenersOnlyGetTheirEventsAndCanUnlisten) {
  open();
  run_js(shell->main_view(), R"(
    window.__a = []; window.__b = [];
    window.__stopA = await window.__LUMRA_IPC__.listen("notes-changed", e => window.__a.push(e.event));
    await window.__LUMRA_IPC__.listen("documents-changed", e => window.__b.push(e.event));)");
  auto emit = shell->emitter();
  emit("notes-changed", nullptr);
  emit("documents-changed", nullptr);
  ASSERT_TRUE(wait_until([&] { return run_js(shell->main_view(), "return window.__b.length;")["value"] == 1; }));
  run_js(shell->main_view(), "window.__stopA();");
  emit("notes-changed", nullptr);
  emit("documents-changed", nullptr);
  // documents-changed is sent last as a marker. Events arrive in order, so once the second one is
  // counted, a notes-changed that still had a listener would have been counted too. The single
  // entry in __a is then conclusive without a fixed delay.
  ASSERT_TRUE(wait_until([&] { return run_js(shell->main_view(), "return window.__b.length;")["value"] == 2; }));
  EXPECT_EQ(run_js(shell->main_view(), "return window.__a;")["value"], Json::array({"notes-changed"}));
}

TEST_F(ShellTest, ShellCommandsNeedTheirGrant) {
  open();
  struct Case {
    const char* cmd;
    Json args;
    Json value;        // expected answer when granted
    const char* error; // expected error otherwise
  };
  // Three refusals are told apart: a command without a grant, a command this platform does not
  // support, and a read of a path that has not been opened up. The row for fs|remove names the
  // real home folder, so the grant check must come before any file work.
  const Case cases[] = {
      {"plugin:window|title", Json::object(), "LUMRA AI", nullptr},
      {"plugin:app|version", Json::object(), "0.1.17", nullptr},
      {"plugin:window|set_size", {{"value", {{"width", 10}, {"height", 10}}}}, nullptr,
       "Command plugin:window|set_size not allowed by ACL"},
      {"plugin:window|close", Json::object(), nullptr, "Command plugin:window|close not allowed by ACL"},
      {"plugin:fs|remove", {{"path", g_get_home_dir()}}, nullptr, "Command plugin:fs|remove not allowed by ACL"},
      {"plugin:dialog|confirm", {{"message", "sure?"}}, nullptr, "Command plugin:dialog|confirm not allowed by ACL"},
      {"plugin:updater|check", Json::object(), nullptr, "Command plugin:updater|check is not supported on this platform"},
      {"plugin:fs|read_file", {{"path", "/etc/hostname"}}, nullptr, "forbidden path: /etc/hostname"},
  };
  for (const auto& c : cases) {
    auto r = run_js(shell->main_view(), invoke_js(c.cmd, c.args));
    if (c.error)
      EXPECT_EQ(r["thrown"], c.error) << c.cmd;
    else
      EXPECT_EQ(r["value"], c.value) << c.cmd;
  }
  // The page cannot move or resize the window through the granted queries.
  int width = 0, height = 0;
  gtk_window_get_size(shell->main_window(), &width, &height);
  EXPECT_GE(width, 900);
}

TEST_F(ShellTest, PickedFileBecomesReadableAsBytes) {
  auto dir = fs::temp_directory_path() / ("lumra-pick-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto file = dir / "photo.png";
  // The length 10 is given because the data holds a zero byte, where a plain C string would end.
  std::ofstream(file, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\x00\xff", 10);
  auto host = make_host();
  // Takes the place of the file dialog: it checks what the page asked for and returns the path at
  // once.
  host.pick_files = [&](const Json& args, bool save) {
    EXPECT_FALSE(save);
    EXPECT_EQ(args["filters"][0]["extensions"][0], "png");
    return std::vector<std::string>{file.string()};
  };
  open(std::move(host));
  auto read = invoke_js("plugin:fs|read_file", {{"path", file.string()}});
  // The same path is refused before the pick and readable after it, which shows that the pick
  // opens it. This check therefore has to come first.
  EXPECT_EQ(run_js(shell->main_view(), read)["thrown"], "forbidden path: " + file.string());
  auto picked = run_js(shell->main_view(), invoke_js("plugin:dialog|open",
                                                     {{"multiple", false},
                                                      {"filters", {{{"name", "Images"}, {"extensions", {"png"}}}}}}));
  // multiple is false, so the page gets one path as a string although pick_files returns a list.
  EXPECT_EQ(picked["value"], file.string());
  auto bytes = run_js(shell->main_view(), R"(
    const b = await window.__LUMRA_IPC__.invoke("plugin:fs|read_file", { path: )" + Json(file.string()).dump() + R"( });
    return [b instanceof Uint8Array, Array.from(b)];)");
  // These are the ten bytes written above, with 0 and 255 intact. The script uses Array.from
  // because JSON.stringify would turn a Uint8Array into an object with index keys.
  EXPECT_EQ(bytes["value"], Json::parse("[true, [137, 80, 78, 71, 13, 10, 26, 10, 0, 255]]"));
  fs::remove_all(dir);
}

TEST_F(ShellTest, OpenLinkTakesOnlyWebAndMailAddresses) {
  open();
  // A refused address must not get as far as launch_uri. The exact list compared at the end proves
  // that, since it holds the three good addresses and nothing else.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "tel:+123", "/usr/bin/xterm", ""}) {
    auto r = run_js(shell->main_view(), invoke_js("plugin:shell|open", {{"path", bad}}));
    EXPECT_EQ(r["thrown"], "Only http, https and mailto links can be opened") << bad;
  }
  for (const char* good : {"https://example.com/a", "http://example.org/", "mailto:a@example.com"})
    EXPECT_EQ(run_js(shell->main_view(), invoke_js("plugin:shell|open", {{"path", good}}))["value"], nullptr);
  EXPECT_EQ(launched(),
            (std::vector<std::string>{"https://example.com/a", "http://example.org/", "mailto:a@example.com"}));
}

TEST_F(ShellTest, ClickedWebLinksLeaveForTheBrowserAndTheWindowStays) {
  open();
  // Two of the four clicks may leave the window: the https links, one aimed at a new window and
  // one at the same window. The javascript: and file: links must have no effect.
  run_js(shell->main_view(), R"(
    for (const [href, target] of [["https://example.com/blank", "_blank"], ["javascript:window.__pwned=1", "_blank"],
                                  ["https://example.com/same", ""], ["file:///etc/passwd", ""]]) {
      const a = document.createElement("a");
      a.href = href; a.target = target; a.textContent = href;
      document.body.appendChild(a);
      a.click();
    })");
  EXPECT_TRUE(wait_until([&] { return launched().size() == 2; }));
  // Comparing the full list also fixes the order: the blank link was clicked first, so it is
  // launched first.
  EXPECT_EQ(launched(), (std::vector<std::string>{"https://example.com/blank", "https://example.com/same"}));
  // A navigation started by script instead of a click must not replace the page either. Both the
  // page's own location and the web view's address are checked afterwards.
  run_js(shell->main_view(), "location.href = 'https://example.com/scripted';");
  auto r = run_js(shell->main_view(), "return [location.href, typeof window.__pwned];");
  EXPECT_EQ(r["value"], Json::parse(R"(["lumra://localhost/index.html", "undefined"])"));
  EXPECT_STREQ(webkit_web_view_get_uri(shell->main_view()), "lumra://localhost/index.html");
}

TEST_F(ShellTest, WebWindowShowsTheStartPageWithoutBridge) {
  open();
  // An address without a scheme is refused, and the refusal must not leave a window behind.
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("open_webview_url", {{"url", "example.com"}}))["thrown"],
            "relative URL without a base");
  EXPECT_EQ(shell->web_window(), nullptr);

  EXPECT_EQ(run_js(shell->main_view(), invoke_js("open_webview_url", {{"url", "lumra://web"}}))["value"], nullptr);
  ASSERT_NE(shell->web_window(), nullptr);
  // Kept for comparison: a later open must show its page in this same window.
  GtkWindow* web = shell->web_window();
  EXPECT_STREQ(gtk_window_get_title(web), "LUMRA Web");
  int width = 0, height = 0;
  gtk_window_get_default_size(web, &width, &height);
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 700);
  // An ephemeral view holds its website data in memory, so pages shown here leave no cookies or
  // cache on disk.
  EXPECT_TRUE(webkit_web_view_is_ephemeral(shell->web_view()));
  gtk_window_resize(web, 600, 400);  // below its limits: stops at 800 x 550
  EXPECT_TRUE(wait_until([&] {
    gtk_window_get_size(web, &width, &height);
    return width == 800 && height == 550;
  })) << width << "x" << height;
  EXPECT_EQ(shell->open_windows(), 2);

  // The start page is a file in the private temp folder. The process id in its name keeps two test
  // processes running at once from using the same file.
  auto landing = *private_temp_folder() / ("lumra-landing-" + std::to_string(getpid()) + ".html");
  EXPECT_TRUE(fs::exists(landing));
  // The command can answer before the page has loaded, so the title is polled until it is the
  // right one.
  ASSERT_TRUE(wait_until([&] {
    return run_js(shell->web_view(), "return document.title;")["value"] == "LUMRA Web";
  }));
  // A script in the web window reaches no command at all.
  auto r = run_js(shell->web_view(), R"(
    return [typeof window.__LUMRA_IPC__,
            typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumraIpc)];)");
  // The && chain stops at the first missing object and typeof then gives "undefined", so the check
  // holds whether webkit itself is absent or just the handler.
  EXPECT_EQ(r["value"], Json::parse(R"(["undefined", "undefined"])"));

  // Later calls reuse the window, and only for checked web addresses.
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("open_webview_url", {{"url", "javascript:alert(1)"}}))["thrown"],
            "Only http and https addresses can be shown in the web window");
  httplib::Server site;
  site.set_keep_alive_max_count(1);  // stop() then need not wait for idle connections
  site.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!DOCTYPE html><title>remote</title><p>a web page</p>", "text/html");
  });
  // The system picks the port, and binding before the thread starts makes the number known in time
  // to build the address.
  int port = site.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // The server needs its own thread, because this one has to keep turning the main loop for the
  // page to load.
  std::thread server([&] { site.listen_after_bind(); });
  // The quote in the path tests that the address is passed on unchanged; finished must later equal
  // it to the character.
  std::string address = "http://127.0.0.1:" + std::to_string(port) + "/x'y";
  std::string finished;
  // The handler writes through a raw pointer to finished, so that string must live as long as the
  // view can emit the signal. The view goes when its window is destroyed below.
  g_signal_connect(shell->web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev, gpointer d) {
                     if (ev == WEBKIT_LOAD_FINISHED) *static_cast<std::string*>(d) = webkit_web_view_get_uri(v);
                   }),
                   &finished);
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("open_webview_url", {{"url", address}}))["value"], nullptr);
  EXPECT_EQ(shell->web_window(), web);
  EXPECT_EQ(shell->open_windows(), 2);
  ASSERT_TRUE(wait_until([&] { return finished == address; })) << finished;
  EXPECT_EQ(run_js(shell->web_view(), "return document.title;")["value"], "remote");
  // A web page shown there reaches no command either.
  EXPECT_EQ(run_js(shell->web_view(), R"(
    return [typeof window.__LUMRA_IPC__,
            typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumraIpc)];)")["value"],
            Json::parse(R"(["undefined", "undefined"])"));
  // listen_after_bind returns after stop, so the join has to come second.
  site.stop();
  server.join();
  // Closing it leaves window `main` running.
  gtk_widget_destroy(GTK_WIDGET(web));
  // The window was destroyed through GTK and not through a shell method, so the shell has to
  // notice the loss by itself, clear its pointer and lower its count.
  EXPECT_EQ(shell->web_window(), nullptr);
  EXPECT_EQ(shell->open_windows(), 1);
}

TEST_F(ShellTest, ScreenshotOfTheInterface) {
  // The built interface when it is there, else the test page.
  if (const char* src = std::getenv("LUMRA_TEST_SOURCE_DIR")) {
    fs::path dist = fs::path(src) / "ui" / "dist";
    if (fs::exists(dist / "index.html")) {
      // The files go into the map before open, because the shell asks for them while the page
      // loads.
      for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string ext = e.path().extension().string();
        std::string type = ext == ".js" ? "text/javascript" : ext == ".css" ? "text/css"
                         : ext == ".svg" ? "image/svg+xml" : "text/html";
        // Keys are paths as the page requests them, with a leading slash and forward slashes:
        // dist/assets/app.js becomes /assets/app.js. The entry for index.html replaces the
        // fixture's test page.
        assets["/" + fs::relative(e.path(), dist).generic_string()] = Asset{bytes, type};
      }
    }
  }
  open();
  // open waits for the bridge, which can be ready before the load has ended, so the snapshot waits
  // for the rest.
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(shell->main_view()); }));
  fs::path out = fs::path(LUMRA_SHELL_ARTIFACT_DIR) / "shell-main-window.png";
  auto width = save_snapshot(shell->main_view(), out);
  ASSERT_TRUE(width) << width.error();
  // The snapshot's width has to match the window's 1200. The floor on the file size catches an
  // image with next to nothing in it.
  EXPECT_EQ(*width, 1200);
  EXPECT_GT(fs::file_size(out), 1000u);
}

}  // namespace
}  // namespace lumra::shell::testing

namespace lumra::shell::testing {
namespace {

TEST_F(ShellTest, ClosingLetsThePageSaveFirst) {
  std::atomic<int> saved{0};
  auto host = make_host();
  // The fixture's handler is copied out before it is replaced, so the new one can pass other
  // commands on to it.
  auto base = host.invoke;
  host.invoke = [&saved, base](Invocation call, Reply reply) {
    if (call.name == "save_note") {
      // Answered later from another thread, as a store write would be.
      std::thread([&saved, reply] {
        // Counted before the reply, so the count is up by the time the answer goes out. saved is
        // atomic because the test's thread reads it.
        saved++;
        reply(nullptr);
      }).detach();
      return;
    }
    base(std::move(call), std::move(reply));
  };
  open(std::move(host));
  run_js(shell->main_view(), R"(
    window.addEventListener("pagehide", () => { window.__LUMRA_IPC__.invoke("save_note", { text: "unsaved" }); });)");
  // Closing fires pagehide, and its invoke starts while the window is already on its way out. The
  // window count must not reach 0 before the save was made, since saved is read right after the
  // wait.
  shell->close_all();
  ASSERT_TRUE(wait_until([&] { return shell->open_windows() == 0; }));
  EXPECT_EQ(saved.load(), 1);
}

}  // namespace
}  // namespace lumra::shell::testing

namespace lumra::shell::testing {
namespace {

TEST_F(ShellTest, PageNotificationsAndAlertsUseTheDesktop) {
  std::vector<std::pair<std::string, std::string>> shown;
  auto host = make_host();
  // Records the message instead of showing it, so the test needs no notification service.
  host.notify = [&shown](const std::string& title, const std::string& body) -> Status {
    shown.emplace_back(title, body);
    return {};
  };
  open(std::move(host));
  // The page uses the standard Notification object, and its title and body have to come out at
  // host.notify. The script returns the answer to the request and the permission read afterwards,
  // which must agree.
  auto r = run_js(shell->main_view(), R"(
    await window.__LUMRA_IPC__.invoke("plugin:notification|is_permission_granted", {});
    const asked = await Notification.requestPermission();
    new Notification("Task due today", { body: "Write the summary" });
    return [asked, Notification.permission];)");
  EXPECT_EQ(r["value"], Json::parse(R"(["granted", "granted"])"));
  ASSERT_TRUE(wait_until([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.front(), (std::pair<std::string, std::string>{"Task due today", "Write the summary"}));

  // alert() returns at once; the native message closes with its button.
  EXPECT_EQ(run_js(shell->main_view(), "alert('Saved \"x\"'); return 'returned';")["value"], "returned");
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(wait_until([&] {
    // The dialog is looked for among the toplevel windows because the test holds no pointer to it.
    // The list belongs to the caller but the windows in it do not, so just the list is freed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data)) dialog = GTK_WIDGET(l->data);
    g_list_free(windows);
    return dialog != nullptr;
  }));
  gchar* text = nullptr;
  // g_object_get hands out a copy of the string, which the caller has to free.
  g_object_get(dialog, "text", &text, nullptr);
  EXPECT_STREQ(text, "Saved \"x\"");
  g_free(text);
  // Answers the dialog as a press on OK would.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // window.confirm needs a grant window `main` does not hold.
  EXPECT_EQ(run_js(shell->main_view(), "return await window.confirm('Delete?');")["thrown"],
            "Command plugin:dialog|confirm not allowed by ACL");
}

}  // namespace
}  // namespace lumra::shell::testing

namespace lumra::shell::testing {
namespace {

// `open_webview_url` is the application's command: the shell hands it to
// the host like any other and only lends the window operation.
TEST_F(ShellTest, OpenWebviewUrlIsTheHostsCommand) {
  std::vector<std::string> reached;
  auto host = make_host();
  auto base = host.invoke;
  // With nothing to receive the window operations, window_ops stays empty, which is checked once
  // the shell is open.
  host.on_window_ops = nullptr;
  host.invoke = [&reached, base](Invocation call, Reply reply) {
    // Recorded before the call is passed on, so the list shows that the command reached the host
    // even though it fails in the end.
    reached.push_back(call.name + " " + call.args.dump());
    base(std::move(call), std::move(reply));
  };
  open(std::move(host));
  EXPECT_FALSE(window_ops.open_webview_url);
  EXPECT_EQ(run_js(shell->main_view(), invoke_js("open_webview_url", {{"url", "lumra://web"}}))["thrown"],
            "no window operations lent");
  // The whole list is compared: one call, with the arguments the page gave.
  EXPECT_EQ(reached, (std::vector<std::string>{"open_webview_url {\"url\":\"lumra://web\"}"}));
  EXPECT_EQ(shell->web_window(), nullptr);
}

TEST_F(ShellTest, LentWindowOperationsEndWithTheShell) {
  open();
  ASSERT_TRUE(window_ops.open_webview_url);
  // Off the main thread the operation is refused, not carried out.
  std::string off_thread;
  // The join blocks the main thread, so the operation has to refuse by itself. Passing the work to
  // the main loop and waiting for it would deadlock here.
  std::thread([&] { off_thread = window_ops.open_webview_url("lumra://web").error(); }).join();
  EXPECT_EQ(off_thread, "open_webview_url must run on the window's main thread");
  EXPECT_EQ(shell->web_window(), nullptr);
  // This copy is called after the shell has gone, where it must give an error and not reach into
  // the destroyed object.
  WindowOps kept = window_ops;
  shell->close_all();
  ASSERT_TRUE(wait_until([&] { return shell->open_windows() == 0; }));
  // Leaves shell empty, so TearDown skips its own closing.
  shell.reset();
  EXPECT_EQ(kept.open_webview_url("lumra://web").error(), "The window shell has ended");
}

// Files the page makes and clicks as downloads land in the user's download
// folder under their safe names; none overwrites a file already there.
TEST_F(ShellTest, PageDownloadsLandInTheDownloadFolderWithoutOverwriting) {
  const fs::path root = fs::temp_directory_path() / ("lumra-downloads-" + std::to_string(getpid()));
  // Removes what an earlier run with the same process id may have left, since the file count at
  // the end has to be exact.
  fs::remove_all(root);
  const fs::path folder = root / "home" / "Saved Files";
  fs::create_directories(root / "config");
  fs::create_directories(folder);
  // The download folder is taken from this setting. $HOME in it stands for root/home once the
  // variables below are set, which gives folder, with a space in its name.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved Files\"\n";
  std::ofstream(folder / "older.csv") << "kept";
  // The environment as the test found it, whatever way the test ends.
  struct Restore {
    // HOME is read when restore is built, so that has to happen before the setenv calls below.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    fs::path root;
    ~Restore() {
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      // An exception that leaves a destructor ends the process, so remove_all reports through ec
      // instead of throwing.
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } restore{.root = root};
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  open();
  WebKitWebView* view = shell->main_view();
  run_js(view, R"(
    window.__downloads = [];
    await window.__LUMRA_IPC__.listen("file-download-finished", e => window.__downloads.push(e.payload));)");
  // As the interface's downloadBlob does it: link, click, remove, revoke.
  auto download = [&](const std::string& href_script, const std::string& name) {
    // href_script is a JavaScript expression evaluated in the page, while name goes in as a JSON
    // string. The blob's URL is revoked right after the click, so the download has to keep its
    // content beyond that. The href is returned for comparison with the url in the report.
    return run_js(view, "const href = " + href_script + R"(;
      const a = document.createElement("a");
      a.href = href; a.download = )" + Json(name).dump() + R"(;
      document.body.appendChild(a); a.click(); a.remove();
      if (href.startsWith("blob:")) URL.revokeObjectURL(href);
      return href;)")["value"];
  };
  auto blob = [](const std::string& text) {
    return "URL.createObjectURL(new Blob([" + Json(text).dump() + "], {type: 'text/csv'}))";
  };
  auto reports = [&](size_t count) {
    // Reports pile up in the page, so count is the total so far and not the number of new ones. A
    // script that failed has no value, and the is_array test treats that as not arrived yet.
    Json got;
    bool arrived = wait_until([&] {
      got = run_js(view, "return window.__downloads;")["value"];
      return got.is_array() && got.size() >= count;
    });
    EXPECT_TRUE(arrived) << "reports: " << got.dump();
    return got;
  };

  const Json first_url = download(blob("a,b\n1,2\n"), "Q3 report.csv");
  Json got = reports(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Json{{"url", first_url}, {"saved", true}, {"file_name", "Q3 report.csv"},
                          {"path", (folder / "Q3 report.csv").string()}, {"error", nullptr}}));
  // Same name, other content: the second file moves to (1), and both contents are compared at the
  // end to show that neither replaced the other.
  download(blob("a,b\n3,4\n"), "Q3 report.csv");
  got = reports(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["file_name"], "Q3 report (1).csv");
  // older.csv was there before the shell opened, so even the first download of that name moves to
  // (1). The %20 has to be decoded to a space, and a data: address is reported as null.
  download("'data:text/csv;charset=utf-8,older%20name'", "older.csv");
  got = reports(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2]["file_name"], "older (1).csv");
  EXPECT_EQ(got[2]["url"], nullptr);
  // Two levels up from folder is root, so taking this name literally would write root/.bashrc. The
  // end of the test checks that no such file exists.
  download(blob("escaped"), "../../.bashrc");
  got = reports(4);
  ASSERT_EQ(got.size(), 4u);
  // A hostile name stays inside the folder and is no hidden file.
  const std::string escaped = got[3]["file_name"].is_string() ? got[3]["file_name"].get<std::string>() : "";
  EXPECT_TRUE(!escaped.empty() && escaped[0] != '.' && escaped.find('/') == std::string::npos) << escaped;
  EXPECT_EQ(got[3]["path"], (folder / escaped).string());

  auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Two of one name at once: each gets a file of its own.
  download(blob("one"), "twin.txt");
  download(blob("two"), "twin.txt");
  got = reports(6);
  ASSERT_EQ(got.size(), 6u);
  // The second download starts without waiting for the first, so both may want the same free name.
  // Which one gets it is open, hence sets for names and contents. dump keeps the JSON quotes, so
  // the expected names carry them.
  const std::set<std::string> twins = {got[4]["file_name"].dump(), got[5]["file_name"].dump()};
  EXPECT_EQ(twins, (std::set<std::string>{"\"twin.txt\"", "\"twin (1).txt\""}));
  EXPECT_EQ((std::set<std::string>{read(folder / "twin.txt"), read(folder / "twin (1).txt")}),
            (std::set<std::string>{"one", "two"}));
  EXPECT_EQ(read(folder / "Q3 report.csv"), "a,b\n1,2\n");
  EXPECT_EQ(read(folder / "Q3 report (1).csv"), "a,b\n3,4\n");
  EXPECT_EQ(read(folder / "older.csv"), "kept");
  EXPECT_EQ(read(folder / "older (1).csv"), "older name");
  EXPECT_EQ(read(folder / escaped), "escaped");
  // The seven are older.csv, older (1).csv, the two reports, the two twins and the file with the
  // hostile name.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 7u);  // no partial or extra files left behind
  EXPECT_FALSE(fs::exists(root / ".bashrc"));
  // The window stayed on the app's page throughout.
  EXPECT_STREQ(webkit_web_view_get_uri(view), "lumra://localhost/index.html");
}

}  // namespace
}  // namespace lumra::shell::testing
