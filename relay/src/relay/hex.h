#pragma once
// Lower-case hexadecimal text of raw bytes, two digits a byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumra::relay {

inline std::string lower_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

inline std::string lower_hex(std::string_view bytes) {
  return lower_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace lumra::relay
