/*
 * Fixes the values the application ships with: identity, window, icon pixels and updater settings,
 * all but the icon and the endpoint read through build_app_context. The version tests cover which
 * texts parse and how parsed versions are ordered.
 */
#include <gtest/gtest.h>

#include "manifest/app_manifest.h"

namespace lumra::manifest {
namespace {

TEST(Manifest, IdentityAndWindow) {
  auto context = build_app_context({}, UpdaterConfig{});
  const AppManifest& m = context.manifest;
  EXPECT_EQ(m.product_name, "LUMRA AI");
  EXPECT_EQ(m.version.text(), "0.1.17");
  EXPECT_EQ(m.identifier, "ai.lumra.app");
  EXPECT_EQ(m.package_name, "lumra-ai");
  EXPECT_EQ(m.description, "LUMRA AI — Consumer App");
  EXPECT_EQ(m.frontend_dist, "../dist");
  EXPECT_TRUE(m.content_security_policy.empty());
  ASSERT_EQ(m.windows.size(), 1u);
  const WindowConfig& w = m.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "LUMRA AI");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.has_max_size);
  EXPECT_FALSE(w.centered);
  EXPECT_TRUE(w.resizable && w.maximizable && w.decorations && w.visible);
  EXPECT_EQ(m.bundle_icons.front(), "icons/32x32.png");
}

TEST(Manifest, WindowIconIsA32PixelDarkSquareWithGold) {
  auto icon = render_window_icon();
  ASSERT_EQ(icon.size(), 4096u);
  // Pixels are stored row by row with four bytes each, so this points at the red byte, and index 3
  // is the alpha.
  auto px = [&](int x, int y) { return &icon[(y * 32 + x) * 4]; };
  EXPECT_EQ(px(0, 0)[3], 0);  // rounded corner stays transparent
  // Row 16 crosses the straight part of the side, and the leftmost sparkle starts at x = 10.5 - 5
  // = 5.5, so this pixel is pure background.
  const uint8_t* edge = px(2, 16);  // dark background near the left edge
  EXPECT_EQ(edge[0], 0x0B);
  EXPECT_EQ(edge[1], 0x0D);
  EXPECT_EQ(edge[2], 0x10);
  EXPECT_EQ(edge[3], 255);
  // All 16 sample points of this pixel lie inside the sparkle, so the gold is unmixed and can be
  // compared exactly.
  const uint8_t* sparkle = px(16, 11);  // centre of the large sparkle
  EXPECT_EQ(sparkle[0], 0xE7);
  EXPECT_EQ(sparkle[1], 0xAC);
  EXPECT_EQ(sparkle[2], 0x1E);
}

TEST(Manifest, UpdaterSection) {
  auto none = updater_config("", "");
  EXPECT_TRUE(none.endpoints.empty());
  std::string key(152, 'A');
  auto config = updater_config("updates.example.test", key);
  ASSERT_EQ(config.endpoints.size(), 1u);
  EXPECT_EQ(config.endpoints[0], "https://updates.example.test/functions/v1/update-manifest?channel=stable");
  EXPECT_EQ(build_app_context({}, config).manifest.updater.pubkey, key);
}

// Constructing the UpdaterConfig succeeds in these cases; the check sits in build_app_context,
// which throws.
TEST(Manifest, UnusableUpdaterSectionFailsTheBuild) {
  EXPECT_THROW(build_app_context({}, UpdaterConfig{{"http://plain.test/x"}, ""}), std::runtime_error);
  EXPECT_THROW(build_app_context({}, UpdaterConfig{{}, "short"}), std::runtime_error);
  // Still 152 characters, like the key accepted above, so the "!" is what gets it refused.
  EXPECT_THROW(build_app_context({}, UpdaterConfig{{}, std::string(151, 'A') + "!"}), std::runtime_error);
}

TEST(SemVer, ParseAndCompare) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const auto& c : {Case{"0.1.17", true}, Case{"1.2.3-beta.1+build.5", true}, Case{"01.2.3", false},
                        Case{"1.2", false}, Case{"1.2.3-", false}, Case{"1.2.3-01", false}, Case{"v1.2.3", false}}) {
    EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
  }
  EXPECT_EQ(parse_semver("1.2.3-beta.1+build.5")->text(), "1.2.3-beta.1+build.5");
  // Dereferences both results unchecked, so pass only versions that parse.
  auto lt = [](const char* a, const char* b) { return compare(*parse_semver(a), *parse_semver(b)) < 0; };
  EXPECT_TRUE(lt("0.1.17", "0.1.18"));
  // Numbers compare by value: as text, "17" would sort before "9".
  EXPECT_TRUE(lt("0.1.9", "0.1.17"));
  EXPECT_TRUE(lt("1.0.0-alpha", "1.0.0"));
  // A numeric identifier ranks below one with letters.
  EXPECT_TRUE(lt("1.0.0-alpha.1", "1.0.0-alpha.beta"));
  EXPECT_TRUE(lt("1.0.0-beta.2", "1.0.0-beta.11"));
  EXPECT_EQ(compare(*parse_semver("1.0.0+a"), *parse_semver("1.0.0+b")), 0);
}

}  // namespace
}  // namespace lumra::manifest
