/*
 * Keeps the profile, the library list and inserted images as plain files, with no state held
 * between calls. Reading goes through one size-limited reader: the JSON files add a UTF-8 check
 * and a parse on top, while images first have their path resolved and matched against the images
 * folder. The JSON files are replaced whole on each save, whereas an image gets a fresh name and
 * is put in place once its bytes are written. Failures come back as result values with the text to
 * show.
 */
#include "commands/app_shell/app_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/app_shell/json_text.h"
#include "common/text.h"
#include "encoding/base64.h"
#include "platform/memory_hints.h"
#include "platform/write_file.h"
#include "store/ids.h"

namespace lumra::app_shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUserFile = "user.json";
constexpr const char* kLibraryFile = "library.json";
constexpr const char* kImagesFolder = "images";

using platform::os_error;

// Without the replace handler dump() throws on a string that is not valid UTF-8; with it the bad
// bytes become replacement characters and the save goes on.
std::string pretty(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The whole file, at most `limit` bytes; a folder or a read failure is the
// system's text.
Result<std::string> read_bounded(const fs::path& path, std::uint64_t limit, int open_flags = 0) {
  // open_flags lets a caller tighten the opening, as read_image does to refuse a link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | open_flags);
  if (fd < 0) return fail(os_error(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // errno is copied before close(), which may overwrite it.
    const int code = errno;
    ::close(fd);
    return fail(os_error(code));
  }
  std::string bytes;
  // Only a regular file's st_size tells how much there is to read. A folder gets past this point
  // too, as it can be opened for reading, and fails at read() below.
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
      ::close(fd);
      return fail("file too large: " + std::to_string(info.st_size) + " bytes (max " + std::to_string(limit) +
                  ")");
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(os_error(code));
    }
    if (n == 0) break;
    // Checked again while reading, because the file may have grown since fstat, and other kinds of
    // file had no check at all. Exactly `limit` bytes still pass.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return fail("file too large: more than " + std::to_string(limit) + " bytes");
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// A missing file is no error: nothing comes back.
Result<std::optional<std::string>> read_text_file(const fs::path& path) {
  std::error_code ec;
  // Only a definite "not found" counts as missing, a link to nowhere included. Other failures of
  // status() go on to read_bounded, which reports the system's error.
  if (fs::status(path, ec).type() == fs::file_type::not_found) return std::optional<std::string>();
  auto bytes = read_bounded(path, kMaxDataFileBytes);
  if (!bytes) return fail(bytes.error());
  if (!text::is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(*bytes));
}

// Compares whole components, so /d/images2/a is not inside /d/images although the text begins
// alike. The folder itself counts as inside. Both paths must be resolved beforehand, since ".." is
// not interpreted here.
bool lies_inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

Status save_user_data(const fs::path& data_dir, const nlohmann::json& data) {
  return platform::write_file_whole(data_dir / kUserFile, pretty(data));
}

Result<nlohmann::ordered_json> get_user_data(const fs::path& data_dir) {
  auto text = read_text_file(data_dir / kUserFile);
  if (!text) return fail(text.error());
  // Two layers: the Result says whether reading worked, the optional whether there was a file. An
  // empty file is not missing and goes on to the parser.
  if (!*text) {
    nlohmann::ordered_json profile;
    profile["avatar"] = nullptr;
    profile["email"] = "";
    profile["name"] = "";
    return profile;
  }
  auto value = parse_json_text(**text);
  if (!value) return fail(value.error());
  return nlohmann::ordered_json(*value);
}

Status save_library_items(const fs::path& data_dir, const std::vector<nlohmann::json>& items) {
  return platform::write_file_whole(data_dir / kLibraryFile, pretty(nlohmann::json(items)));
}

Result<nlohmann::ordered_json> get_library_items(const fs::path& data_dir) {
  auto text = read_text_file(data_dir / kLibraryFile);
  if (!text) return fail(text.error());
  if (*text) {
    // A damaged list reads as an empty library, which the next save replaces.
    auto value = parse_json_text(**text);
    if (value && value->is_array()) return nlohmann::ordered_json(*value);
  }
  return nlohmann::ordered_json::array();
}

std::optional<std::string_view> image_extension(std::string_view extension) {
  std::string lower(extension);
  // Lowers ASCII letters only, independent of the locale. The views returned below point at
  // literals, not at this local string, so they stay valid after the return.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "png") return "png";
  if (lower == "jpg" || lower == "jpeg") return "jpg";
  if (lower == "gif") return "gif";
  if (lower == "svg") return "svg";
  if (lower == "webp") return "webp";
  return std::nullopt;
}

Result<SavedImage> save_image(const fs::path& data_dir, std::string_view bytes_base64, std::string_view extension) {
  // The cheap check comes before decoding up to 25 MiB. The file name later takes this result and
  // not the caller's text, so "JPEG" is written as "jpg".
  auto written_extension = image_extension(extension);
  if (!written_extension) return fail("unsupported extension: " + std::string(extension));
  auto bytes = encoding::base64_decode(bytes_base64);
  if (!bytes) return fail("base64 decode failed: " + bytes.error());
  // The limit applies to the decoded bytes; the Base64 text is about a third longer.
  if (bytes->size() > kMaxImageBytes)
    return fail("image too large: " + std::to_string(bytes->size()) + " bytes (max 25MB)");

  const fs::path folder = data_dir / kImagesFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("mkdir images: " + ec.message());

  SavedImage saved;
  saved.id = "img_" + store::new_id();
  const fs::path file = folder / (saved.id + "." + std::string(*written_extension));
  // The bytes go to a side file first and get their final name in commit_new, so an append that
  // fails does not leave a partial image under that name.
  auto side = platform::SideFile::create(file);
  if (!side) return fail("write image: " + side.error());
  auto appended = side->append(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!appended) return fail("write image: " + appended.error());
  if (auto placed = side->commit_new(); !placed) return fail("write image: " + placed.error());
  // The path is returned as text for JSON, which has to be valid UTF-8, while a file name on disk
  // may hold other bytes.
  saved.path = text::utf8_lossy(file.string());
  return saved;
}

Result<std::string> read_image(const fs::path& data_dir, std::string_view path) {
  std::error_code ec;
  // canonical() needs the path to exist, so a missing image is already reported here, as a
  // "canonicalize" error.
  const fs::path resolved = fs::canonical(fs::path(path), ec);
  if (ec) return fail("canonicalize: " + ec.message());
  fs::path folder = data_dir / kImagesFolder;
  // The folder is resolved as well: if the data directory is reached through a link, the resolved
  // image path would otherwise not match it. If resolving fails, the folder is compared as given.
  if (fs::path canonical_folder = fs::canonical(folder, ec); !ec) folder = canonical_folder;
  if (!lies_inside(resolved, folder)) return fail("path escapes images dir");

  // The resolved path is the one opened, and not through a link put there
  // since it was resolved.
  auto bytes = read_bounded(resolved, kMaxImageBytes, O_NOFOLLOW);
  if (!bytes) return fail("read image: " + bytes.error());
  return std::move(*bytes);
}

nlohmann::ordered_json byte_array_json(std::string_view bytes) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  auto& array = out.get_ref<nlohmann::ordered_json::array_t&>();
  array.reserve(bytes.size());
  // 16 bytes per element: 25 MiB of image become 400 MiB of answer.
  platform::prefer_huge_pages(array.data(), array.capacity() * sizeof(nlohmann::ordered_json));
  // Read as unsigned char so that byte 0xFF becomes 255; a signed char would give -1 and a huge
  // number after the cast.
  for (unsigned char b : bytes) array.emplace_back(static_cast<std::uint64_t>(b));
  return out;
}

}  // namespace lumra::app_shell
