/*
 * Reads a permitted regular file, either into one result with a limit or piece by piece through a
 * callback. Both ways start with open_regular, which judges the path and finds the file, and then
 * get a readable descriptor from open_for_reading. read_file chooses among three routes: extracted
 * PDF text, the beginning of a file above the limit, or the whole file. Content outside the PDF
 * route must be valid UTF-8 there, while the callback gets raw bytes.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/text.h"
#include "files/file_ops.h"
#include "files/open_place.h"
#include "pdf/extract.h"

namespace lumra::files {
namespace {

// Reads up to `limit` bytes (fewer at the end of the file); the error is errno.
std::expected<std::string, int> read_up_to(int fd, uint64_t limit) {
  // One read may return less than asked, so the loop runs until the limit or the end of the file.
  // The last request is capped: a limit of 100000 asks for 65536 and then, after a full read,
  // 34464.
  std::string out;
  char buffer[1 << 16];
  while (out.size() < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, limit - out.size()));
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

struct OpenedFile {
  OpenedPlace place;
  std::string expanded;
};

// The "~/" expansion, the rule, and a regular file at the judged place.
Result<OpenedFile> open_regular(const Sandbox& sandbox, std::string_view path) {
  // A lone "~" is not expanded here; as it does not begin with "/", judged_path rejects it and
  // access is denied.
  std::string expanded = expand_home(sandbox, path, false);
  auto judged = judged_path(expanded);
  if (!judged || !allowed_judged(sandbox, *judged)) return fail("Access denied: " + expanded);
  auto place = open_place(*judged);
  // Every failure of open_place gets this message, including a lack of permission.
  if (!place) return fail("File does not exist: " + expanded);
  if (!S_ISREG(place->st.st_mode)) return fail("Not a file: " + expanded);
  return OpenedFile{std::move(*place), std::move(expanded)};
}

}  // namespace

Result<FileContent> read_file(const Sandbox& sandbox, std::string_view path, uint64_t max_bytes) {
  auto opened = open_regular(sandbox, path);
  if (!opened) return fail(opened.error());
  FileContent out;
  out.path = opened->expanded;
  out.size = static_cast<uint64_t>(opened->place.st.st_size);
  const std::string file_name = std::filesystem::path(opened->expanded).filename().string();
  out.extension = file_extension(file_name).value_or("");
  // A failed open is not reported yet, because each route below words the error differently.
  auto fd = open_for_reading(opened->place);

  if (is_pdf_extension(out.extension)) {
    if (!fd) return fail("Could not extract PDF text: " + std::string(std::strerror(fd.error())));
    auto text = pdf::extract_text(fd->get(), opened->expanded);
    if (!text) return fail("Could not extract PDF text: " + text.error());
    // For a PDF the limit is applied to characters of the extracted text, while out.size stays the
    // size of the PDF itself.
    const std::size_t cut = text::byte_offset_of_char(*text, max_bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(max_bytes));
    out.truncated = cut < text->size();
    text->resize(cut);
    out.content = std::move(*text);
    return out;
  }

  if (out.size > max_bytes) {
    if (!fd) return fail(std::strerror(fd.error()));
    auto bytes = read_up_to(fd->get(), max_bytes);
    if (!bytes) return fail(std::strerror(bytes.error()));
    // The limit can fall inside a character. "abcdé" has 6 bytes; a limit of 5 keeps only half of
    // "é", which is dropped to leave "abcd". Otherwise the check below would reject valid text.
    bytes->resize(bytes->size() - text::incomplete_utf8_tail(*bytes));
    if (!text::is_valid_utf8(*bytes)) return fail("File appears to be binary");
    out.content = std::move(*bytes);
    out.truncated = true;
    return out;
  }

  if (!fd) return fail("Cannot read file: " + std::string(std::strerror(fd.error())));
  // The limit also bounds a file that has grown since its size was taken.
  auto bytes = read_up_to(fd->get(), max_bytes);
  if (!bytes) return fail("Cannot read file: " + std::string(std::strerror(bytes.error())));
  if (!text::is_valid_utf8(*bytes)) return fail("Cannot read file: " + std::string(kNotUtf8));
  out.content = std::move(*bytes);
  return out;
}

// Each piece is a view into a buffer that the next read overwrites, so on_piece must copy what it
// keeps. A piece may end in the middle of a character. Returning false stops the reading and still
// counts as success; an empty file causes no call.
Status read_file_pieces(const Sandbox& sandbox, std::string_view path,
                        const std::function<bool(std::string_view)>& on_piece) {
  auto opened = open_regular(sandbox, path);
  if (!opened) return fail(opened.error());
  auto fd = open_for_reading(opened->place);
  if (!fd) return fail(std::strerror(fd.error()));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0 || !on_piece(std::string_view(buffer, static_cast<size_t>(n)))) break;
  }
  return {};
}

}  // namespace lumra::files
