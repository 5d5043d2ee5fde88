#pragma once
// Hints to the kernel about large buffers the application fills at once.
#include <cstddef>

namespace lumra::platform {

// Asks for transparent huge pages for the whole 2 MiB pages inside
// [data, data + bytes), so filling a buffer of hundreds of megabytes takes
// hundreds of page faults instead of a hundred thousand. Only a hint: where
// the system does not allow it nothing changes.
void prefer_huge_pages(void* data, std::size_t bytes);

}  // namespace lumra::platform
