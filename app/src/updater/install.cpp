/*
 * Downloads an offered package into a side file, verifies it and puts it in the target's place.
 * Whatever can be refused without the network is refused first: a missing or malformed signature,
 * a bad key, a declared size over the limit. The two download callbacks share local variables with
 * the code after the transfer, which reads them in a fixed order to pick the error. Only a
 * complete file is mapped and verified, and only a verified one gets its executable mode and is
 * committed.
 */
#include "updater/install.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <span>
#include <system_error>

#include "mlx/http.h"
#include "platform/write_file.h"
#include "updater/minisign.h"

namespace lumra::updater {
namespace {

using platform::os_error;

// The file's bytes as the kernel maps them, so a large package is checked
// without a copy in memory.
class MappedFile {
 public:
  static Result<MappedFile> of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(os_error(errno));
    MappedFile mapped;
    mapped.size_ = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of 0, so an empty file is returned unmapped and bytes() gives an empty
    // span.
    if (mapped.size_ == 0) return mapped;
    void* data = ::mmap(nullptr, mapped.size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return fail(os_error(errno));
    mapped.data_ = static_cast<const std::uint8_t*>(data);
    return mapped;
  }
  MappedFile() = default;
  // The source gives up its pointer so that just one destructor unmaps the region. Its size stays,
  // which is why bytes() looks at the pointer first.
  MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  std::span<const std::uint8_t> bytes() const { return {data_, data_ ? size_ : 0}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

Status download_and_install(const FeedOffer& offer, const std::string& public_key,
                            const std::filesystem::path& target, const InstallProgress& progress,
                            const DownloadLimits& limits) {
  // Nothing unsigned, and nothing signed in a form we cannot check, is
  // downloaded at all.
  if (offer.signature.empty()) return fail("the update is not signed");
  auto key = parse_public_key(public_key);
  if (!key) return fail(key.error());
  auto signature = parse_signature_base64(offer.signature);
  if (!signature) return fail(signature.error());

  const auto too_large = [](std::uint64_t bytes) {
    return "the update is too large (" + std::to_string(bytes) + " bytes)";
  };
  if (offer.size && *offer.size > limits.max_bytes) return fail(too_large(*offer.size));

  auto side = platform::SideFile::create(target, 0600);
  if (!side) return fail("cannot write beside " + target.string() + ": " + side.error());

  mlx::GetOptions options;
  options.connect_timeout = limits.connect_timeout;
  options.silence_timeout = limits.silence_timeout;
  options.max_redirects = 5;
  options.refuse_https_to_http = true;
  options.http_only_to_loopback = true;
  options.max_body_bytes = limits.max_bytes;
  options.headers = {"Accept: application/octet-stream"};
  std::optional<std::uint64_t> total;
  std::uint64_t bound = 0;  // set from the answer's head
  std::uint64_t received = 0;
  std::optional<std::string> refused;
  Status written;
  auto fetched = mlx::http_get_stream(
      offer.url, options,
      [&](const mlx::GetHead& head) {
        if (head.status < 200 || head.status > 299) {
          refused = "Download request failed with status: " + mlx::status_text(head.status);
          return false;
        }
        if (head.content_length && offer.size && *head.content_length != *offer.size) {
          refused = "the download's length (" + std::to_string(*head.content_length) +
                    " bytes) is not the update's (" + std::to_string(*offer.size) + " bytes)";
          return false;
        }
        if (head.content_length && *head.content_length > limits.max_bytes) {
          refused = too_large(*head.content_length);
          return false;
        }
        total = head.content_length;
        // The feed's size wins over the answer's Content-Length, and the undeclared limit applies
        // only when both are absent. With a feed size of 100 and no Content-Length the bound is
        // 100 bytes; with neither it is 256 MiB by default.
        bound = offer.size ? *offer.size : total ? *total : limits.max_undeclared_bytes;
        return true;
      },
      [&](std::string_view piece) {
        // A piece past the bound is not written at all.
        if (piece.size() > bound - received) {
          refused = "the update is too large (more than " + std::to_string(bound) + " bytes)";
          return false;
        }
        // Only pieces that fit get here, so received never exceeds bound and the subtraction in
        // the check above cannot wrap. With a bound of 100 and 90 received, a piece of 10 passes
        // and one of 11 is refused.
        received += piece.size();
        written = side->append(piece);
        if (!written) return false;
        if (progress.on_piece) progress.on_piece(piece.size(), total);
        return true;
      });
  // A callback that returns false also ends the transfer, so its own reason is reported before the
  // general outcome of the request. Testing fetched first could hide the refusal or the write
  // error behind a less exact message.
  if (refused) return fail(*refused);
  if (!written) return fail("cannot write the update: " + written.error());
  if (!fetched) {
    if (fetched.error().text == "Response body too large") return fail("the update is too large");
    return fail(fetched.error().text);
  }
  if (fetched->stopped) return fail("the download stopped");
  if (total && fetched->body_bytes != *total) return fail("the download ended early");
  if (offer.size && fetched->body_bytes != *offer.size) return fail("the download ended early");
  if (progress.on_downloaded) progress.on_downloaded();

  {
    // The block ends the mapping before the file's mode is changed and it is moved into place. The
    // bytes are read back from the side file, so what is verified is what was written, not what
    // was received.
    auto mapped = MappedFile::of(side->fd());
    if (!mapped) return fail("cannot read the update: " + mapped.error());
    if (auto verified = verify(*key, *signature, mapped->bytes()); !verified) return verified;
  }
  if (auto moded = side->set_mode(0755); !moded) return fail(moded.error());
  if (auto placed = side->commit(); !placed) return fail("cannot put the update in place: " + placed.error());
  return {};
}

}  // namespace lumra::updater
