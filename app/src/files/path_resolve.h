#pragma once
// The path a file operation is judged by and then opened at.
#include <string>
#include <string_view>

namespace lumra::files {

// An absolute path with every symbolic link of its existing part followed
// and "." and ".." resolved, as the system's real-path call gives it. Where
// a component does not exist (or a link loops, or cannot be read), the
// rest is normalised as text: "/h/Documents/x/../../.ssh/k" with no "x"
// gives "/h/.ssh/k". `absolute` must begin with "/".
std::string resolve_for_judging(std::string_view absolute);

// True when `path` is `root` or lies below it, compared by whole
// components: "/h/Documents2" is not below "/h/Documents". Both are
// normalised absolute paths without a trailing "/".
bool lies_within(std::string_view path, std::string_view root);

}  // namespace lumra::files
