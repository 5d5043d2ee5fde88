/*
 * Checks addresses before they go to the system browser or the web window. Both checks run in the
 * same order: scheme, then control characters and spaces, then GLib's parser. The external check
 * gives one fixed refusal for every failure, while the web check tells the reasons apart and
 * returns the address as GLib writes it back.
 */
#include "shell/links.h"

#include <glib.h>

#include <cctype>

namespace lumra::shell {
namespace {

// The bytes are read as unsigned; as signed chars, UTF-8 bytes from 0x80 up would be negative and
// count as control characters.
bool has_control_or_space(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

// Parses with GLib's strict RFC 3986 parser; the host of http(s) must be set.
Result<std::string> parse(std::string_view uri, const std::string& scheme) {
  // A string_view need not end in a null byte, which g_uri_parse relies on.
  std::string text(uri);
  GError* error = nullptr;
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!parsed) {
    std::string message = error ? error->message : "invalid URL";
    g_clear_error(&error);
    return fail(message);
  }
  const char* host = g_uri_get_host(parsed);
  bool needs_host = scheme == "http" || scheme == "https";
  // `host` points into `parsed`, so it has to be examined before the unref below.
  bool empty_host = !host || !*host;
  gchar* normal = g_uri_to_string(parsed);
  std::string out = normal;
  g_free(normal);
  g_uri_unref(parsed);
  if (needs_host && empty_host) return fail("empty host");
  return out;
}

}  // namespace

std::string uri_scheme(std::string_view uri) {
  if (uri.empty() || !std::isalpha(static_cast<unsigned char>(uri[0]))) return "";
  for (size_t i = 1; i < uri.size(); ++i) {
    unsigned char c = uri[i];
    if (c == ':') {
      std::string s(uri.substr(0, i));
      for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    }
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return "";
}

Status check_external_link(std::string_view uri) {
  const std::string refused = "Only http, https and mailto links can be opened";
  std::string scheme = uri_scheme(uri);
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return fail(refused);
  if (has_control_or_space(uri)) return fail(refused);
  auto parsed = parse(uri, scheme);
  if (!parsed) return fail(refused);
  return {};
}

Result<std::string> check_web_address(std::string_view url) {
  std::string scheme = uri_scheme(url);
  if (scheme.empty()) return fail("relative URL without a base");
  if (scheme != "http" && scheme != "https")
    return fail("Only http and https addresses can be shown in the web window");
  if (has_control_or_space(url)) return fail("invalid URL character");
  return parse(url, scheme);
}

}  // namespace lumra::shell
