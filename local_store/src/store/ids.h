#pragma once
// Record identifiers and the time text every record family writes.
#include <chrono>
#include <string>

namespace lumra::store {

// A random UUID version 4 as 36 lowercase characters (8-4-4-4-12).
std::string new_id();

// UTC time as RFC 3339 with "+00:00" and a fraction of 0, 3, 6 or 9 digits,
// the shortest that holds the time exactly.
std::string rfc3339(std::chrono::system_clock::time_point t);
std::string now_rfc3339();

}  // namespace lumra::store
