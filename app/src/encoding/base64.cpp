/*
 * Converts bytes to Base64 and back by regrouping bits: three bytes of 8 bits are four symbols of
 * 6. Both directions share one alphabet, and the decoder's reverse table is built from it at
 * compile time, so the two can't disagree.
 */
#include "encoding/base64.h"

#include <array>

namespace lumra::encoding {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> make_reverse() {
  std::array<int, 256> table{};
  // 0 is the value of "A", so bytes outside the alphabet need -1 to be told apart.
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<int, 256> kReverse = make_reverse();

}  // namespace

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // For "foo" v is 0x666F6F, which splits into 25, 38, 61 and 47, the symbols "Zm9v".
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail("Invalid input length.");
  std::size_t padding = 0;
  // At most two "=" are taken off the end. Any other stays in the data and fails the table lookup,
  // so "Z===" is refused at offset 1.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_len = text.size() - padding;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_len; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int v = kReverse[byte];
    if (v < 0) return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(i) + ".");
    // Old bits run off the top of acc harmlessly, as at most the lowest 12 are still in use.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits must be zero in canonical Base64.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    // "Zg==" leaves four bits of 1632, all zero, and gives "f"; "Zh==" leaves those of 1633, whose
    // last bit is set, and is refused here.
    return fail("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[data_len - 1])) +
                ", offset " + std::to_string(data_len - 1) + ".");
  }
  return out;
}

}  // namespace lumra::encoding
