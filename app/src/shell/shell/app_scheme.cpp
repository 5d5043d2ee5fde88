/*
 * Answers requests for the app's own scheme with content from a lookup function.
 * register_app_scheme gives the scheme its rights and hands WebKit the lookup's address, which
 * comes back to serve as its data argument on each request. serve then checks the address with
 * is_app_uri, asks the lookup for the path and finishes the request with either a response or a
 * not-found error.
 */
#include "shell/app_scheme.h"

#include <spdlog/spdlog.h>

namespace lumra::shell {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* lookup = static_cast<const AssetLookup*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Asset> asset;
  // Only our own host is served; the lookup resolves routes and fallbacks.
  if (is_app_uri(uri ? uri : "") && *lookup) asset = (*lookup)(path && *path ? path : "/");
  if (!asset) {
    spdlog::error("no embedded file for {}", uri ? uri : "");
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The content moves to a heap string that the GBytes deletes with its last reference, so WebKit
  // can go on reading after serve has returned, without a second copy.
  auto* held = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  if (!asset->headers.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers given here replace the response's own, the type included:
    // without it a stylesheet under "nosniff" is refused.
    soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
    for (const auto& [name, value] : asset->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers over
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it needs by now; these calls drop only the references made here.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

void register_app_scheme(WebKitWebContext* context, const AssetLookup* lookup) {
  std::string scheme(kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the page needs a secure context (crypto.randomUUID, media).
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // No destroy callback is passed, so the context never frees the lookup. The cast only fits the
  // untyped parameter; serve reads it as const again.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetLookup*>(lookup), nullptr);
}

}  // namespace lumra::shell
