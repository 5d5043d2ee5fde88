/*
 * Reads the charset label out of a Content-Type and uses it to turn a body into UTF-8. Bodies
 * labelled UTF-8 or not at all go straight to the lossy decoder; for other labels ICU converts to
 * UTF-16 and from there to UTF-8. When ICU reports a failure, the lossy decoder takes the original
 * bytes instead.
 */
#include "web/charset.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

#include "common/text.h"

namespace lumra::web {
namespace {

// Without the blanks (space, tab) that may stand around a parameter.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string charset_of(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    const std::size_t next = rest.find(';');
    std::string_view param = trim_blanks(rest.substr(0, next));
    // next counts from pos + 1, so it is turned back into an index of content_type. This comes
    // before the continue below, which would otherwise repeat the same parameter.
    pos = next == std::string_view::npos ? std::string_view::npos : pos + 1 + next;
    const std::size_t eq = param.find('=');
    if (eq == std::string_view::npos || text::ascii_lower(trim_blanks(param.substr(0, eq))) != "charset") continue;
    std::string_view value = trim_blanks(param.substr(eq + 1));
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return text::ascii_lower(value);
  }
  return "";
}

std::string decode_body(std::string_view bytes, std::string_view content_type) {
  std::string charset = charset_of(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return text::utf8_lossy(bytes);
  // As browsers read them: pages labelled Latin-1 or ASCII are Windows-1252.
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "l1" || charset == "us-ascii" ||
      charset == "ascii" || charset == "iso8859-1" || charset == "cp1252")
    charset = "windows-1252";
  UErrorCode status = U_ZERO_ERROR;
  // The deleter closes the converter on each return below.
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.c_str(), &status), ucnv_close);
  if (U_FAILURE(status) || !converter) return text::utf8_lossy(bytes);
  // ICU takes the length as int32_t, so it is capped before the cast.
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                          converter.get(), status);
  if (U_FAILURE(status)) return text::utf8_lossy(bytes);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace lumra::web
