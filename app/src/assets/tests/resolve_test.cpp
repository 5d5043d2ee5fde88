/*
 * Checks path resolution, content types, decompression and the security headers against a small
 * fixture build. The tests share the constant table returned by table() and keep no state between
 * them, so they may run in any order. Expected keys and types name the fixture's own files, so
 * adding, renaming or removing one there means changing the lists here.
 */
#include "assets/resolve.h"

#include <gtest/gtest.h>

#include "assets/asset_table.h"
#include "assets/security_headers.h"

namespace lumra::assets {
namespace {

// The fixture build (tests/fixture_dist) embedded by the same build step
// as the real interface.
const manifest::EmbeddedAssets& table() { return embedded_assets(); }

TEST(AssetTable, EveryFileOfTheBuildIsAnEntryAndRoundTrips) {
  std::vector<std::string> keys;
  for (const auto& e : table().entries) keys.emplace_back(e.key);
  // The expected order is ascending byte order, the one lookup's binary search relies on, so this
  // comparison guards more than the set of names.
  EXPECT_EQ(keys, (std::vector<std::string>{"/about.html", "/assets/a b.txt", "/assets/data-789.json",
                                            "/assets/index-abc.css", "/assets/index-abc.js",
                                            "/assets/katex-456.ttf", "/assets/pdf.worker-def.mjs",
                                            "/assets/sora-latin-123.woff", "/assets/sora-latin-123.woff2",
                                            "/docs/index.html", "/favicon.svg", "/index.html"}));
  EXPECT_EQ(lookup(table(), "/assets/index-abc.js"), "export const x = 1;\n");
  EXPECT_FALSE(lookup(table(), "/assets/missing.js"));
  EXPECT_FALSE(lookup(table(), "assets/index-abc.js"));  // keys carry the leading slash
}

TEST(AssetTable, ScriptHashesOfInlineScripts) {
  // ASSERT stops the test here, because the next lines index the first hash.
  ASSERT_EQ(table().script_hashes.size(), 1u);
  // sha256 of: document.documentElement.dataset.theme="light";
  std::string hash(table().script_hashes[0]);
  EXPECT_TRUE(hash.starts_with("'sha256-")) << hash;
  // A SHA-256 digest is 32 bytes, which Base64 writes as 44 characters ending in one "=", followed
  // here by the closing quote.
  EXPECT_TRUE(hash.ends_with("='")) << hash;
}

TEST(SecurityHeaders, ScriptsOnlyFromTheAppAndItsBootScriptNeverFramed) {
  const std::string policy = content_security_policy(table());
  EXPECT_EQ(policy, "script-src 'self' " + std::string(table().script_hashes[0]) +
                        "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  // Catches source keywords such as 'unsafe-inline', which could let inline scripts run without a
  // matching hash.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
  auto headers = response_headers(table());
  // The headers are checked by position, so their order in response_headers matters to this test.
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Content-Security-Policy", policy}));
  EXPECT_EQ(headers[1].second, "DENY");
  // A build without inline scripts allows none.
  manifest::EmbeddedAssets bare{table().entries, {}};
  EXPECT_EQ(content_security_policy(bare),
            "script-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

// One row: the path as requested, the key of the entry that must answer, and the content type it
// must get.
struct ResolveCase {
  const char* request;
  const char* key;
  const char* type;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, PathsAndContentTypes) {
  const auto& c = GetParam();
  auto resolved = resolve_request(table(), c.request);
  // resolved is dereferenced below, so an empty result has to end the case here; the request is
  // printed to tell which row failed.
  ASSERT_TRUE(resolved) << c.request;
  EXPECT_EQ(resolved->key, c.key) << c.request;
  EXPECT_EQ(resolved->content_type, c.type) << c.request;
}

// The rows cover each step of the fallback: "/about" is found by adding ".html", "/docs" by adding
// "/index.html", and "/chat" ends at the entry page. "/%61bout" shows that decoding comes before
// the lookup, %61 being the letter a.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolve,
    ::testing::Values(
        ResolveCase{"/", "/index.html", "text/html"}, ResolveCase{"", "/index.html", "text/html"},
        ResolveCase{"/index.html", "/index.html", "text/html"},
        ResolveCase{"/chat", "/index.html", "text/html"}, ResolveCase{"/chat/", "/index.html", "text/html"},
        ResolveCase{"/editor/7d2c-41aa", "/index.html", "text/html"},
        ResolveCase{"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
        ResolveCase{"/assets/pdf.worker-def.mjs", "/assets/pdf.worker-def.mjs", "text/javascript"},
        ResolveCase{"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
        ResolveCase{"/assets/index-zzz.js", "/index.html", "text/html"},  // a stale hash gets the entry page
        ResolveCase{"/favicon.svg", "/favicon.svg", "image/svg+xml"},
        ResolveCase{"/assets/sora-latin-123.woff2", "/assets/sora-latin-123.woff2", "application/font-woff"},
        ResolveCase{"/assets/sora-latin-123.woff", "/assets/sora-latin-123.woff", "application/font-woff"},
        ResolveCase{"/assets/katex-456.ttf", "/assets/katex-456.ttf", "application/font-sfnt"},
        ResolveCase{"/assets/data-789.json", "/assets/data-789.json", "application/json"},
        ResolveCase{"/assets/a%20b.txt", "/assets/a b.txt", "text/plain"},
        ResolveCase{"/about", "/about.html", "text/html"}, ResolveCase{"/docs", "/docs/index.html", "text/html"},
        ResolveCase{"/docs/", "/docs/index.html", "text/html"},
        ResolveCase{"/%61bout", "/about.html", "text/html"}));

TEST(PercentDecode, DecodesAndRepairsInvalidUtf8) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("/%E2%9C%93"), "/\u2713");
  // 0xFF cannot occur in UTF-8, so this lone byte becomes one U+FFFD.
  EXPECT_EQ(percent_decode("/%FF"), "/\uFFFD");
  EXPECT_EQ(percent_decode("/%C3"), "/\uFFFD");  // a cut sequence
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");  // not escapes: kept as written
  EXPECT_EQ(percent_decode("/%2541"), "/%41");   // decoded once only
}

TEST(ContentType, SniffingAndExtensions) {
  EXPECT_EQ(content_type_for("/x.js", "<!DOCTYPE html><html>"), "text/html");  // content wins
  EXPECT_EQ(content_type_for("/x.svg", "<!doctype html>"), "image/svg+xml");   // svg is never sniffed
  EXPECT_EQ(content_type_for("/x.png", "\x89PNG\r\n\x1a\n...."), "image/png");
  // No signature and no dot leave text/html as the default.
  EXPECT_EQ(content_type_for("/x", "plain words"), "text/html");
  EXPECT_EQ(content_type_for("/x.ico", "..."), "image/vnd.microsoft.icon");
  EXPECT_EQ(content_type_for("/x.bin", "..."), "application/octet-stream");
  EXPECT_EQ(content_type_for("/x.jsonld", "{}"), "application/ld+json");
  EXPECT_EQ(content_type_for("/x.csv", "a,b"), "text/csv");
  EXPECT_EQ(content_type_for("/x.unknown", "..."), "text/html");
}

TEST(Resolve, MissingEntryPageFails) {
  // With no entries, each fallback up to "/index.html" fails and the result is empty.
  manifest::EmbeddedAssets empty{};
  EXPECT_FALSE(resolve_request(empty, "/chat"));
}

TEST(Brotli, CorruptDataGivesNothing) {
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  // Decoding must end in an empty optional and not in partial output.
  EXPECT_FALSE(brotli_decompress(junk));
}

}  // namespace
}  // namespace lumra::assets
