#pragma once
// The embedded interface as the manifest carries it: every file of the
// interface's production build, keyed by its path ("/index.html",
// "/assets/index-3f9a.js"), with the file's Brotli-compressed bytes, and the
// content-security hashes of the entry page's inline scripts.
#include <cstdint>
#include <span>
#include <string_view>

namespace lumra::manifest {

struct EmbeddedAsset {
  std::string_view key;
  std::span<const uint8_t> brotli;
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> entries;  // sorted by key
  std::span<const std::string_view> script_hashes;  // "'sha256-...'"
};

}  // namespace lumra::manifest
