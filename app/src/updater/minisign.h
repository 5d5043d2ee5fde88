#pragma once
// minisign public keys and signatures (Ed25519), checked with libsodium.
// A signature is either "ED" (the signed message is the BLAKE2b-512 hash of
// the file) or legacy "Ed" (the file itself); the global signature covers
// the file signature followed by the trusted comment, so that comment
// cannot be changed either.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED"; false for legacy "Ed"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as configured: Base64 of the public-key file's text (an
// untrusted comment line, then the key line).
Result<PublicKey> parse_public_key(std::string_view base64_key_file);

// The text of a ".minisig" file.
Result<Signature> parse_signature(std::string_view minisig_text);
// The form the update feed carries it in: Base64 of that text.
Result<Signature> parse_signature_base64(std::string_view base64_minisig);

// Succeeds only when the key ids match and both the file signature and the
// global signature hold.
Status verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> file);

// Key ids as minisign prints them: upper-case hex, last byte first, without
// leading zeros.
std::string key_id_text(const KeyId& id);

}  // namespace lumra::updater
