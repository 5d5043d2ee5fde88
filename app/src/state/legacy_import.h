#pragma once
// One-time import of the spreadsheets that older versions kept in
// "graphics.json" in the data folder. After a successful import the file
// is renamed to "graphics.json.migrated-{ms}" so it is not read again.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace lumra::state {

struct LegacySpreadsheetOps {
  // True when a spreadsheet with this id is stored already.
  std::function<bool(const std::string& id)> is_stored;
  std::function<Status(const std::string& id, const std::string& title, const nlohmann::json& data,
                       const std::string& created_at, const std::string& updated_at)>
      import;
};

// Imports every element with a text id that is not stored yet and answers
// how many were imported. Missing or unusable files import nothing.
size_t import_legacy_graphics(const std::filesystem::path& data_dir, const LegacySpreadsheetOps& ops);

}  // namespace lumra::state
