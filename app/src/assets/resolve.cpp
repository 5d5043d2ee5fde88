/*
 * Turns the path of a request into the bytes and content type of one embedded entry.
 * resolve_request trims and decodes the path, then tries a row of candidate keys until lookup
 * finds one and brotli_decompress unpacks it. The content type is picked last, from the unpacked
 * bytes and the path asked for. Nothing is cached, so each call unpacks its entry again. The
 * entries are only read here and must be sorted by key.
 */
#include "assets/resolve.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "platform/logging.h"

namespace lumra::assets {
namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which percent_decode
// takes as "not an escape".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces every byte of an ill-formed UTF-8 sequence with U+FFFD.
std::string repair_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const text::DecodedChar c = text::decode_at(in, i);
    if (c.valid) out.append(in, i, c.size);
    else out += "\xEF\xBF\xBD";
    // The size is used for invalid input too, so it must not be zero or the loop would not end.
    i += c.size;
  }
  return out;
}

bool starts_with_bytes(std::string_view content, std::string_view prefix) {
  return content.size() >= prefix.size() && content.substr(0, prefix.size()) == prefix;
}

// Types recognised from the content's first bytes.
std::optional<std::string> sniff(std::string_view content) {
  using namespace std::string_view_literals;
  struct Signature {
    std::string_view magic;
    const char* type;
  };
  // The sv suffix keeps each literal's full length, so zero bytes inside a signature count. "\x00"
  // and "asm" are written apart because the a would otherwise be read as another hex digit.
  static const Signature kSignatures[] = {
      {"\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"\xFF\xD8\xFF"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"%PDF-"sv, "application/pdf"},
      {"wOFF"sv, "application/font-woff"},
      {"wOF2"sv, "application/font-woff"},
      {"\x00\x01\x00\x00\x00"sv, "application/font-sfnt"},
      {"OTTO"sv, "application/font-sfnt"},
      {"\x00" "asm"sv, "application/wasm"},
      {"PK\x03\x04"sv, "application/zip"},
      {"\x1F\x8B"sv, "application/gzip"},
      {"\x1A\x45\xDF\xA3"sv, "video/webm"},
  };
  for (const auto& s : kSignatures)
    if (starts_with_bytes(content, s.magic)) return s.type;
  if (content.size() >= 12 && content.substr(0, 4) == "RIFF" && content.substr(8, 4) == "WEBP") return "image/webp";
  if (content.size() >= 12 && content.substr(4, 4) == "ftyp") return "video/mp4";
  // HTML: a document-type declaration or an html element after white space.
  size_t start = 0;
  if (starts_with_bytes(content, "\xEF\xBB\xBF")) start = 3;
  while (start < content.size() && std::isspace(static_cast<unsigned char>(content[start]))) ++start;
  std::string_view rest = content.substr(start);
  if (text::ascii_istarts_with(rest, "<!doctype html") || text::ascii_istarts_with(rest, "<html")) return "text/html";
  return std::nullopt;
}

std::optional<std::string> lookup_logged(const manifest::EmbeddedAssets& assets, const std::string& path) {
  return lookup(assets, "/" + path);
}

}  // namespace

// Example: "%41" gives 4 * 16 + 1 = 65, the letter A. Decoded bytes are not scanned again, so
// "%2541" ends as "%41".
std::string percent_decode(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += path[i];
  }
  // Repair waits until all bytes are in place, since one character may be spread over several
  // escapes, as in "%E2%9C%93".
  return repair_utf8(bytes);
}

std::optional<std::string> brotli_decompress(std::span<const uint8_t> data) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  size_t available_in = data.size();
  const uint8_t* next_in = data.data();
  uint8_t buffer[65536];
  BrotliDecoderResult result;
  do {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Input that stops short ends the loop with a request for more input, so it is treated like
  // corrupt data.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::optional<std::string> lookup(const manifest::EmbeddedAssets& assets, std::string_view key) {
  // A binary search by byte order: entries out of order could be missed.
  auto it = std::lower_bound(assets.entries.begin(), assets.entries.end(), key,
                             [](const manifest::EmbeddedAsset& e, std::string_view k) { return e.key < k; });
  if (it == assets.entries.end() || it->key != key) return std::nullopt;
  return brotli_decompress(it->brotli);
}

std::string content_type_for(std::string_view requested_path, std::string_view content) {
  if (!requested_path.ends_with(".svg")) {
    if (auto sniffed = sniff(content); sniffed && *sniffed != "text/plain") return *sniffed;
  }
  // The last dot of the whole path counts, so "/a.b/c" has the extension "b/c", which matches no
  // row and falls to text/html. The comparison is case-sensitive.
  size_t dot = requested_path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : requested_path.substr(dot + 1);
  static const std::pair<std::string_view, const char*> kTypes[] = {
      {"js", "text/javascript"},   {"mjs", "text/javascript"},    {"css", "text/css"},
      {"less", "text/css"},        {"sass", "text/css"},          {"styl", "text/css"},
      {"html", "text/html"},       {"svg", "image/svg+xml"},      {"json", "application/json"},
      {"jsonld", "application/ld+json"}, {"csv", "text/csv"},     {"txt", "text/plain"},
      {"ico", "image/vnd.microsoft.icon"}, {"rtf", "application/rtf"}, {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"}};
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "text/html";
}

std::optional<ResolvedAsset> resolve_request(const manifest::EmbeddedAssets& assets, std::string_view raw_path) {
  auto log = log::get("lumra::assets");
  std::string_view trimmed = raw_path;
  // Trimmed before decoding, so a final "%2F" is not taken for the slash to remove.
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  std::string key = path;
  std::optional<std::string> bytes = lookup_logged(assets, key);
  // An entry that fails to decompress looks the same as a missing one and moves on to the next
  // candidate. For "/docs" the keys tried are "/docs", "/docs.html", "/docs/index.html" and at
  // last "/index.html".
  for (const std::string& fallback : {path + ".html", path + "/index.html", std::string("index.html")}) {
    if (bytes) break;
    log->debug("Asset `{}` not found; fallback to {}", path, fallback);
    key = fallback;
    bytes = lookup_logged(assets, key);
  }
  if (!bytes) {
    log->error("Asset `{}` not found; fallback to index.html failed: the entry page is missing", path);
    return std::nullopt;
  }
  ResolvedAsset out;
  out.key = "/" + key;
  // Typed by the path asked for, not by the key; a missing ".js" that gets the entry page is still
  // text/html when its content is recognised as HTML.
  out.content_type = content_type_for(path, *bytes);
  out.bytes = std::move(*bytes);
  return out;
}

}  // namespace lumra::assets
