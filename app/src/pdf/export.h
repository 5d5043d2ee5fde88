#pragma once
// The agent tool `export_pdf`: a stored document or given text written as a
// PDF into the `exports` folder of the application data directory.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::pdf {

struct ExportContext {
  std::filesystem::path data_dir;
  // The stored content of a document by id; none when there is no store,
  // the read fails or no such document exists. The caller holds the store
  // lock only inside this call.
  std::function<std::optional<std::string>(const std::string& id)> read_document;
  // The export time (UTC) for the file name; the system clock when unset.
  std::function<std::chrono::system_clock::time_point()> now;
};

// Arguments (non-text values count as absent): `document_id`, `content`,
// `title` (default "Document"). Answers "PDF exported: {path}", or fails
// with the text the model reads ("Error: provide document_id or content",
// "Failed to create exports directory: ...", "PDF generation error: ...").
// Stored HTML and editor JSON are turned into text lines first, so the PDF
// shows the document's words, not its markup.
Result<std::string> export_pdf(const nlohmann::json& args, const ExportContext& context);

// The title with spaces, slashes and backslashes made underscores, so the
// file name stays a single name inside `exports`.
std::string file_safe_title(const std::string& title);

}  // namespace lumra::pdf
