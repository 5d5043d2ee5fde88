/*
 * Keeps the window on the app's page. `decide` lets a navigation inside the app through, turns a
 * page-made file into a download, and refuses the rest, passing a refused address to the external
 * opener if the user started it and the link check accepts it.
 */
#include "shell/navigation.h"

#include <spdlog/spdlog.h>

#include "shell/app_scheme.h"
#include "shell/downloads.h"
#include "shell/links.h"

namespace lumra::shell {
namespace {

bool stays_inside(std::string_view uri) {
  return is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // FALSE leaves responses to WebKit's default handling; the cast below fits only navigation and
  // new-window decisions.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";
  // A new-window request fails this test even for an app address, so it never opens a window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_inside(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A file the app's page made (an export, a CSV) is saved, not shown: the
  // window never leaves the app's page.
  const char* page = webkit_web_view_get_uri(view);
  if (page && is_app_uri(page) && is_page_download(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  bool by_user = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                 webkit_navigation_action_is_user_gesture(action);
  // Without a click or gesture, a script or redirect cannot launch the system browser.
  if (by_user && check_external_link(uri)) {
    (*static_cast<const ExternalOpener*>(data))(uri);
  } else {
    spdlog::debug("navigation of window main to {} dropped", uri);
  }
  return TRUE;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view, const ExternalOpener* open_external) {
  // Only the pointer is kept, so the opener must outlive this signal connection.
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide), const_cast<ExternalOpener*>(open_external));
}

}  // namespace lumra::shell
