#include "shell/web_window.h"

#include <spdlog/spdlog.h>

#include "shell/landing_page.h"
#include "shell/links.h"

namespace lumra::shell {
namespace {

// Replaces the shown document with the start page; the page text is an
// argument of a fixed script.
constexpr const char* kWriteStartPage = "document.open(); document.write(page); document.close();";

}  // namespace

WebWindow::WebWindow(std::function<void()> on_open, std::function<void()> on_closed)
    : on_open_(std::move(on_open)), on_closed_(std::move(on_closed)) {}

WebWindow::~WebWindow() { close(); }

void WebWindow::close() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_closed_) self->on_closed_();
}

Result<nlohmann::ordered_json> WebWindow::open(const std::string& url) {
  bool start_page = url == kStartPageAddress;
  if (window_) {
    gtk_window_present(window_);
    if (start_page) {
      GVariantDict args;
      g_variant_dict_init(&args, nullptr);
      g_variant_dict_insert_value(&args, "page", g_variant_new_string(landing_page_html().c_str()));
      webkit_web_view_call_async_javascript_function(view_, kWriteStartPage, -1, g_variant_dict_end(&args),
                                                     nullptr, nullptr, nullptr, nullptr, nullptr);
      return nullptr;
    }
    // Navigating the open window takes the same check as opening it, so a
    // javascript: or file: address never reaches it.
    auto address = check_web_address(url);
    if (!address) return fail(address.error());
    webkit_web_view_load_uri(view_, address->c_str());
    return nullptr;
  }

  std::string address;
  if (start_page) {
    auto folder = private_temp_folder();
    auto file = folder ? write_landing_file(*folder) : Result<std::filesystem::path>(fail(folder.error()));
    if (!file) {
      spdlog::warn("web window start page not written: {}", file.error());
      // The page can still be shown without its file.
      create("about:blank");
      webkit_web_view_load_html(view_, landing_page_html().c_str(), nullptr);
      return nullptr;
    }
    gchar* uri = g_filename_to_uri(file->c_str(), nullptr, nullptr);
    address = uri ? uri : "about:blank";
    g_free(uri);
  } else {
    auto checked = check_web_address(url);
    if (!checked) return fail(checked.error());
    address = *checked;
  }
  create(address);
  return nullptr;
}

void WebWindow::create(const std::string& address) {
  // Ephemeral: cookies, storage and cache live only as long as the window.
  // Made here, when a web window first opens, so its web process never
  // runs before then. Outside pages may use WebGL or video, so this view
  // keeps WebKit's default hardware acceleration.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  // A link that asks for a new window opens in this one: there is only
  // ever one web window, and only for web addresses.
  g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (uri && check_web_address(uri)) webkit_web_view_load_uri(view, uri);
                     return static_cast<GtkWidget*>(nullptr);
                   }),
                   nullptr);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, "LUMRA Web");
  gtk_window_set_default_size(window_, 1000, 700);
  GdkGeometry hints{};
  hints.min_width = 800;
  hints.min_height = 550;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  if (on_open_) on_open_();
  webkit_web_view_load_uri(view_, address.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

}  // namespace lumra::shell
