#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), strict on input: the one
// codec for images, audio clips and any other bytes the interface sends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace lumra::encoding {

std::string base64_encode(const std::vector<std::uint8_t>& bytes);

// Refuses anything but canonical padded Base64 (no white space, no other
// alphabet); the error names the offending byte and its offset.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace lumra::encoding
