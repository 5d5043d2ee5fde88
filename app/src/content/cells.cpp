/*
 * Converts between column numbers and letters and reads A1-style references. Parsing a range and
 * testing a cell against one both go through read_cell_ref, which collects letters and digits
 * wherever they stand in the text. The test then compares columns as numbers from
 * col_letter_to_index, so letters which that function rejects match no range.
 */
#include "content/cells.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>

#include "common/text.h"

namespace lumra::content {

std::string col_index_to_letter(std::int32_t index) {
  std::string letters;
  std::int64_t n = index < 0 ? 0 : index;
  while (true) {
    // The last letter is found first, hence the insert at the front. Index 27: 27 % 26 = 1 gives
    // B, then 27 / 26 - 1 = 0 gives A, so "AB".
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    if (n <= 25) break;
    // Without the - 1, index 26 would read "BA" instead of "AA", as there is no letter for zero.
    n = n / 26 - 1;
  }
  return letters;
}

std::optional<std::uint64_t> col_letter_to_index(std::string_view letters) {
  if (letters.empty()) return std::nullopt;
  std::uint64_t value = 0;  // bijective value, A = 1
  for (char c : letters) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A' + 1;
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 1;
    else return std::nullopt;
    // Tested before the multiplication: 2^53 times 26 is far below 2^64, so the value cannot wrap
    // however long the text is.
    if (value > (std::uint64_t{1} << 53)) return std::nullopt;
    value = value * 26 + static_cast<std::uint64_t>(digit);
  }
  // "AB" is 1 * 26 + 2 = 28, less 1 for the 0-based index 27.
  return value - 1;
}

CellRef read_cell_ref(std::string_view text) {
  icu::UnicodeString letters;
  std::string digits;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const text::DecodedChar c = text::decode_at(text, pos);
    const char32_t cp = c.code;
    pos += c.size;
    if (u_isUAlphabetic(static_cast<UChar32>(cp))) {
      letters.append(static_cast<UChar32>(cp));
    } else {
      const auto type = u_charType(static_cast<UChar32>(cp));
      if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
        // Digits are joined across anything between them, so "A1B2" reads as letters "AB" and row
        // 12.
        digits.append(text.substr(start, pos - start));
      }
    }
  }
  CellRef ref;
  letters.toUpper(icu::Locale::getRoot()).toUTF8String(ref.letters);
  std::uint32_t row = 0;
  // Non-ASCII digits make from_chars stop early, so the row counts as 0.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  // A row too large for 32 bits sets ec; it too leaves the row at 0, which parse_cell_range
  // refuses.
  if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) ref.row = row;
  return ref;
}

std::optional<CellRange> parse_cell_range(std::string_view range) {
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos || range.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const CellRef start = read_cell_ref(range.substr(0, colon));
  const CellRef end = read_cell_ref(range.substr(colon + 1));
  if (start.letters.empty() || end.letters.empty() || start.row == 0 || end.row == 0) {
    return std::nullopt;
  }
  return CellRange{start.letters, start.row, end.letters, end.row};
}

bool cell_range_contains(const CellRange& range, std::string_view cell_key) {
  const CellRef cell = read_cell_ref(cell_key);
  const auto col = col_letter_to_index(cell.letters);
  const auto first = col_letter_to_index(range.start_col);
  const auto last = col_letter_to_index(range.end_col);
  if (!col || !first || !last) return false;
  // A reversed range such as C10:A1 holds no cell, since no column is both at least 2 and at most
  // 0.
  return *first <= *col && *col <= *last && range.start_row <= cell.row && cell.row <= range.end_row;
}

}  // namespace lumra::content
