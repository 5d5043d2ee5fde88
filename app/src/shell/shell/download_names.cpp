/*
 * Turns a suggested name into one that can be used in a folder, and finds that folder.
 * safe_file_name cleans and shortens the name as whole characters, not bytes, so a cut never
 * splits a UTF-8 sequence; unique_file_name then tries numbered variants against the caller's
 * test. download_folder reads the user's settings file and leaves its parsing to
 * user_dirs_download, which touches no file itself.
 */
#include "shell/download_names.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace lumra::shell {
namespace {

constexpr size_t kMaxNameChars = 120;
// The longest number suffix, " (999)", adds 6 bytes: 240 + 6 = 246, below the usual limit of 255
// bytes for a file name.
constexpr size_t kMaxNameBytes = 240;
// An extension longer than this is taken as part of the name when cutting.
constexpr size_t kMaxKeptExtension = 10;
constexpr int kMaxNumber = 999;
// user-dirs.dirs is a few lines; a larger file is not one.
constexpr std::streamsize kMaxUserDirsBytes = 64 * 1024;

bool is_control(gunichar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
bool is_blank(gunichar c) { return g_unichar_isspace(c); }

// The characters of `name` after the separator and control rules.
std::vector<gunichar> cleaned_chars(std::string_view name) {
  gchar* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
  std::vector<gunichar> chars;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == '/' || c == '\\') chars.push_back('_');
    else if (!is_control(c)) chars.push_back(c);
  }
  g_free(valid);
  // Trimming comes after the separators were replaced, so "../../x" is ".._.._x" by now and ends
  // as "_.._x". A name of only dots and blanks ends up empty, which safe_file_name answers with
  // the fallback.
  size_t start = 0;
  while (start < chars.size() && (chars[start] == '.' || is_blank(chars[start]))) ++start;
  size_t end = chars.size();
  while (end > start && is_blank(chars[end - 1])) --end;
  return {chars.begin() + static_cast<std::ptrdiff_t>(start), chars.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::string utf8(const std::vector<gunichar>& chars, size_t from, size_t to) {
  std::string out;
  char buffer[6];
  for (size_t i = from; i < to; ++i) out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(chars[i], buffer)));
  return out;
}

// Where the extension starts ("." included), or the size when there is none.
size_t extension_start(const std::vector<gunichar>& chars) {
  for (size_t i = chars.size(); i > 1; --i)
    if (chars[i - 1] == '.') return i - 1;
  return chars.size();
}

}  // namespace

std::string safe_file_name(std::string_view name, std::string_view fallback) {
  std::vector<gunichar> chars = cleaned_chars(name);
  if (chars.empty()) return std::string(fallback);
  std::string whole = utf8(chars, 0, chars.size());
  if (chars.size() <= kMaxNameChars && whole.size() <= kMaxNameBytes) return whole;

  size_t ext = extension_start(chars);
  // The length counts the dot, so ".csv" is 4. The limit also keeps the subtraction below from
  // wrapping. A name of 200 characters ending in ".csv" has ext at 196 and keeps min(196, 120 - 4)
  // = 116 characters of stem.
  if (chars.size() - ext > kMaxKeptExtension) ext = chars.size();
  const std::string extension = utf8(chars, ext, chars.size());
  const size_t ext_chars = chars.size() - ext;
  size_t stem_end = std::min(ext, kMaxNameChars - ext_chars);
  // The byte limit can cut further, one character at a time: 116 characters of 3 bytes with ".csv"
  // shrink to 78, as 78 * 3 + 4 = 238 fits and 79 * 3 + 4 = 241 does not. Blanks left at the cut
  // go last.
  std::string stem = utf8(chars, 0, stem_end);
  while (stem_end > 0 && stem.size() + extension.size() > kMaxNameBytes) stem = utf8(chars, 0, --stem_end);
  while (stem_end > 0 && is_blank(chars[stem_end - 1])) stem = utf8(chars, 0, --stem_end);
  if (stem.empty()) return std::string(fallback);
  return stem + extension;
}

std::string numbered_file_name(std::string_view name, int number) {
  const size_t dot = name.rfind('.');
  const std::string suffix = " (" + std::to_string(number) + ")";
  // A leading dot does not start an extension: ".env" becomes ".env (1)", while "a.tar.gz" becomes
  // "a.tar (1).gz".
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
  return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

std::optional<std::string> unique_file_name(std::string_view name,
                                            const std::function<bool(const std::string&)>& taken) {
  if (!taken(std::string(name))) return std::string(name);
  for (int n = 1; n <= kMaxNumber; ++n) {
    std::string numbered = numbered_file_name(name, n);
    if (!taken(numbered)) return numbered;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> user_dirs_download(std::string_view text, const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // Moves on before the line is judged, so that each continue below still makes progress.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    // Two characters at least, or a single quote mark would count as both the opening and the
    // closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // The file's own escapes: a backslash takes the next character as it is.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    std::string_view v = unescaped;
    std::filesystem::path dir;
    if (v == "$HOME" || v.starts_with("$HOME/")) {
      // Skips the 5 characters of "$HOME". Further slashes must go too, because joining a path
      // that starts with "/" would replace home: "$HOME//Files" gives home / "Files".
      std::string_view rest = v.substr(5);
      while (rest.starts_with("/")) rest.remove_prefix(1);
      dir = rest.empty() ? home : home / rest;
    } else if (v.starts_with("/")) {
      dir = std::filesystem::path(v);
    } else {
      continue;  // relative paths are not valid in this file
    }
    found = dir.lexically_normal();  // the last valid line wins, as xdg-user-dirs reads it
  }
  // Normalising keeps a final slash, which shows as an empty file name: "/data/dl/" becomes
  // "/data/dl", while the root stays "/".
  if (found && found->has_filename() == false && found->has_parent_path() && *found != found->root_path())
    found = found->parent_path();  // no trailing separator
  return found;
}

std::filesystem::path download_folder() {
  const char* home_env = std::getenv("HOME");
  const std::filesystem::path home = home_env && *home_env ? home_env : g_get_home_dir();
  const char* config_env = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path config = config_env && *config_env && config_env[0] == '/' ? config_env : home / ".config";
  std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
  if (in) {
    std::string text(static_cast<size_t>(kMaxUserDirsBytes), '\0');
    in.read(text.data(), kMaxUserDirsBytes);
    // A file shorter than the buffer ends the read early, so gcount gives the real length; the
    // zero bytes behind it are cut off. Of a longer file only the first 65536 bytes are parsed.
    text.resize(static_cast<size_t>(in.gcount()));
    if (auto dir = user_dirs_download(text, home)) return *dir;
  }
  return home / "Downloads";
}

}  // namespace lumra::shell
