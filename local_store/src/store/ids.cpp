/*
 * Produces the id and time text for records: ids from the kernel's random bytes, times from the
 * system clock formatted in UTC. No state is kept between calls.
 */
#include "store/ids.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

namespace lumra::store {

std::string new_id() {
  std::array<std::uint8_t, 16> b{};
  size_t got = 0;
  while (got < b.size()) {
    // getrandom may return fewer bytes than asked, so each turn requests only the rest.
    ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The kernel's random source never fails once booted; without it
      // no safe id can be made.
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<size_t>(n);
  }
  // The high half of byte 6 becomes the version, 4: 0xab turns into 0x4b.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  // The top two bits of byte 8 become 10, the UUID variant: 0xff turns into 0xbf.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0f]);
  }
  return out;
}

std::string rfc3339(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto since = t.time_since_epoch();
  // floor keeps the fraction non-negative before 1970: -0.25 s becomes second -1 plus 750000000
  // ns.
  auto secs = floor<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  gmtime_r(&tt, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (nanos != 0) {
    // Digits come in groups of three: 500000000 ns gives .500, 250000 ns gives .000250 and 1500 ns
    // gives .000001500.
    if (nanos % 1000000 == 0) {
      out += fmt::format(".{:03}", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      out += fmt::format(".{:06}", nanos / 1000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  out += "+00:00";
  return out;
}

std::string now_rfc3339() { return rfc3339(std::chrono::system_clock::now()); }

}  // namespace lumra::store
