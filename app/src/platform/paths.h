#pragma once
// Where the application keeps its files on Linux. The macOS layout puts
// them under "Library/Application Support"; here the XDG data home holds
// them instead.
#include <filesystem>
#include <optional>

namespace lumra::platform {

// The user's home folder: $HOME when set and non-empty, else the password
// database's entry for the current user, else nothing.
std::optional<std::filesystem::path> home_dir();

// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share,
// else "." when no home is known.
std::filesystem::path data_home();

// The application data directory: <data home>/lumra-ai.
std::filesystem::path app_data_dir();

}  // namespace lumra::platform
