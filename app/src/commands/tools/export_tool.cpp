// `export_pdf`: the PDF writer fed from the library, the slot held only for
// the document read.
#include "commands/tools/library_tools.h"
#include "documents/documents.h"
#include "pdf/export.h"
#include "state/app_state.h"

namespace lumra::tools {

ToolOutcome tool_export_pdf(const Json& args, const ToolContext& context) {
  pdf::ExportContext exports;
  exports.data_dir = context.data_dir;
  exports.now = [&] { return tool_now(context); };
  exports.read_document = [&](const std::string& id) -> std::optional<std::string> {
    if (!context.store) return std::nullopt;
    return state::with_store_or(
        *context.store,
        [&](const store::LocalStore& db) -> std::optional<std::string> {
          auto doc = store::doc_get(db, id);
          if (!doc) return std::nullopt;
          return doc->content;
        },
        [] { return std::optional<std::string>(); });
  };
  return ToolOutcome::from_result(pdf::export_pdf(args, exports));
}

}  // namespace lumra::tools
