/*
 * Saves the downloads of a web context in the user's download folder and emits one event for each
 * when it ends. started attaches a Download record to the WebKit object and connects the handlers;
 * decide_destination picks and reserves a free path, and failed or finished passes the outcome to
 * report. The records share one Downloads object with the emitter and the reserved paths.
 * is_page_download stands apart: it only judges an address, and the handlers do not consult it.
 */
#include "shell/downloads.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "shell/app_scheme.h"
#include "shell/download_names.h"
#include "shell/links.h"

namespace lumra::shell {
namespace {

namespace fs = std::filesystem;

// Lives as long as the context: names handed to downloads still running,
// so two downloads of one name at once get two files.
struct Downloads {
  EventEmitter emit;
  std::set<std::string> reserved;
};

struct Download {
  // A share of its own, so the emitter and the reserved paths outlast the context for as long as
  // this record exists.
  std::shared_ptr<Downloads> owner;
  std::string url;  // empty for data: addresses, which can be megabytes long
  fs::path path;    // empty until a destination was chosen
  std::string error;
  bool reported = false;
};

void report(Download& d, bool saved) {
  // WebKit signals "finished" after "failed" as well, so a failed download comes here twice and
  // only the first call emits.
  if (d.reported) return;
  d.reported = true;
  // The reservation covers the time before the file shows up on disk. Afterwards a saved file is
  // found by the existence check, and the name of a failed one is free again.
  if (!d.path.empty()) d.owner->reserved.erase(d.path.string());
  nlohmann::ordered_json payload;
  payload["url"] = d.url.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(d.url);
  payload["saved"] = saved;
  payload["file_name"] = saved ? nlohmann::ordered_json(d.path.filename().string()) : nullptr;
  payload["path"] = saved ? nlohmann::ordered_json(d.path.string()) : nullptr;
  payload["error"] = saved ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(d.error);
  d.owner->emit(std::string(kDownloadEvent), payload);
}

Download& record_of(WebKitDownload* download) {
  return *static_cast<Download*>(g_object_get_data(G_OBJECT(download), "lumra-download"));
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  Download& d = record_of(download);
  const fs::path folder = download_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    // Set before the cancel, because cancelling raises "failed", which keeps a text already
    // present instead of WebKit's own.
    d.error = "Could not create the download folder " + folder.string();
    spdlog::warn("download not saved: {}", d.error);
    webkit_download_cancel(download);
    return TRUE;
  }
  const std::string name = safe_file_name(suggested ? suggested : "", "download");
  auto unique = unique_file_name(name, [&](const std::string& candidate) {
    const fs::path path = folder / candidate;
    std::error_code exists_ec;
    // symlink_status does not follow links, so a link whose target is missing also counts as
    // taken.
    return d.owner->reserved.contains(path.string()) || fs::exists(fs::symlink_status(path, exists_ec));
  });
  if (!unique) {
    d.error = "Too many files named " + name + " in " + folder.string();
    webkit_download_cancel(download);
    return TRUE;
  }
  d.path = folder / *unique;
  d.owner->reserved.insert(d.path.string());
  gchar* uri = g_filename_to_uri(d.path.c_str(), nullptr, nullptr);
  // Should another program make the file meanwhile, WebKit fails the
  // download rather than write over that file.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void failed(WebKitDownload*, GError* error, gpointer data) {
  Download& d = *static_cast<Download*>(data);
  if (d.error.empty()) d.error = error && error->message ? error->message : "The download failed";
  spdlog::warn("download {} not saved: {}", d.path.string(), d.error);
  report(d, false);
}

void finished(WebKitDownload* download, gpointer data) {
  Download& d = *static_cast<Download*>(data);
  report(d, !d.path.empty() && d.error.empty());
  // Gives back the reference taken in started. The record is deleted together with the download,
  // so d must not be used after this.
  g_object_unref(download);
}

void started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto owner = *static_cast<std::shared_ptr<Downloads>*>(data);
  auto* d = new Download{owner, {}, {}, {}, false};
  const char* raw = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string uri = raw ? raw : "";
  // For other schemes url stays empty, and the event then carries null.
  if (uri_scheme(uri) == "blob") d->url = uri;
  g_object_ref(download);
  g_object_set_data_full(G_OBJECT(download), "lumra-download", d, [](gpointer p) { delete static_cast<Download*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(failed), d);
  g_signal_connect(download, "finished", G_CALLBACK(finished), d);
}

}  // namespace

bool is_page_download(std::string_view uri) {
  const std::string scheme = uri_scheme(uri);
  if (scheme == "data") return true;
  if (scheme != "blob") return false;
  const std::string_view inner = uri.substr(5);
  return inner.starts_with(kAppOrigin) && inner.size() > kAppOrigin.size() && inner[kAppOrigin.size()] == '/';
}

void install_downloads(WebKitWebContext* context, EventEmitter emit) {
  // Signal data is a bare pointer, so the shared pointer itself lives on the heap; the closure's
  // notifier deletes it when the handler is disconnected.
  auto* owner = new std::shared_ptr<Downloads>(std::make_shared<Downloads>(Downloads{std::move(emit), {}}));
  g_signal_connect_data(context, "download-started", G_CALLBACK(started), owner,
                        [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Downloads>*>(p); },
                        GConnectFlags(0));
}

}  // namespace lumra::shell
