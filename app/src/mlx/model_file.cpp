/*
 * Reports on the model file at its fixed path and removes it on request. Each command builds the
 * path and asks the file system afresh, so a finished download or a deletion shows at the next
 * call. Sizes are turned into text with whole-number arithmetic, which keeps exact halves exact.
 */
#include "mlx/model_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/text.h"
#include "mlx/build_settings.h"
#include "mlx/model_path.h"
#include "platform/write_file.h"

namespace lumra::mlx {
namespace {

constexpr const char* kNone = "\u2014";

std::optional<uint64_t> file_length(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

// `value / 2^shift` rounded to a whole number, a half to the even one.
uint64_t divide_half_even(unsigned __int128 value, unsigned shift) {
  // With a shift of 1, 5 gives whole 2 and rest 1, exactly half, and stays at the even 2, while 7
  // gives 3 and goes up to 4. The shift must be at least 1: at 0 the half would be 0 and odd
  // values would be rounded up.
  const unsigned __int128 unit = static_cast<unsigned __int128>(1) << shift;
  const auto whole = static_cast<uint64_t>(value >> shift);
  const unsigned __int128 rest = value & (unit - 1);
  const unsigned __int128 half = unit >> 1;
  if (rest > half || (rest == half && (whole & 1) != 0)) return whole + 1;
  return whole;
}

}  // namespace

std::filesystem::path model_file_path(const std::filesystem::path& data_dir) {
  return models_dir(data_dir) / kModelFileName;
}

std::string model_size_text(uint64_t bytes) {
  constexpr uint64_t kGiB = 1ull << 30;
  if (bytes == 0) return kNone;
  if (bytes > kGiB) {
    // Counted in tenths, so 1.5 GiB gives 15 and "1.5 GB". The product is 128 bits wide because
    // ten times a large 64-bit length could overflow.
    const uint64_t tenths = divide_half_even(static_cast<unsigned __int128>(bytes) * 10, 30);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
  }
  // Exactly 1 GiB still lands here and reads "1024 MB".
  return std::to_string(divide_half_even(bytes, 20)) + " MB";
}

nlohmann::ordered_json check_model_exists(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = model_file_path(data_dir);
  nlohmann::ordered_json out;
  auto length = file_length(path);
  // The reported length comes from this second look, and both must reach the limit, so a file that
  // vanishes in between counts as absent.
  if (length && *length >= kUsableModelBytes) length = file_length(path);
  if (length && *length >= kUsableModelBytes) {
    out["exists"] = true;
    out["path"] = text::utf8_lossy(path.string());
    out["size_bytes"] = *length;
  } else {
    out["exists"] = false;
    out["path"] = "";
    out["size_bytes"] = nullptr;
  }
  return out;
}

Status delete_model_file(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = model_file_path(data_dir);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (::unlink(path.c_str()) != 0) return fail(platform::os_error_text(errno));
  return {};
}

nlohmann::ordered_json get_model_info(const std::filesystem::path& data_dir, bool server_ready) {
  const uint64_t length = file_length(model_file_path(data_dir)).value_or(0);
  nlohmann::ordered_json out;
  out["backend"] = build::kEngineLabel;
  out["memory"] = model_size_text(length);
  out["name"] = "LUMRA VX";
  out["parameters"] = "Vorn 4B (Qwen3.5)";
  out["quantization"] = "Q4_K_M";
  out["speed"] = server_ready ? "~16 tok/s" : kNone;
  // A missing or empty file wins over a ready server. The 1 MiB limit of check_model_exists does
  // not apply here, so a shorter file still reads "loading" or "loaded".
  out["status"] = length == 0 ? "missing" : server_ready ? "loaded" : "loading";
  return out;
}

}  // namespace lumra::mlx
