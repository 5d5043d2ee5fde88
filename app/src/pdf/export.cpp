/*
 * Turns a tool call's arguments into a PDF file and answers with its path. The body comes from the
 * stored document or the given text, is converted to plain lines, and goes to generate_pdf() with
 * a path built from the title and the UTC time. Arguments are checked before the folder is
 * created, so a call without a source leaves nothing on disk.
 */
#include "pdf/export.h"

#include <ctime>

#include "content/html_to_lines.h"
#include "pdf/generate.h"

namespace lumra::pdf {
namespace {

std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The epoch gives "19700101_000000", so names with the same title sort by time.
std::string utc_stamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &tm);
  return buffer;
}

}  // namespace

std::string file_safe_title(const std::string& title) {
  std::string safe = title;
  // For example, "Q1/Q2 plan" becomes "Q1_Q2_plan". Other characters are kept as they are.
  for (char& c : safe) {
    if (c == ' ' || c == '/' || c == '\\') c = '_';
  }
  return safe;
}

Result<std::string> export_pdf(const nlohmann::json& args, const ExportContext& context) {
  const std::string title = text_arg(args, "title").value_or("Document");
  std::string content;
  // An id takes precedence over `content`. When no text can be had for it, the body is empty and
  // the PDF shows just the title.
  if (auto id = text_arg(args, "document_id")) {
    if (context.read_document) content = context.read_document(*id).value_or("");
  } else if (auto given = text_arg(args, "content")) {
    content = *given;
  } else {
    return fail("Error: provide document_id or content");
  }

  const std::filesystem::path exports = context.data_dir / "exports";
  std::error_code ec;
  std::filesystem::create_directories(exports, ec);
  if (ec) return fail("Failed to create exports directory: " + ec.message());

  const auto now = context.now ? context.now() : std::chrono::system_clock::now();
  const std::filesystem::path path = exports / (file_safe_title(title) + "_" + utc_stamp(now) + ".pdf");
  if (auto status = generate_pdf(title, content::document_text_for_export(content), path); !status) {
    return fail("PDF generation error: " + status.error());
  }
  return "PDF exported: " + path.string();
}

}  // namespace lumra::pdf
