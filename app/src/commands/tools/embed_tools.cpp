// The embed tools: a chart, diagram, spreadsheet or presentation block
// appended to a stored document, read and written in one hold of the slot.
#include "commands/tools/embed_blocks.h"
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "content/lexical.h"
#include "documents/documents.h"
#include "presentations/presentations.h"
#include "spreadsheets/spreadsheets.h"

namespace lumra::tools {
namespace {

// The stored content as HTML: editor JSON is rendered first, or appending
// a block would leave a text that is neither JSON nor HTML.
std::string stored_html(const store::Document& doc) {
  // The content itself decides, not the document's type. Text that is not editor JSON is returned
  // as it stands.
  return content::is_lexical_json(doc.content) ? content::lexical_json_to_html(doc.content) : doc.content;
}

// Reads the document, joins the block and writes it back; answers the
// updated document or the tool's error text.
Result<store::Document> write_with_block(const store::LocalStore& s, const std::string& doc_id,
                                         std::string_view joiner, const std::string& block,
                                         std::string_view error_prefix) {
  // Runs inside the caller's store callback, so the block is joined to the content just read.
  auto doc = store::doc_get(s, doc_id);
  if (!doc) return fail("Error: document not found — " + doc.error());
  // Title and status are passed as unset, so only the content is given to the store. The joiner
  // comes between the old content and the block, on top of the line feeds the block begins with.
  auto updated = store::doc_update(s, doc_id, std::nullopt, stored_html(*doc) + std::string(joiner) + block, std::nullopt);
  // The prefix is put before a failed write only; a failed read has its own full text. Callers can
  // therefore pass `doc.error()` on to the model unchanged.
  if (!updated) return fail(std::string(error_prefix) + updated.error());
  return updated;
}

}  // namespace

// Only the document id is required; type and title have defaults, and labels and values may be
// missing. The block is built before the store is asked for.
ToolOutcome tool_embed_chart(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto doc_id = a.required("document_id");
  if (!doc_id) return ToolOutcome::failure("Error: document_id is required");
  const std::string chart_type = a.text_or("chart_type", "bar");
  const std::string title = a.text_or("title", "Chart");
  const std::string values = a.text_or("values", "");
  const std::string block = chart_block(chart_type, title, a.text_or("labels", ""), values);

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = write_with_block(db, *doc_id, "", block, "Error embedding chart: ");
    if (!doc) return ToolOutcome::failure(doc.error());
    // The number of points is counted from the commas in `values`: "3,5,9" is reported as 3 data
    // points.
    return ToolOutcome::success("Chart '" + title + "' embedded in document '" + doc->title + "' (" + chart_type +
                                ", " + std::to_string(chart_point_count(values)) + " data points)");
  });
}

// Needs both an id and the Mermaid text, since there is no default diagram to fall back on.
ToolOutcome tool_embed_diagram(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto doc_id = a.required("document_id");
  if (!doc_id) return ToolOutcome::failure("Error: document_id is required");
  // Used in the reply alone; the block carries just the title and the Mermaid text, which itself
  // says what kind of diagram it is.
  const std::string diagram_type = a.text_or("diagram_type", "flowchart");
  const std::string title = a.text_or("title", "Diagram");
  const auto mermaid = a.required("content");
  if (!mermaid) return ToolOutcome::failure("Error: diagram content (Mermaid syntax) is required");
  const std::string block = diagram_block(title, *mermaid);

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = write_with_block(db, *doc_id, "", block, "Error embedding diagram: ");
    if (!doc) return ToolOutcome::failure(doc.error());
    return ToolOutcome::success("Diagram '" + title + "' embedded in document '" + doc->title + "' (" + diagram_type +
                                ")");
  });
}

// Stores a reference, not the cells: the block holds the spreadsheet's id and its title at the
// time of embedding.
ToolOutcome tool_embed_spreadsheet(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto doc_id = a.required("document_id");
  if (!doc_id) return ToolOutcome::failure("Error: document_id is required");
  const auto sheet_id = a.required("spreadsheet_id");
  if (!sheet_id) return ToolOutcome::failure("Error: spreadsheet_id is required");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // Looked up before the document is written, so an unknown spreadsheet ends the call with the
    // document unchanged. The lookup also supplies the title, which the model does not give.
    auto sheet = store::spreadsheet_get(db, *sheet_id);
    if (!sheet) return ToolOutcome::failure("Error: spreadsheet not found");
    auto doc =
        write_with_block(db, *doc_id, "", spreadsheet_block(*sheet_id, sheet->title), "Error embedding spreadsheet: ");
    if (!doc) return ToolOutcome::failure(doc.error());
    return ToolOutcome::success("Spreadsheet '" + sheet->title + "' embedded in document '" + doc->title +
                                "' (id: " + *sheet_id + ")");
  });
}

ToolOutcome tool_embed_presentation(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto doc_id = a.required("document_id");
  const auto presentation_id = a.required("presentation_id");
  // Both ids are read first, so one message covers either being missing.
  if (!doc_id || !presentation_id) return ToolOutcome::failure("Error: document_id and presentation_id are required");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // A presentation that cannot be read still gets its card, untitled.
    auto presentation = store::presentation_get(db, *presentation_id);
    // An empty title leaves the card's heading as "Presentation: " with nothing after it. The id
    // in the card is the one the model gave, found or not.
    const std::string title = presentation ? presentation->title : "";
    // The only caller with a joiner: with the two line feeds the card begins with, four part it
    // from the content before.
    auto doc = write_with_block(db, *doc_id, "\n\n", presentation_block(*presentation_id, title),
                                "Error embedding presentation: ");
    if (!doc) return ToolOutcome::failure(doc.error());
    return ToolOutcome::success("Presentation embedded in '" + doc->title + "' (id: " + doc->id + ")");
  });
}

}  // namespace lumra::tools
