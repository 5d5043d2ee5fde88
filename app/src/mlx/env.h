#pragma once
// Environment rules of the runtime: whole-value number parsing, the two
// local server addresses and the development base directory. Every call
// reads the environment afresh, so a changed variable counts at once.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::mlx {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

// Whole-value numbers: an optional single sign ("+"; "-" only for the
// signed forms), one or more decimal digits, nothing else, within range.
std::optional<uint16_t> parse_u16(std::string_view text);
std::optional<uint32_t> parse_u32(std::string_view text);
std::optional<int32_t> parse_i32(std::string_view text);
std::optional<uint64_t> parse_u64(std::string_view text);

// The numeric value of a variable, or `fallback` when it is unset, not
// UTF-8 or does not read as a number of that width.
uint16_t env_u16(const char* name, uint16_t fallback);
uint32_t env_u32(const char* name, uint32_t fallback);
std::optional<int32_t> env_i32(const char* name);

inline constexpr uint16_t kDefaultRelayPort = 8765;
inline constexpr uint16_t kDefaultLlamaPort = 8090;

// "http://127.0.0.1:{port}", no trailing slash.
std::string local_base_url(uint16_t port);

// The relay's base URL (LUMRA_PORT, default 8765).
std::string server_url();
// The model server's base URL (LUMRA_LLAMA_PORT, default 8090).
std::string llama_server_url();
uint16_t llama_port();

// LUMRA_APP_DIR when set (even empty), else the parent of the application's
// source folder recorded at build time, else ".".
std::filesystem::path dev_base_dir();

}  // namespace lumra::mlx
