#pragma once
// Window `main` never leaves the app's own origin: a clicked link or a new
// window to a web or mail address goes to the system browser instead, a
// blob: or data: address of the app's page becomes a download (see
// downloads.h), and every other navigation away is dropped.
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace lumra::shell {

using ExternalOpener = std::function<void(const std::string& uri)>;

// `open_external` must outlive the view.
void install_navigation_policy(WebKitWebView* view, const ExternalOpener* open_external);

}  // namespace lumra::shell
