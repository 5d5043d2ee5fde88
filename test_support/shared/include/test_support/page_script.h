#pragma once
// Driving a webview from the test's side: running the GLib main loop until
// something holds, running a script in a page and keeping a screenshot.
// Main thread only; usable inside a running main loop (it iterates the
// default context itself).
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "common/result.h"

namespace lumra::shell::testing {

// The webview of the open window titled `title`, or nullptr.
WebKitWebView* window_view(const char* title);

// Runs the main loop until `done` holds; false after the time limit.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 15000);

// Runs `body` as an async function in `view` and answers its result as
// parsed JSON: {"value": result}, {"thrown": text} for a thrown error, or
// {"script_error": text} when the script could not run (or "time-out").
nlohmann::ordered_json run_page_script(WebKitWebView* view, const std::string& body, int timeout_ms = 15000);

// Saves the visible part of `view` as a PNG file once two frames have been
// drawn; answers its width in pixels.
Result<int> save_snapshot(WebKitWebView* view, const std::filesystem::path& png);

}  // namespace lumra::shell::testing
