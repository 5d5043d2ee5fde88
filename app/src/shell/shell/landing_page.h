#pragma once
// The web window's start page, shown for the reserved address "lumra://web".
#include <filesystem>
#include <string>

#include "common/result.h"

namespace lumra::shell {

inline constexpr std::string_view kStartPageAddress = "lumra://web";

// The start page as one HTML document.
const std::string& landing_page_html();

// Writes the start page as "lumra-landing-{pid}.html" into `folder` (a
// private folder of this process), replacing an older file without
// following a symlink planted in its place. Answers the file's path.
Result<std::filesystem::path> write_landing_file(const std::filesystem::path& folder);

// A folder only this user can enter, made once per process under the
// system's temporary folder.
Result<std::filesystem::path> private_temp_folder();

}  // namespace lumra::shell
