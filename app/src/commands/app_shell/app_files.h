#pragma once
// The interface's small files in the application data directory, outside
// the library database: the profile in "user.json", the library list in
// "library.json" and the images the editor inserts, in "images". Each
// function takes the data directory; errors are the commands' answers.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace lumra::app_shell {

// Largest decoded image save_image accepts, and read_image reads.
inline constexpr std::uint64_t kMaxImageBytes = 26'214'400;
// Largest user.json or library.json that is read back.
inline constexpr std::uint64_t kMaxDataFileBytes = 256ull << 20;

// Pretty-printed (two spaces), replacing the whole file at once: a failed
// write leaves the old file as it was.
Status save_user_data(const std::filesystem::path& data_dir, const nlohmann::json& data);
// The stored value, or {"avatar":null,"email":"","name":""} when there is
// no file; unreadable text or JSON is an error.
Result<nlohmann::ordered_json> get_user_data(const std::filesystem::path& data_dir);

Status save_library_items(const std::filesystem::path& data_dir, const std::vector<nlohmann::json>& items);
// The stored array; [] when there is no file or it holds no JSON array.
// Text that cannot be read (invalid UTF-8 included) is an error.
Result<nlohmann::ordered_json> get_library_items(const std::filesystem::path& data_dir);

struct SavedImage {
  std::string id;    // "img_" and a random UUID
  std::string path;  // the written file, invalid UTF-8 replaced
};

// The extension written for an accepted one ("JPEG" -> "jpg"), or nothing.
std::optional<std::string_view> image_extension(std::string_view extension);

// Checks the extension, decodes strict Base64, checks the size and writes
// images/img_<uuid>.<ext> as a new file that never replaces another and is
// never seen half-written.
Result<SavedImage> save_image(const std::filesystem::path& data_dir, std::string_view bytes_base64,
                              std::string_view extension);

// The bytes of a file inside the images folder (after resolving links and
// "..", compared component by component).
Result<std::string> read_image(const std::filesystem::path& data_dir, std::string_view path);

// read_image's answer: the bytes as a JSON array of numbers.
nlohmann::ordered_json byte_array_json(std::string_view bytes);

}  // namespace lumra::app_shell
