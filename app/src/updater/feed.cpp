/*
 * Asks the update feed whether there is a newer version and turns the answer into an offer.
 * fetch_feed collects the body under time and size limits, then hands it with the status to
 * parse_feed, which does no I/O and keeps no state. An error means the feed was unreachable or
 * malformed, while an empty optional means a valid answer without an update, so callers have to
 * test both layers.
 */
#include "updater/feed.h"

#include <chrono>

#include "commands/app_shell/json_text.h"
#include "manifest/app_manifest.h"
#include "mlx/http.h"

namespace lumra::updater {
namespace {

using namespace std::chrono_literals;

std::string invalid(const std::string& why) { return "Invalid update feed: " + why; }

// A member that is absent or null counts as missing: an error when required, otherwise an empty
// string. A value of another type, such as the number 5, is an error in both cases.
Result<std::string> text_member(const nlohmann::json& object, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return fail(invalid(std::string("no \"") + key + "\""));
    return std::string();
  }
  if (!it->is_string()) return fail(invalid(std::string("\"") + key + "\" is not a string"));
  return it->get<std::string>();
}

}  // namespace

std::string_view platform_key() {
#if defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

manifest::SemVer current_version() {
  auto version = manifest::parse_semver(manifest::kVersion);
  return version ? *version : manifest::SemVer{};
}

Result<std::optional<FeedOffer>> parse_feed(long status, std::string_view body, const manifest::SemVer& current) {
  // A 204 has no body, so it is settled before the JSON parser could reject the empty text.
  if (status == 204) return std::optional<FeedOffer>();
  if (status != 200) return fail("Update feed answered with status: " + mlx::status_text(status));
  auto parsed = app_shell::parse_json_text(body);
  if (!parsed) return fail(invalid(parsed.error()));
  const nlohmann::json& feed = *parsed;
  if (!feed.is_object()) return fail(invalid("not a JSON object"));

  auto version_text = text_member(feed, "version", true);
  if (!version_text) return fail(version_text.error());
  auto version = manifest::parse_semver(*version_text);
  if (!version) return fail(invalid("version \"" + *version_text + "\" is not a semantic version"));
  auto notes = text_member(feed, "notes", false);
  if (!notes) return fail(notes.error());

  // An offer that is not newer needs nothing more of its entry.
  if (manifest::compare(*version, current) <= 0) return std::optional<FeedOffer>();
  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) return fail(invalid("no \"platforms\" object"));
  auto entry = platforms->find(platform_key());
  // A newer version without an entry for this platform is no error, just no update.
  if (entry == platforms->end()) return std::optional<FeedOffer>();
  if (!entry->is_object()) return fail(invalid(std::string(platform_key()) + " is not an object"));

  FeedOffer offer;
  offer.version = *version_text;
  offer.notes = *notes;
  auto url = text_member(*entry, "url", true);
  if (!url) return fail(url.error());
  offer.url = *url;
  auto signature = text_member(*entry, "signature", false);
  if (!signature) return fail(signature.error());
  offer.signature = *signature;
  if (auto size = entry->find("size"); size != entry->end() && !size->is_null()) {
    // Only an unsigned integer above 0 passes, so -1, 1.5, "10" and 0 are all refused, while null
    // was already treated as absent.
    if (!size->is_number_unsigned() || size->get<std::uint64_t>() == 0)
      return fail(invalid("\"size\" is not a number of bytes"));
    offer.size = size->get<std::uint64_t>();
  }
  return std::optional<FeedOffer>(std::move(offer));
}

Result<std::optional<FeedOffer>> fetch_feed(const UpdaterSettings& settings, const manifest::SemVer& current) {
  mlx::GetOptions options;
  options.timeout = 30s;
  options.connect_timeout = 10s;
  options.max_redirects = 5;
  options.refuse_https_to_http = true;
  options.http_only_to_loopback = true;
  options.max_body_bytes = kMaxFeedBytes;
  options.headers = {"Accept: application/json"};
  std::string body;
  // Every status is let through here because parse_feed judges it. The body can arrive in several
  // pieces, which are joined before parsing.
  auto fetched = mlx::http_get_stream(
      settings.feed_url, options, [](const mlx::GetHead&) { return true; },
      [&](std::string_view piece) {
        body.append(piece);
        return true;
      });
  if (!fetched) {
    // The size limit is recognised only by this exact text, so it has to stay equal to the one the
    // HTTP layer reports.
    if (fetched.error().text == "Response body too large")
      return fail("Update feed too large (more than " + std::to_string(kMaxFeedBytes) + " bytes)");
    return fail("Could not reach the update feed: " + fetched.error().text);
  }
  return parse_feed(fetched->head.status, body, current);
}

}  // namespace lumra::updater
