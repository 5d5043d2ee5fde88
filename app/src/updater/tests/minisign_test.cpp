// The verifier against keys and signatures made by Debian's minisign.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "encoding/base64.h"
#include "update_server/minisign_keys.h"
#include "update_server/suite_keys.h"
#include "update_server/update_server.h"

namespace lumra::updater {
namespace {

namespace fs = std::filesystem;
using update_server::MinisignKeys;

// The temporary folder holds the files that the signing tool reads, one folder per test. `check`
// folds key parsing, signature parsing and verification into one string, so a test compares a
// single value and sees the message of whichever step failed first.
class Minisign : public update_server::WithSuiteKeys<> {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp here with `dir` still empty. TearDown runs even then, which is why it
    // tests for an empty path before removing anything.
    if (!keys) GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/lumra-minisign-test-XXXXXX";
    dir = ::mkdtemp(name);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  fs::path file(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that ends with this statement, so the bytes are flushed and the
    // file closed before its path reaches the signing tool.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
  // The span only borrows the bytes: the string must outlive it.
  static std::span<const std::uint8_t> span_of(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
  // Verifies `minisig` for `bytes` with `key_base64`; "" when it holds.
  static std::string check(const std::string& key_base64, const std::string& minisig, const std::string& bytes) {
    auto key = parse_public_key(key_base64);
    if (!key) return key.error();
    // The signature text is wrapped in Base64 first, so each check also passes through the
    // decoding that `parse_signature_base64` does.
    auto signature = parse_signature_base64(update_server::base64(minisig));
    if (!signature) return signature.error();
    auto verified = verify(*key, *signature, span_of(bytes));
    return verified ? "" : verified.error();
  }

  fs::path dir;
};

// Splits at newlines and drops them. A final newline adds no empty last entry, so "a\nb\n" and
// "a\nb" both give {a, b}, while blank lines in the middle are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) lines.push_back(rest.substr(0, at));
  if (!rest.empty()) lines.push_back(rest);
  return lines;
}

// Replaces the line `index` (0-based) of a minisig text.
std::string with_line(const std::string& minisig, std::size_t index, const std::string& line) {
  std::vector<std::string> lines = lines_of(minisig);
  // `at` throws for an index past the end, so a text with too few lines fails the test instead of
  // writing out of bounds.
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_F(Minisign, PrehashedAndLegacySignaturesOfTheRealToolVerify) {
  // The literal is split because a hex escape takes all hex digits that follow, and the E of "ELF"
  // is one. The content is 4 + 100000 + 4 = 100008 bytes.
  const std::string bytes = std::string("\x7f" "ELF", 4) + std::string(100000, '\x01') + "tail";
  const fs::path path = file("package", bytes);
  const fs::path empty = file("empty", "");
  // 152 characters, a few fewer when the key id starts with zero digits
  // (minisign prints it without them).
  EXPECT_LE(keys->public_key_base64().size(), 152u);
  // Padded Base64 spends four characters on every three bytes begun, so the length falls in steps
  // of four: 152, 148, 144 and 140 pass.
  EXPECT_GE(keys->public_key_base64().size(), 140u);
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    const std::string minisig = keys->sign(path, legacy, "timestamp:1 file:package");
    auto parsed = parse_signature(minisig);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->prehashed, !legacy);
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1 file:package");
    EXPECT_EQ(check(keys->public_key_base64(), minisig, bytes), "");
    EXPECT_EQ(check(keys->public_key_base64(), keys->sign(empty, legacy), ""), "");
  }
  // The key id is printed as minisign prints it in the key's comment.
  auto key = parse_public_key(keys->public_key_base64());
  ASSERT_TRUE(key);
  // The id must follow the words directly, so a `key_id_text` that kept a leading zero would not
  // be found in the tool's own file.
  EXPECT_NE(keys->public_key_file().find("minisign public key " + key_id_text(key->key_id)), std::string::npos);
}

TEST_F(Minisign, AnyChangeToFileKeyOrCommentFailsAsMinisignItselfSays) {
  const std::string bytes = "the new lumra-ai, version 0.2.0";
  const fs::path path = file("package", bytes);
  std::string flipped = bytes;
  // Index 7 is the space after "new": 0x20 becomes 0x21, an exclamation mark. The length stays the
  // same, so only the content can give the change away.
  flipped[7] ^= 0x01;
  const fs::path flipped_path = file("flipped", flipped);

  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    const std::string minisig = keys->sign(path, legacy, "file:package");
    const std::string foreign = other->sign(path, legacy, "file:package");
    auto foreign_parsed = parse_signature(foreign);
    ASSERT_TRUE(foreign_parsed);
    auto own_key = parse_public_key(keys->public_key_base64());
    ASSERT_TRUE(own_key);

    // Another key's signature given our key's id: the signature itself fails.
    auto raw = encoding::base64_decode(lines_of(foreign).at(1));
    ASSERT_TRUE(raw) << raw.error();
    // The decoded line holds two algorithm bytes, the eight-byte key id and then the signature.
    // Bytes 2 to 9 are replaced, which gets past the key id comparison while the signature stays
    // the other key's.
    std::copy(own_key->key_id.begin(), own_key->key_id.end(), raw->begin() + 2);
    const std::string forged_id = with_line(foreign, 1, encoding::base64_encode(*raw));

    // `check` takes the content as bytes and the tool reads it from disk, so `bytes` and
    // `file_for_cli` must describe the same content in each case.
    struct Case {
      const char* name;
      std::string minisig;
      std::string bytes;
      fs::path file_for_cli;
      std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"a flipped byte", minisig, flipped, flipped_path, "The update's signature does not match its content"},
             {"another key", foreign, bytes, path, "The update is signed with another key (key id " +
                                                       key_id_text(foreign_parsed->key_id) + ", expected " +
                                                       key_id_text(own_key->key_id) + ")"},
             {"another key under our id", forged_id, bytes, path, "The update's signature does not match its content"},
             {"an edited trusted comment", with_line(minisig, 2, "trusted comment: file:other"), bytes, path,
              "The update's trusted comment does not match its signature"},
         }) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(check(keys->public_key_base64(), c.minisig, c.bytes), c.error);
      EXPECT_FALSE(keys->cli_verifies(c.file_for_cli, c.minisig));
    }
    // The untouched pair has to pass, otherwise a tool that refuses everything would satisfy the
    // expectations above.
    EXPECT_TRUE(keys->cli_verifies(path, minisig));
  }
}

TEST_F(Minisign, GarbledTextIsRefusedBeforeAnyCheck) {
  const fs::path path = file("package", "bytes");
  const std::string minisig = keys->sign(path);
  const std::string feed_form = update_server::base64(minisig);
  struct Case {
    const char* name;
    std::string signature_base64;
    std::string error_start;
  };
  // Each case gets one stage further than a plain decoding error allows. Overwriting two
  // characters keeps the length, the line break shows that the decoder skips no whitespace, and
  // the 74 bytes have the right length, so the algorithm is what gets refused.
  for (const Case& c : std::vector<Case>{
           {"not Base64", "!!" + feed_form.substr(2), "Invalid update signature: not Base64: "},
           {"Base64 with a line break", feed_form.substr(0, 40) + "\n" + feed_form.substr(40),
            "Invalid update signature: not Base64: "},
           {"Base64 of other text", update_server::base64("hello"), "Invalid update signature: not a minisign signature"},
           {"the .minisig text itself", minisig, "Invalid update signature: not Base64: "},
           {"a cut signature line", update_server::base64(with_line(minisig, 1, "RUQ=")),
            "Invalid update signature: the signature line has the wrong length"},
           {"an unknown algorithm", update_server::base64(with_line(minisig, 1, encoding::base64_encode(std::vector<std::uint8_t>(74, 'X')))),
            "Invalid update signature: unknown signature algorithm"},
       }) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_signature_base64(c.signature_base64);
    ASSERT_FALSE(parsed);
    // Position 0 means the message starts with this text; what follows, such as the decoder's own
    // reason, is left open.
    EXPECT_EQ(parsed.error().find(c.error_start), 0u) << parsed.error();
  }
  // The three keys fail at different points: no Base64 at all, a key line that is too short, and a
  // real key file without its first 19 characters, "untrusted comment: ".
  for (const std::string& key : {std::string("not a key"), update_server::base64("untrusted comment: x\nRWQ=\n"),
                                 update_server::base64(keys->public_key_file().substr(19))}) {
    auto parsed = parse_public_key(key);
    ASSERT_FALSE(parsed) << key;
    EXPECT_EQ(parsed.error().find("Invalid update public key: "), 0u) << parsed.error();
  }
}

}  // namespace
// Random keys start with a zero digit one time in sixteen; minisign drops it.
TEST(MinisignKeyId, PrintedAsMinisignPrintsIt) {
  // This test uses no fixture, so it also runs where minisign is not installed.
  struct Case {
    KeyId id;
    const char* text;
  };
  // The last byte is printed first: B3 E9 ... 01 03 reads 0301...E9B3, and without its leading
  // zero 301...E9B3. An id of zeros still prints one digit.
  for (const Case& c : std::vector<Case>{
           {{0xB3, 0xE9, 0x76, 0x78, 0xDE, 0x22, 0x01, 0x03}, "30122DE7876E9B3"},
           {{0xD8, 0xA7, 0xC0, 0xE4, 0x6C, 0xDB, 0xF0, 0x9D}, "9DF0DB6CE4C0A7D8"},
           {{0x01, 0, 0, 0, 0, 0, 0, 0}, "1"},
           {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
       })
    EXPECT_EQ(key_id_text(c.id), c.text);
}

}  // namespace lumra::updater
