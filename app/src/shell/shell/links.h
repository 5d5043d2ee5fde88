#pragma once
// Which addresses may leave the app: the system browser gets http, https
// and mailto only (a file: or javascript: address, or a local program, must
// never be handed to the desktop's opener), and the web window shows only
// http and https pages.
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::shell {

// The scheme of an absolute address in lower case ("https"), or "" when
// the text does not begin with one.
std::string uri_scheme(std::string_view uri);

// Accepts http, https and mailto addresses that parse as URIs.
Status check_external_link(std::string_view uri);

// The address to load in the web window: an absolute http or https URL.
// Fails with "relative URL without a base" for text without a scheme.
Result<std::string> check_web_address(std::string_view url);

}  // namespace lumra::shell
