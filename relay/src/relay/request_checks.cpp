/*
 * Decides from a request's head alone whether it may go on. The checks run in a fixed order and
 * the first that fails gives the answer. Host and Origin are both trimmed, lower-cased and split
 * into name and port before the name is compared.
 */
#include "relay/request_checks.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace lumra::relay {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const char* space = " \t";
  auto begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// Empty text fails, so "localhost:" is refused. The unsigned parameter keeps isdigit defined for
// bytes above 127.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool loopback_name(std::string_view name) { return name == "127.0.0.1" || name == "localhost" || name == "[::1]"; }

// "name" and "port" of "name:port", the name of an IPv6 literal in brackets.
bool split_host_port(std::string_view text, std::string_view& name, std::string_view& port) {
  // The last colon, as IPv6 has its own: in "[::1]" it is at 2, before the "]" at 4, so there is
  // no port; in "[::1]:8080" it is at 5 and splits.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || (text.starts_with('[') && text.find(']') > colon)) {
    name = text;
    port = {};
    return true;
  }
  name = text.substr(0, colon);
  port = text.substr(colon + 1);
  return all_digits(port);
}

}  // namespace

bool host_allowed(std::string_view host, const RelaySettings& settings) {
  // Owns the characters `name` and `port` point into, so it must outlive them.
  const std::string text = text::ascii_lower(trim_blanks(host));
  std::string_view name, port;
  if (!split_host_port(text, name, port)) return false;
  // A client leaves out only the default port.
  if (port.empty() ? settings.port != 80 : port != std::to_string(settings.port)) return false;
  if (loopback_name(name)) return true;
  std::string listening = text::ascii_lower(settings.host);
  // Host carries IPv6 in brackets, so a configured "::1" is compared as "[::1]".
  if (listening.find(':') != std::string::npos && !listening.starts_with('[')) listening = "[" + listening + "]";
  return name == listening;
}

bool loopback_origin(std::string_view origin) {
  const std::string text = text::ascii_lower(trim_blanks(origin));
  std::string_view rest = text;
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  else if (rest.starts_with("https://")) rest.remove_prefix(8);
  else return false;
  std::string_view name, port;
  return split_host_port(rest, name, port) && loopback_name(name);
}

bool json_content_type(std::string_view content_type) {
  // Without a ";" find gives npos and substr keeps the whole value.
  return text::ascii_lower(trim_blanks(content_type.substr(0, content_type.find(';')))) == "application/json";
}

std::optional<Refusal> refuse_request(const RequestHead& head, const RelaySettings& settings) {
  if (!host_allowed(head.host, settings)) return Refusal{403, "forbidden host"};
  // An absent Origin passes; one that is present but empty is refused.
  if (head.origin && !loopback_origin(*head.origin)) return Refusal{403, "forbidden origin"};
  if (head.method != "GET" && head.method != "HEAD" && head.method != "POST")
    return Refusal{405, "method not allowed"};
  if (head.method == "POST" && head.path != "/v1/chat/completions") return Refusal{404, "not found"};
  if (head.method == "POST" && !json_content_type(head.content_type))
    return Refusal{415, "request body must be application/json"};
  return std::nullopt;
}

}  // namespace lumra::relay
