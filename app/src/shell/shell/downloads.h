#pragma once
// Files that the app's page hands to window `main` as downloads (a click on
// a blob: or data: link it made) are saved by WebKit in the user's download
// folder under a safe name, never over an existing file, and the page is
// told how it went.
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/shell_host.h"

namespace lumra::shell {

// The event the page hears once per download, with the payload
//   {"url": the blob: address, null for a data: one,
//    "saved": bool,
//    "file_name": the name it was saved under, null when not saved,
//    "path": the full path, null when not saved,
//    "error": null when saved, else why not}
inline constexpr std::string_view kDownloadEvent = "download-finished";

// True for an address the app's page may hand over as a download: a blob:
// address of the app's own origin, or a data: address.
bool is_page_download(std::string_view uri);

// Takes over every download of `context`. `emit` must be safe to call at
// any time (an EventChannel's emitter).
void install_downloads(WebKitWebContext* context, EventEmitter emit);

}  // namespace lumra::shell
