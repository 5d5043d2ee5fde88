// The session seed, its id and the shared generator.
#include <gtest/gtest.h>

#include "relay/hex.h"
#include "relay/session.h"

namespace lumra::relay {
namespace {

// Text in hex makes a failed comparison readable and lets seeds be checked against published
// digests.
std::string hex(const SessionSeed& bytes) { return lower_hex(bytes.data(), bytes.size()); }

TEST(Session, Shake256GivesTheKnownAnswer) {
  EXPECT_EQ(hex(shake256_32("abc")), "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739");
}

TEST(Session, IdIsTheStartOfTheSeedsSha256) {
  // The id is 16 hex digits, the first 8 bytes of the digest.
  EXPECT_EQ(session_id_of(SessionSeed{}), "66687aadf862bd77");  // SHA-256 of 32 zero bytes
}

TEST(Session, EachStartDerivesAnotherSeed) {
  auto first = derive_session_seed(), second = derive_session_seed();
  EXPECT_NE(first, second);
  EXPECT_EQ(session_id_of(first).size(), 16u);
}

TEST(Session, GeneratorIsSeededByTheFirstEightBytesOnly) {
  SessionSeed base{};
  base[0] = 7;
  SessionSeed tail_differs = base, head_differs = base;
  // Index 20 lies outside the first eight bytes and index 7 is the last one inside, so b must draw
  // like a and c must not.
  tail_differs[20] = 1;
  head_differs[7] = 1;
  RelaySession a(base), b(tail_differs), c(head_differs);
  // The draw is kept because a second call would advance the generator.
  double draw_a = a.rng.uniform();
  EXPECT_EQ(draw_a, b.rng.uniform());
  EXPECT_NE(draw_a, c.rng.uniform());
}

TEST(Session, DrawsStayInRange) {
  SessionRng rng(42);
  for (int i = 0; i < 1000; ++i) {
    double u = rng.uniform();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
  // With no spread the result is exactly the mean.
  EXPECT_EQ(rng.normal(5.0, 0.0), 5.0);
}

TEST(Session, ScratchArraysHaveTheirFixedSizes) {
  ScratchArrays scratch;
  EXPECT_EQ(scratch.bytes(), 2430976u + 917504u);
  auto noise = scratch.write_step_noise();
  // A value survives the trip through _Float16 unchanged only if it already has half precision.
  for (double value : noise) EXPECT_EQ(value, static_cast<double>(static_cast<_Float16>(value)));
}

}  // namespace
}  // namespace lumra::relay
