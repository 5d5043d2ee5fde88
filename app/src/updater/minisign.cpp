/*
 * Reads minisign keys and signatures into fixed-size structs and checks a file against them. Both
 * parsers split the text into lines, test the comment prefixes and pass the Base64 lines through
 * decode, whose exact length check keeps the later copies at fixed offsets within bounds. They
 * judge only the form: a parsed Signature proves nothing until verify has succeeded. verify
 * compares the key ids, then checks the file signature and last the global one, stopping at the
 * first failure.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "encoding/base64.h"

namespace lumra::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// Anything longer is no signature or key file of ours.
constexpr std::size_t kMaxTextBytes = 64 * 1024;

void sodium_ready() {
  // A static local is initialised once, even when several threads arrive together, so verify can
  // call this every time.
  static const int ready = sodium_init();
  (void)ready;
}

// Returns views into text, which therefore has to outlive them. Both line endings are accepted and
// a final newline adds no empty line: "a\r\nb\n" gives "a" and "b", while an empty line in the
// middle is kept.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::vector<std::uint8_t>> decode(std::string_view text, std::size_t size, std::string_view what) {
  auto bytes = encoding::base64_decode(text);
  if (!bytes) return fail(std::string(what) + " is not Base64: " + bytes.error());
  if (bytes->size() != size) return fail(std::string(what) + " has the wrong length");
  return bytes;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Walking backwards puts the last byte first, as for a little-endian number. An id of 2A
  // followed by seven zero bytes becomes "000000000000002A" and is returned as "2A"; an id of
  // zeros only gives "0".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += kHex[*it >> 4];
    out += kHex[*it & 15];
  }
  // minisign prints the id as a 64-bit number, without leading zeros.
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<PublicKey> parse_public_key(std::string_view base64_key_file) {
  auto file = encoding::base64_decode(base64_key_file);
  if (!file) return fail("Invalid update public key: not Base64: " + file.error());
  if (file->size() > kMaxTextBytes) return fail("Invalid update public key: too long");
  const std::string text(file->begin(), file->end());
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
    return fail("Invalid update public key: not a minisign public key");
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2
  // and 10 below.
  auto raw = decode(lines[1], 42, "Invalid update public key: the key line");
  if (!raw) return fail(raw.error());
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("Invalid update public key: not an Ed25519 key");
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view minisig_text) {
  if (minisig_text.size() > kMaxTextBytes) return fail("Invalid update signature: too long");
  auto lines = lines_of(minisig_text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail("Invalid update signature: not a minisign signature");
  // Here the 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  auto raw = decode(lines[1], 74, "Invalid update signature: the signature line");
  if (!raw) return fail(raw.error());
  Signature signature;
  // The case of the second letter alone decides what verify feeds to the signature check: the hash
  // for "ED", the whole file for "Ed".
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return fail("Invalid update signature: unknown signature algorithm");
  }
  std::copy_n(raw->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, signature.signature.begin());
  // Kept byte for byte after the prefix, because the global signature is computed over exactly
  // these bytes, without the prefix or the line end.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode(lines[3], 64, "Invalid update signature: the global signature");
  if (!global) return fail(global.error());
  std::copy_n(global->begin(), 64, signature.global_signature.begin());
  return signature;
}

Result<Signature> parse_signature_base64(std::string_view base64_minisig) {
  auto text = encoding::base64_decode(base64_minisig);
  if (!text) return fail("Invalid update signature: not Base64: " + text.error());
  return parse_signature(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Status verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> file) {
  sodium_ready();
  // Comparing ids first gives a wrong key its own message. The id is only a label, so a match
  // still leaves the proof to the checks below.
  if (signature.key_id != key.key_id)
    return fail("The update is signed with another key (key id " + key_id_text(signature.key_id) +
                ", expected " + key_id_text(key.key_id) + ")");
  int checked;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    checked = crypto_sign_verify_detached(signature.signature.data(), file.data(), file.size(), key.key.data());
  }
  if (checked != 0) return fail("The update's signature does not match its content");
  // Rebuilds the message of the global signature: the 64 signature bytes directly followed by the
  // comment, with no separator. A 10-byte comment gives 74 bytes.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return fail("The update's trusted comment does not match its signature");
  return {};
}

}  // namespace lumra::updater
