/*
 * Advises the kernel on the aligned part of a buffer only.
 */
#include "platform/memory_hints.h"

#include <sys/mman.h>

#include <cstdint>

namespace lumra::platform {

void prefer_huge_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = 2u << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down: 4 MiB starting at 1 MiB gives 2 to 4 MiB.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (!data || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace lumra::platform
