/*
 * Tests how an answer from the update feed becomes an offer, no update or an error. The ParseFeed
 * tests hand a status and a body straight to parse_feed, with the bodies put together by the
 * feed() helper. The FetchFeed test goes through fetch_feed to a server on the loopback address,
 * which adds redirects, address rules and the size limit. Both return a result holding an
 * optional, so a test first checks that the call worked and then whether an offer is inside.
 */
#include "updater/feed.h"

#include <gtest/gtest.h>

#include "update_server/update_server.h"

namespace lumra::updater {
namespace {

using update_server::Route;
using update_server::UpdateServer;

// The entry and the notes go into the text as raw JSON, while the version is put in quotes. That
// lets a caller pass a wrong type: an entry of "5" gives "platforms":{"linux-x86_64":5}.
std::string feed(const std::string& version, const std::string& platform = "linux-x86_64",
                 const std::string& entry = R"({"url":"https://u.test/lumra-ai","signature":"U0lH"})",
                 const std::string& notes = R"("Faster start")") {
  return R"({"version":")" + version + R"(","notes":)" + notes + R"(,"platforms":{")" + platform + R"(":)" + entry +
         "}}";
}

// The order is that of semantic versions: 0.1.18-beta.1 is above 0.1.17, 0.1.17-rc.1 is below it,
// and build metadata does not count. A newer version without an entry for this platform is no
// update, not an error. The older version with a broken entry shows that the versions are compared
// before the entry is judged, and a 204 is accepted with an empty body.
TEST(ParseFeed, AnUpdateOnlyForANewerVersionWithAnEntryForThisPlatform) {
  const manifest::SemVer current = *manifest::parse_semver("0.1.17");
  struct Case {
    const char* name;
    long status;
    std::string body;
    std::string offered;  // empty: no update; "error:" prefix: that error's start
  };
  for (const Case& c : std::vector<Case>{
           {"newer", 200, feed("0.2.0"), "0.2.0"},
           {"newer patch", 200, feed("0.1.18"), "0.1.18"},
           {"newer pre-release", 200, feed("0.1.18-beta.1"), "0.1.18-beta.1"},
           {"same", 200, feed("0.1.17"), ""},
           {"same with build metadata", 200, feed("0.1.17+build.9"), ""},
           {"pre-release of ours", 200, feed("0.1.17-rc.1"), ""},
           {"older", 200, feed("0.0.99"), ""},
           {"no content", 204, "", ""},
           {"another platform only", 200, feed("0.2.0", "darwin-aarch64"), ""},
           {"older with a broken entry", 200, feed("0.0.1", "linux-x86_64", "5"), ""},
           {"no platforms", 200, R"({"version":"0.2.0"})", "error:Invalid update feed: no \"platforms\" object"},
           {"entry not an object", 200, feed("0.2.0", "linux-x86_64", "[]"),
            "error:Invalid update feed: linux-x86_64 is not an object"},
           {"no url", 200, feed("0.2.0", "linux-x86_64", R"({"signature":"U0lH"})"), "error:Invalid update feed: no \"url\""},
           {"no version", 200, R"({"platforms":{}})", "error:Invalid update feed: no \"version\""},
           {"bad version", 200, feed("v0.2"), "error:Invalid update feed: version \"v0.2\" is not a semantic version"},
           {"numeric notes", 200, feed("0.2.0", "linux-x86_64", R"({"url":"u"})", "5"),
            "error:Invalid update feed: \"notes\" is not a string"},
           {"not JSON", 200, "<html>", "error:Invalid update feed: parse error at line 1, column 1"},
           {"an array", 200, "[]", "error:Invalid update feed: not a JSON object"},
           {"nested too deep", 200, std::string(1000, '[') + std::string(1000, ']'),
            "error:Invalid update feed: JSON nested deeper than 512 levels"},
           {"server error", 500, "oops", "error:Update feed answered with status: 500 Internal Server Error"},
           {"not found", 404, "", "error:Update feed answered with status: 404 Not Found"},
       }) {
    SCOPED_TRACE(c.name);
    auto offer = parse_feed(c.status, c.body, current);
    if (c.offered.starts_with("error:")) {
      ASSERT_FALSE(offer) << (offer && *offer ? (*offer)->version : "none");
      // The 6 skips "error:". Finding the text at position 0 makes it a prefix match, so the JSON
      // parser's own wording after it may differ.
      EXPECT_EQ(offer.error().find(c.offered.substr(6)), 0u) << offer.error();
    } else {
      ASSERT_TRUE(offer) << offer.error();
      // An empty expected version stands for a call that worked and found no update.
      EXPECT_EQ(*offer ? (*offer)->version : "", c.offered);
    }
  }
}

TEST(ParseFeed, NotesAndSignatureMayBeAbsent) {
  const manifest::SemVer current = *manifest::parse_semver("0.1.17");
  auto full = parse_feed(200, feed("0.2.0"), current);
  ASSERT_TRUE(full && *full);
  EXPECT_EQ((*full)->notes, "Faster start");
  EXPECT_EQ((*full)->url, "https://u.test/lumra-ai");
  EXPECT_EQ((*full)->signature, "U0lH");
  // A null and an empty text both have to come out as empty notes, the same as a feed without the
  // key, which is tried below. The entry here has no signature either, and parsing accepts that:
  // an unsigned package is refused at install, not here.
  for (const std::string& notes : {std::string("null"), std::string("\"\"")}) {
    auto bare = parse_feed(200, feed("0.2.0", "linux-x86_64", R"({"url":"https://u.test/x"})", notes), current);
    ASSERT_TRUE(bare && *bare) << notes;
    EXPECT_EQ((*bare)->notes, "");
    EXPECT_EQ((*bare)->signature, "");
  }
  auto no_notes = parse_feed(200, R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"x"}}})", current);
  ASSERT_TRUE(no_notes && *no_notes);
  EXPECT_EQ((*no_notes)->notes, "");
  EXPECT_FALSE((*no_notes)->size);
}

TEST(ParseFeed, TheDeclaredSizeIsAWholeNumberOfBytes) {
  const manifest::SemVer current = *manifest::parse_semver("0.1.17");
  // The size is inserted unquoted, so the loop below can try numbers, texts, booleans and arrays
  // alike.
  auto entry = [](const std::string& size) { return R"({"url":"https://u.test/x","size":)" + size + "}"; };
  auto sized = parse_feed(200, feed("0.2.0", "linux-x86_64", entry("31457280")), current);
  ASSERT_TRUE(sized && *sized) << (sized ? "none" : sized.error());
  EXPECT_EQ((*sized)->size, 31457280u);
  auto unsized = parse_feed(200, feed("0.2.0", "linux-x86_64", entry("null")), current);
  ASSERT_TRUE(unsized && *unsized);
  // A null size means the same as no size at all.
  EXPECT_FALSE((*unsized)->size);
  // Zero and negative numbers are refused along with fractions and other types. 1e30 is a JSON
  // number, but it is no whole number of bytes that 64 bits can hold.
  for (const std::string& bad : {"0", "-5", "1.5", "\"100\"", "true", "[1]", "1e30"}) {
    auto refused = parse_feed(200, feed("0.2.0", "linux-x86_64", entry(bad)), current);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), "Invalid update feed: \"size\" is not a number of bytes") << bad;
  }
}

TEST(FetchFeed, OverLoopbackHttpWithItsLimits) {
  UpdateServer server;
  const manifest::SemVer current = *manifest::parse_semver("0.1.17");
  // Wraps each address in fresh settings, so the cases differ only in where they point.
  auto fetch = [&](const std::string& url) { return fetch_feed({url, "KEY"}, current); };

  server.serve(UpdateServer::kFeedPath, Route{.status = 200, .body = feed("0.2.0"), .content_type = "application/json"});
  auto offer = fetch(server.feed_url());
  ASSERT_TRUE(offer && *offer) << (offer ? "none" : offer.error());
  EXPECT_EQ((*offer)->version, "0.2.0");
  ASSERT_EQ(server.requests().size(), 1u);
  // The recorded path includes the query, so this also fixes the channel that is asked for.
  EXPECT_EQ(server.requests()[0].path, "/functions/v1/update-manifest?channel=stable");
  EXPECT_EQ(server.requests()[0].accept, "application/json");

  // A redirect is followed when its target is allowed, and plain http to this computer is. The
  // "/away" route below has the same status and a target elsewhere, and is refused.
  server.serve("/moved", Route{.status = 302, .location = server.feed_url()});
  offer = fetch(server.url("/moved"));
  ASSERT_TRUE(offer && *offer) << (offer ? "none" : offer.error());

  server.serve("/empty", Route{.status = 204});
  offer = fetch(server.url("/empty"));
  ASSERT_TRUE(offer);
  // A 204 is a successful answer with no offer in it, which differs from a failed call.
  EXPECT_FALSE(*offer);

  struct Case {
    const char* name;
    std::string url;
    std::string error_start;
  };
  server.serve("/away", Route{.status = 302, .location = "http://updates.example.test/feed"});
  // One byte over the limit, 1048577 in all, and sent in pieces of 65536. The body is only spaces,
  // so an error about JSON instead of size would show that the limit was not applied.
  server.serve("/huge", Route{.status = 200, .body = std::string(kMaxFeedBytes + 1, ' '), .piece = 65536});
  for (const Case& c : std::vector<Case>{
           {"plain http elsewhere", "http://updates.example.test/feed",
            "Could not reach the update feed: Plain http is only allowed to this computer: "},
           {"a redirect to plain http elsewhere", server.url("/away"),
            "Could not reach the update feed: Redirect refused: http://updates.example.test/feed"},
           {"a file address", "file:///etc/passwd", "Could not reach the update feed: Unsupported protocol: "},
           {"over a mebibyte", server.url("/huge"), "Update feed too large (more than 1048576 bytes)"},
           {"nothing listening", "http://127.0.0.1:1/feed", "Could not reach the update feed: "},
       }) {
    SCOPED_TRACE(c.name);
    auto failed = fetch(c.url);
    ASSERT_FALSE(failed);
    // Only the start is compared, since some of these messages go on with details from the HTTP
    // library or the system.
    EXPECT_EQ(failed.error().find(c.error_start), 0u) << failed.error();
  }
  // Exactly the limit still reads (and is not JSON).
  server.serve("/limit", Route{.status = 200, .body = std::string(kMaxFeedBytes, ' ')});
  auto at_limit = fetch(server.url("/limit"));
  ASSERT_FALSE(at_limit);
  // A parse error proves that all 1048576 bytes got past the size check, so the limit itself is
  // still allowed.
  EXPECT_EQ(at_limit.error().find("Invalid update feed: parse error"), 0u) << at_limit.error();
}

}  // namespace
}  // namespace lumra::updater
