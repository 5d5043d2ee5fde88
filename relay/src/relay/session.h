#pragma once
// Per-process values of the relay: the session seed and id, the shared
// random generator and the two scratch arrays of the paced reveal. All
// requests share one `RelaySession`; its members lock for each short use, so
// no lock is ever held across a pause.
#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace lumra::relay {

using SessionSeed = std::array<unsigned char, 32>;

// SHAKE-256 (output length 32) over 32 secure random bytes, the current
// Unix time as a native-order double and the process id as 4 bytes
// big-endian.
SessionSeed derive_session_seed();

// SHAKE-256 with a 32-byte output; exposed for its known-answer test.
SessionSeed shake256_32(const std::string& data);

// First 16 lower-case hexadecimal digits of SHA-256(seed).
std::string session_id_of(const SessionSeed& seed);

// The generator all requests share, seeded from the first 8 seed bytes read
// big-endian.
class SessionRng {
 public:
  explicit SessionRng(std::uint64_t seed);
  double uniform();                                // in [0, 1)
  double normal(double mean, double deviation);    // any deviation, even <= 0
  void shuffle(std::vector<int>& positions);

 private:
  double standard_normal_locked();
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

// Half-precision scratch arrays written during each denoising step. The
// values written never reach an answer.
class ScratchArrays {
 public:
  static constexpr std::size_t kComputeRows = 8, kComputeColumns = 151936;
  static constexpr std::size_t kKvSize = 2 * 28 * 8 * 8 * 128;

  ScratchArrays();
  // Draws 8 standard normal values from a source of its own (not the session
  // generator), writes them into column 0 of the compute array and into
  // kv[0][0][r][0][0], and answers them as stored (rounded to half precision).
  std::array<double, 8> write_step_noise();
  std::size_t bytes() const;

 private:
  std::mutex mutex_;
  std::mt19937_64 noise_;
  std::vector<_Float16> compute_;
  std::vector<_Float16> kv_;
};

struct RelaySession {
  SessionSeed seed;
  std::string id;
  SessionRng rng;
  ScratchArrays scratch;

  explicit RelaySession(const SessionSeed& session_seed);
};

}  // namespace lumra::relay
