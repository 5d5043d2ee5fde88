/*
 * Reads the old spreadsheet file, passes each usable element to the caller's store operations, and
 * renames the file once at least one import succeeded. Elements are judged one by one, so a bad
 * entry does not stop the rest.
 */
#include "state/legacy_import.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "common/bounded_json.h"
#include "platform/logging.h"
#include "state/tool_metrics.h"

namespace lumra::state {
namespace {

// With `empty_counts` an empty text is kept, as for a title; without it the fallback replaces it,
// as for the two dates. A missing or non-text member takes the fallback either way.
std::string text_member_or(const nlohmann::json& object, const char* key, const std::string& fallback,
                           bool empty_counts) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return fallback;
  const auto& text = it->get_ref<const std::string&>();
  if (text.empty() && !empty_counts) return fallback;
  return text;
}

// The path as a quoted, escaped text, as the migration line shows it.
std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

size_t import_legacy_graphics(const std::filesystem::path& data_dir, const LegacySpreadsheetOps& ops) {
  const auto file = data_dir / "graphics.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json parsed = common::parse_bounded(text.str()).value;
  if (!parsed.is_array()) return 0;  // also covers invalid or too deep JSON and invalid UTF-8

  // Taken once, so all elements lacking a date in this run get the same one.
  const std::string now = now_rfc3339();
  size_t imported = 0;
  for (const auto& element : parsed) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    if (id == element.end() || !id->is_string()) continue;
    const std::string& sheet_id = id->get_ref<const std::string&>();
    // Makes a repeated run harmless: what is stored already is neither written again nor counted.
    if (ops.is_stored(sheet_id)) continue;
    std::string title = text_member_or(element, "title", "Untitled", true);
    std::string created = text_member_or(element, "createdAt", now, false);
    std::string updated = text_member_or(element, "updatedAt", now, false);
    if (ops.import(sheet_id, title, element, created, updated)) ++imported;
  }
  // With nothing imported the file keeps its name and is read again on the next call.
  if (imported == 0) return 0;

  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // The time in milliseconds keeps the backup's name apart from those of earlier runs.
  const auto backup = data_dir / ("graphics.json.migrated-" + std::to_string(ms));
  std::error_code ec;
  std::filesystem::rename(file, backup, ec);
  // A failed rename is not an error for the caller: the count is still returned, and the next call
  // finds the file again and skips the ids already stored.
  if (!ec) {
    log::get("lumra::state")
        ->info("Migrated {} spreadsheets from graphics.json to SQLite (backup: {})", imported, quoted(backup));
  }
  return imported;
}

}  // namespace lumra::state
