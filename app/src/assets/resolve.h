#pragma once
// Answering a request for a path of the embedded interface: which entry
// serves it (routes of the single-page interface get the entry page) and
// with which content type.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "manifest/embedded_assets.h"

namespace lumra::assets {

struct ResolvedAsset {
  std::string key;           // the entry that answered
  std::string bytes;         // decompressed
  std::string content_type;
};

// Percent-decodes; bytes that are not valid UTF-8 become U+FFFD.
std::string percent_decode(std::string_view path);

// The decompressed content of the entry with exactly this key.
std::optional<std::string> lookup(const manifest::EmbeddedAssets& assets, std::string_view key);

// Resolves a request path: one trailing "/" removed, percent-decoded, ""
// meaning "index.html"; then the path, path + ".html", path +
// "/index.html" and finally "index.html". Nothing when even the entry page
// is missing.
std::optional<ResolvedAsset> resolve_request(const manifest::EmbeddedAssets& assets, std::string_view path);

// The content type: from the content's leading bytes unless the requested
// path ends in ".svg", else from the requested path's extension.
std::string content_type_for(std::string_view requested_path, std::string_view content);

// Brotli decompression of one entry; nothing for corrupt data.
std::optional<std::string> brotli_decompress(std::span<const uint8_t> data);

}  // namespace lumra::assets
