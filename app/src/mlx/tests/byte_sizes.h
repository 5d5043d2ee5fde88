#pragma once
// Byte sizes the model tests write and read.
#include <cstdint>

namespace lumra::mlx {

inline constexpr uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

}  // namespace lumra::mlx
