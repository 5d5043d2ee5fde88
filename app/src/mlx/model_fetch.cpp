/*
 * Streams one GET into a partial file beside the target and gives it the target's name only after
 * the checks have passed. The head callback judges the status and opens the file; the piece
 * callback writes, hashes and counts. Both can only answer go on or stop, so they leave the cause
 * of a stop in local variables, which are read in a fixed order once the transfer has ended. Then
 * the file is synced, closed, measured, compared with its digest and renamed, and the partial
 * file's destructor cleans up after an early return.
 */
#include "mlx/model_fetch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>

#include "mlx/http.h"
#include "platform/write_file.h"
#include "common/result.h"

namespace lumra::mlx {
namespace {

using Clock = std::chrono::steady_clock;

// Hashes piece by piece, so the model need not be read back from disk after the download. hex()
// finalises the context, so it may be called once, after the last update.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void update(std::string_view bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
      // High half first: byte 0xAF gives 10 and 15, so "af". The digits are lower case because the
      // result is compared with the expected digest as plain text.
      out += kDigits[digest[i] >> 4];
      out += kDigits[digest[i] & 15];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

Status sync_file(int fd) {
  // A signal can interrupt the flush before it is done, so EINTR means try again and not failure.
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(platform::os_error_text(errno));
  }
  return {};
}

// The partial file from its creation to its rename; removed unless it was
// renamed into place.
class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~PartialFile() {
    close();
    // created_ is set only once the open has succeeded and cleared by the rename, so neither a
    // failed open nor a finished download removes anything here.
    if (created_) ::unlink(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  Status create() {
    // O_TRUNC drops whatever an earlier run left behind: a download starts from byte 0 and is
    // never resumed.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail(platform::os_error_text(errno));
    created_ = true;
    return {};
  }
  int fd() const { return fd_; }
  bool created() const { return created_; }
  Status close() {
    if (fd_ < 0) return {};
    const int rc = ::close(fd_);
    // Cleared before the result is judged, so a failed close is not repeated by the destructor on
    // a number that may by then belong to another file.
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return fail(platform::os_error_text(errno));
    return {};
  }
  uint64_t size_on_disk() const {
    struct stat info {};
    return ::stat(path_.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }
  Status rename_to(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail(platform::os_error_text(errno));
    created_ = false;
    return {};
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool created_ = false;
};

std::unexpected<FetchFailure> failed(FetchEnd kind, std::string error, std::string message = {}) {
  if (message.empty()) message = error;
  return std::unexpected(FetchFailure{kind, std::move(error), std::move(message)});
}

}  // namespace

std::filesystem::path partial_path_for(const std::filesystem::path& target) {
  std::filesystem::path partial = target;
  // The old extension goes first, so "model.bin" would become "model.gguf.part".
  partial.replace_extension("gguf.part");
  return partial;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::expected<uint64_t, FetchFailure> fetch_model_file(const std::string& url, const std::filesystem::path& target,
                                                       const FetchSettings& settings,
                                                       const std::atomic<bool>& cancel,
                                                       const FetchObserver& observer) {
  PartialFile partial(partial_path_for(target));
  std::optional<Sha256> digest;
  if (settings.expected_sha256) digest.emplace();
  std::optional<long> refused_status;
  std::string file_error;
  bool cancelled = false;
  uint64_t total = 0;
  uint64_t downloaded = 0;
  uint64_t reported = 0;
  Clock::time_point started;

  GetOptions options;
  options.silence_timeout = settings.silence;
  options.buffer_size = settings.buffer_size;
  options.max_redirects = settings.max_redirects;
  options.refuse_https_to_http = true;
  options.stop = &cancel;

  auto on_head = [&](const GetHead& head) {
    // Refused before the file is created, so the body of an error page never reaches the disk.
    if (head.status < 200 || head.status > 299) {
      refused_status = head.status;
      return false;
    }
    total = head.content_length.value_or(0);
    if (auto created = partial.create(); !created) {
      file_error = created.error();
      return false;
    }
    started = Clock::now();
    if (observer.on_started) observer.on_started(total);
    return true;
  };
  auto on_piece = [&](std::string_view piece) {
    if (cancel.load(std::memory_order_acquire)) {
      cancelled = true;
      return false;
    }
    if (int error = platform::write_all(partial.fd(), piece)) {
      file_error = platform::os_error_text(error);
      return false;
    }
    if (digest) digest->update(piece);
    downloaded += piece.size();
    // The network hands bytes over in pieces far smaller than the receive
    // buffer (about 16 KiB on loopback); progress goes out once per full
    // buffer, so a large model does not flood the interface with events.
    if (observer.on_piece && downloaded - reported >= static_cast<uint64_t>(settings.buffer_size)) {
      // With the default 262144 bytes and pieces of 16384, the sixteenth piece is the first to be
      // reported.
      reported = downloaded;
      observer.on_piece(downloaded, total, Clock::now() - started);
    }
    return true;
  };

  auto got = http_get_stream(url, options, on_head, on_piece);
  // Tested first, so a cancel is not reported as some other failure. A cancel that comes after the
  // transfer has run to its end is not looked at again: the file is still checked and put in
  // place.
  if (cancelled || (got && got->stopped && cancel.load(std::memory_order_acquire)))
    return failed(FetchEnd::Cancelled, "Download cancelled");
  // The causes noted by the callbacks come before the transfer's own error, because they say why
  // it was stopped.
  if (refused_status) return failed(FetchEnd::ServerStatus, "Server returned " + status_text(*refused_status));
  if (!file_error.empty()) return failed(FetchEnd::Failed, file_error);
  if (!got) return failed(FetchEnd::Failed, got.error().text);
  if (got->stopped || !partial.created()) return failed(FetchEnd::Failed, "Download stopped");
  // Reports the tail that did not fill a buffer: 600000 bytes in pieces of 16384 are reported at
  // 262144, at 524288 and here at 600000.
  if (observer.on_piece && downloaded != reported) observer.on_piece(downloaded, total, Clock::now() - started);

  // Flushed before the rename, so that after a crash the target's name does not stand for data
  // that never reached the disk.
  if (auto synced = sync_file(partial.fd()); !synced) return failed(FetchEnd::Failed, synced.error());
  if (auto closed = partial.close(); !closed) return failed(FetchEnd::Failed, closed.error());
  // Measured on disk instead of taken from the counter, so the check covers what was really
  // stored. A file that cannot be measured counts as 0 and fails against an announced length.
  const uint64_t size = partial.size_on_disk();
  if (total != 0 && size != total)
    return failed(FetchEnd::SizeMismatch, "Size mismatch",
                  "Size mismatch: expected " + std::to_string(total) + " got " + std::to_string(size));
  if (digest) {
    const std::string actual = digest->hex();
    if (actual != *settings.expected_sha256)
      return failed(FetchEnd::HashMismatch, "Hash mismatch",
                    "Hash mismatch: expected " + *settings.expected_sha256 + " got " + actual);
  }
  if (auto renamed = partial.rename_to(target); !renamed) return failed(FetchEnd::Failed, renamed.error());
  // The rename changes the folder and not the file, so the file's own sync above does not cover
  // it.
  platform::sync_folder(target.parent_path());
  return size;
}

}  // namespace lumra::mlx
