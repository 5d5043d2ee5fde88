#pragma once
// Where a download of window `main` is saved and under which name: plain
// rules, kept apart from WebKit so they can be checked as tables.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::shell {

// A name for a file in the download folder, made from a name the page
// chose: path separators become "_", control characters go, leading dots
// and white space go (no hidden files, no "..") and so does trailing white
// space, invalid UTF-8 becomes U+FFFD; at most 120 characters (and 240
// bytes, so a numbered copy still fits a file name), cut before a short
// extension so the extension stays. Nothing left: `fallback`.
std::string safe_file_name(std::string_view name, std::string_view fallback);

// "report.csv", 2 -> "report (2).csv"; "notes", 1 -> "notes (1)".
std::string numbered_file_name(std::string_view name, int number);

// `name` when `taken` says it is free, else the first free numbered name
// (" (1)" up to " (999)"); nothing when all are taken.
std::optional<std::string> unique_file_name(std::string_view name,
                                            const std::function<bool(const std::string&)>& taken);

// The download folder named by XDG_DOWNLOAD_DIR in the text of a
// user-dirs.dirs file ("$HOME/…" or an absolute path); nothing when the
// text names none.
std::optional<std::filesystem::path> user_dirs_download(std::string_view text, const std::filesystem::path& home);

// The user's download folder: XDG_DOWNLOAD_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), else ~/Downloads.
std::filesystem::path download_folder();

}  // namespace lumra::shell
