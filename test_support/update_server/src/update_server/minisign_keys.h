#pragma once
// A minisign key pair made for one test run by Debian's `minisign`, and
// signatures made with it by the same program, so the verifier is checked
// against the real tool's output rather than our own.
#include <filesystem>
#include <string>

namespace lumra::update_server {

// The whole file's bytes (empty when it cannot be read): keys, signatures
// and the packages the tests offer.
std::string read_all(const std::filesystem::path& path);

class MinisignKeys {
 public:
  // True when the `minisign` program can be run.
  static bool available();

  MinisignKeys();  // throws std::runtime_error when minisign fails
  ~MinisignKeys();
  MinisignKeys(const MinisignKeys&) = delete;
  MinisignKeys& operator=(const MinisignKeys&) = delete;

  // The public-key file's text, and its Base64 as a build or the
  // environment configures it (152 characters for a 16-digit key id).
  std::string public_key_file() const;
  std::string public_key_base64() const;

  // The ".minisig" text for `file`: prehashed ("ED"), or legacy ("Ed").
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "") const;
  // The same, already in the feed's form (Base64 of the text).
  std::string sign_base64(const std::filesystem::path& file, bool legacy = false) const;

  // Whether minisign itself accepts `minisig` for `file` with this key.
  bool cli_verifies(const std::filesystem::path& file, const std::string& minisig) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace lumra::update_server
