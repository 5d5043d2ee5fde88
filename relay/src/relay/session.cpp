/*
 * Makes the values that belong to one run of the relay. A 32-byte seed is hashed from random
 * bytes, the clock and the process id, and from that seed come both the session id and the
 * starting state of the shared generator, so one seed fixes both. The scratch arrays draw from a
 * separately seeded generator and leave the shared sequence untouched. Drawing and writing happen
 * under the owning object's mutex, and a failed random source or digest ends in an exception.
 */
#include "relay/session.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "relay/hex.h"

namespace lumra::relay {
namespace {

std::uint64_t first_eight_big_endian(const SessionSeed& seed) {
  std::uint64_t value = 0;
  // Shifts earlier bytes up, so seed[0] ends as the highest byte: 01 02 03 04 05 06 07 08 gives
  // 0x0102030405060708 on any machine.
  for (int i = 0; i < 8; ++i) value = (value << 8) | seed[i];
  return value;
}

std::uint64_t secure_u64() {
  std::uint64_t value = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
    throw std::runtime_error("no secure random bytes available");
  return value;
}

}  // namespace

SessionSeed shake256_32(const std::string& data) {
  SessionSeed out{};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The chain stops at the first failing step, so a null context is never used. The single exit
  // below frees the context before throwing, and freeing null does nothing.
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx, data.data(), data.size()) == 1 &&
            EVP_DigestFinalXOF(ctx, out.data(), out.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("SHAKE-256 is not available");
  return out;
}

SessionSeed derive_session_seed() {
  unsigned char random_bytes[32];
  if (RAND_bytes(random_bytes, sizeof random_bytes) != 1)
    throw std::runtime_error("no secure random bytes available");
  double now = std::chrono::duration<double>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  auto pid = static_cast<std::uint32_t>(getpid());
  unsigned char pid_bytes[4] = {static_cast<unsigned char>(pid >> 24),
                                static_cast<unsigned char>(pid >> 16),
                                static_cast<unsigned char>(pid >> 8),
                                static_cast<unsigned char>(pid)};
  std::string material(reinterpret_cast<const char*>(random_bytes), sizeof random_bytes);
  material.append(reinterpret_cast<const char*>(&now), sizeof now);
  material.append(reinterpret_cast<const char*>(pid_bytes), sizeof pid_bytes);
  return shake256_32(material);
}

std::string session_id_of(const SessionSeed& seed) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(seed.data(), seed.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  // Eight digest bytes make the 16 digits of the id.
  return lower_hex(digest, 8);
}

SessionRng::SessionRng(std::uint64_t seed) : engine_(seed) {}

double SessionRng::uniform() {
  std::lock_guard lock(mutex_);
  return std::generate_canonical<double, 53>(engine_);
}

// The caller must already hold `mutex_`; it is not recursive, so locking again here would
// deadlock. A u1 of 0 is redrawn because its logarithm is minus infinity.
double SessionRng::standard_normal_locked() {
  // Box-Muller without a cached second value, so each call draws afresh.
  double u1 = 0;
  while (u1 == 0) u1 = std::generate_canonical<double, 53>(engine_);
  double u2 = std::generate_canonical<double, 53>(engine_);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

double SessionRng::normal(double mean, double deviation) {
  std::lock_guard lock(mutex_);
  return mean + deviation * standard_normal_locked();
}

void SessionRng::shuffle(std::vector<int>& positions) {
  std::lock_guard lock(mutex_);
  std::shuffle(positions.begin(), positions.end(), engine_);
}

ScratchArrays::ScratchArrays()
    : noise_(secure_u64()),
      compute_(kComputeRows * kComputeColumns, static_cast<_Float16>(0)),
      kv_(kKvSize, static_cast<_Float16>(0)) {}

std::array<double, 8> ScratchArrays::write_step_noise() {
  std::lock_guard lock(mutex_);
  std::normal_distribution<double> standard(0.0, 1.0);
  std::array<double, 8> values{};
  for (std::size_t r = 0; r < 8; ++r) {
    auto half = static_cast<_Float16>(standard(noise_));
    // Rows lie one after another, so row r starts at r * 151936.
    compute_[r * kComputeColumns] = half;  // [r][0]
    // One step of the third index spans 8 * 128 = 1024 elements, so r = 7 writes element 7168.
    kv_[r * 8 * 128] = half;               // [0][0][r][0][0]
    values[r] = static_cast<double>(half);
  }
  return values;
}

std::size_t ScratchArrays::bytes() const {
  // Needs no lock because the arrays keep their size after construction: (1215488 + 458752) * 2 =
  // 3348480 bytes.
  return (compute_.size() + kv_.size()) * sizeof(_Float16);
}

RelaySession::RelaySession(const SessionSeed& session_seed)
    : seed(session_seed), id(session_id_of(session_seed)), rng(first_eight_big_endian(session_seed)) {}

}  // namespace lumra::relay
