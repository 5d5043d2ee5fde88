#pragma once
// What the web tools read out of a fetched page: whether it is an anti-bot
// wall, its title and its visible text. Plain scans over the HTML, linear
// in its length whatever it holds.
#include <string>
#include <string_view>

namespace lumra::web {

// "captcha", "antibot" or "just a moment" in any case, or "security" (as
// written) on a page shorter than 2000 bytes.
bool is_captcha(std::string_view page);

// The text between the first "<title...>" and the next "</title", trimmed;
// empty when any of them is missing.
std::string html_title(std::string_view html);

// Tags, closed script and style blocks removed (leaving nothing behind),
// seven common references replaced, white-space runs made one space.
std::string strip_html(std::string_view html);

}  // namespace lumra::web
