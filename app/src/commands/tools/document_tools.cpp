// The document tools: create, edit, append to, delete, read and list the
// user's documents.
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "common/text.h"
#include "content/html_text.h"
#include "content/lexical.h"
#include "content/markdown.h"
#include "documents/documents.h"
#include "notes/notes.h"

namespace lumra::tools {
namespace {

// The two read limits count characters, not bytes; the two list limits count entries printed,
// while the totals in the text still cover the whole list.
constexpr std::size_t kReadDocumentChars = 10000;
constexpr std::size_t kReadDocumentsChars = 8000;
constexpr std::size_t kAvailableListed = 15;
constexpr std::size_t kDocumentsListed = 50;

// Gives for example "Document updated: 'Plan' (id: d1)". Title and id come from the document the
// store answered, so a rename in the same call shows the new title.
std::string quoted_item(std::string_view verb, const store::Document& doc) {
  return std::string(verb) + " '" + doc.title + "' (id: " + doc.id + ")";
}

// The listing that helps the model find the id it meant.
std::string available_documents(const std::string& id, const std::vector<store::DocumentSummary>& docs) {
  // With 18 documents, 15 are numbered from 1 and the line after them says "... and 3 more".
  std::string out = "Error: document '" + id + "' does not exist (no such id). Available documents:\n";
  for (std::size_t i = 0; i < docs.size() && i < kAvailableListed; ++i) {
    out += std::to_string(i + 1) + ". '" + docs[i].title + "' (id: " + docs[i].id + ")\n";
  }
  if (docs.size() > kAvailableListed) out += "... and " + std::to_string(docs.size() - kAvailableListed) + " more\n";
  out += "Use one of these exact ids, or list_scopes if you meant a different project.";
  return out;
}

// Takes off one prefix at most, in capitals only: "DOC:42" becomes "42", "DOC:NOTE:42" becomes
// "NOTE:42". The answer is a view into `id`, so the caller's string must outlive it.
std::string_view without_kind_prefix(std::string_view id) {
  for (std::string_view prefix : {"DOC:", "NOTE:"}) {
    if (id.starts_with(prefix)) return id.substr(prefix.size());
  }
  return id;
}

}  // namespace

// Creates a document, or, when the context names an open one, writes the content into that
// instead. Arguments are read and the content converted before the store is asked for, so the
// callback does store work only.
ToolOutcome tool_create_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Untitled");
  const std::string converted = content::normalize_doc_content(a.text_or("content", ""), a.text_or("format", "document"));
  const auto scope = a.scope_or_chat_project(context);
  const auto& open = context.open_document_id;

  return with_tool_store(context, "Created: " + title + " (local store unavailable)", [&](const store::LocalStore& db) {
    if (open && !open->empty()) {
      // Writing into the document the user has open: its title stays unless
      // the model named one.
      std::optional<std::string> new_title;
      // "Untitled" is also the default for a missing title, so a model that names it outright is
      // treated as having named none.
      if (!title.empty() && title != "Untitled") new_title = title;
      auto doc = store::doc_update(db, *open, new_title, converted, std::nullopt);
      if (!doc) return ToolOutcome::failure("Error updating document: " + doc.error());
      emit_doc_updated(context, doc->id);
      return ToolOutcome::success(quoted_item("Document updated:", *doc));
    }
    // Only a new document takes `scope`; the branch above leaves it unused.
    auto doc = store::doc_create(db, title, "document", converted, scope);
    if (!doc) return ToolOutcome::failure("Created document '" + title + "' (save error: " + doc.error() + ")");
    return ToolOutcome::success("Document created: '" + title + "' (id: " + doc->id + ")");
  });
}

// Changes just the fields the model gave: `title`, `converted` and `status` stay empty optionals
// when their argument is missing. Given content goes in as the whole new content, not as an
// addition.
ToolOutcome tool_edit_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.document_or_open(context);
  if (!id) return ToolOutcome::failure("Error: document_id is required");
  const auto title = a.text("title");
  std::optional<std::string> converted;
  // Missing content leaves `converted` unset, which is not the same as an empty text: that one
  // would be handed to the store as the new content.
  if (auto given = a.text("content")) converted = content::normalize_doc_content(*given, "document");
  const auto status = a.text("status");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = store::doc_update(db, *id, title, converted, status);
    if (!doc) return ToolOutcome::failure("Error updating document: " + doc.error());
    emit_doc_updated(context, doc->id);
    return ToolOutcome::success(quoted_item("Document updated:", *doc));
  });
}

// Joins new content to a stored document by reading it, building the whole text and writing that
// back. Without an id in the arguments it can fall back to the open document.
ToolOutcome tool_append_to_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.document_or_open(context);
  if (!id) return ToolOutcome::failure("Error: document_id is required");
  const std::string addition = content::normalize_doc_content(a.text_or("content", ""), "markdown");
  // Tested after conversion, so content that converts to nothing is refused too, before the store
  // is touched.
  if (addition.empty()) return ToolOutcome::failure("Error: content is required");
  const std::string position = a.text_or("position", "end");
  const bool new_page = a.boolean("new_page");

  // Read and write share one callback, so the text written back is built on the content just read.
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = store::doc_get(db, *id);
    if (!doc) return ToolOutcome::failure("Error: document not found — " + doc.error());
    // Editor JSON is rendered first, so the document stays one HTML text.
    const std::string existing =
        content::is_lexical_json(doc->content) ? content::lexical_json_to_html(doc->content) : doc->content;
    // Title and status are passed as unset; only the content is given to the store.
    auto updated = store::doc_update(db, *id, std::nullopt,
                                     content::append_doc_html(existing, addition, position, new_page), std::nullopt);
    if (!updated) return ToolOutcome::failure("Error appending to document: " + updated.error());
    emit_doc_updated(context, updated->id);
    return ToolOutcome::success(quoted_item(new_page ? "New page appended to" : "Content appended to", *updated));
  });
}

// Demands an explicit id: unlike edit and append, it does not fall back to the open document, so a
// call that forgot the id deletes nothing.
ToolOutcome tool_delete_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("document_id");
  if (!id) return ToolOutcome::failure("Error: document_id is required");

  // The return type is spelled out because the last return is a braced list, from which a lambda
  // cannot deduce one.
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) -> ToolOutcome {
    // Deleting an unknown id is no store error, but nothing was deleted.
    auto existed = store::doc_exists(db, *id);
    if (!existed) return ToolOutcome::failure("Error deleting document: " + existed.error());
    // Existence is asked before this call because the answer afterwards could not tell a document
    // just deleted from one that was never there.
    if (auto deleted = store::doc_delete(db, *id); !deleted)
      return ToolOutcome::failure("Error deleting document: " + deleted.error());
    return {"Document deleted (id: " + *id + ")", *existed};
  });
}

// Reads one document under a short head of title, type, status and date. When the lookup fails,
// the answer lists the stored documents so that the model can retry with a real id.
ToolOutcome tool_read_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("document_id");
  if (!id) return ToolOutcome::failure("Error: document_id is required");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = store::doc_get(db, *id);
    if (!doc) {
      // No scope filter here, so the listing can also name documents of other projects. If it
      // fails or is empty, the lookup's own error is given instead.
      auto all = store::doc_list(db, std::nullopt);
      if (!all || all->empty()) return ToolOutcome::failure("Error: document not found — " + doc.error());
      return ToolOutcome::failure(available_documents(*id, *all));
    }
    std::string out = "Document: '" + doc->title + "'\n";
    out += "Type: " + doc->doc_type + " | Status: " + doc->status + "\n";
    out += "Updated: " + doc->updated_at + "\n---\n";
    out += content::char_safe_truncate(doc->content, kReadDocumentChars);
    // The note appears only past the limit: 10000 characters come out whole without it, 10001 are
    // cut and marked.
    if (text::char_count(doc->content) > kReadDocumentChars) {
      out += "\n[Truncated — showing first " + std::to_string(kReadDocumentChars) + " characters]";
    }
    return ToolOutcome::success(out);
  });
}

// Reads several documents or notes into one text, in the order asked for; an id given twice is
// read twice. An id that is not found gets its own line and does not stop the rest.
ToolOutcome tool_read_documents(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto ids = a.texts("ids");
  if (!ids || ids->empty()) return ToolOutcome::failure("Error: provide ids as array, e.g. {\"ids\": [\"doc-uuid\"]}");

  return with_tool_store(context, "Local store unavailable", [&](const store::LocalStore& db) {
    std::string out;
    for (const std::string& given : *ids) {
      const std::string id(without_kind_prefix(given));
      // The prefix was dropped and does not choose the kind: each id is tried as a document first
      // and as a note only when that fails.
      if (auto doc = store::doc_get(db, id)) {
        out += "---\nDocument: " + doc->title + " [" + id + "]\nType: " + doc->doc_type +
               "\nUpdated: " + doc->updated_at + "\n---\n";
        const std::size_t chars = text::char_count(doc->content);
        // Only documents are cut, and the mark gives their full length; a note's content is added
        // whole.
        if (chars > kReadDocumentsChars) {
          out += content::char_safe_truncate(doc->content, kReadDocumentsChars) + " [truncated, " +
                 std::to_string(chars) + " total chars]";
        } else {
          out += doc->content;
        }
        out += "\n";
      } else if (auto note = store::note_get(db, id)) {
        out += "---\nNote: " + note->title + " [" + id + "]\nUpdated: " + note->updated_at + "\n---\n" + note->content +
               "\n";
      } else {
        out += "Document/Note '" + id + "' not found.\n";
      }
    }
    if (text::trim(out).empty()) return ToolOutcome::success("No documents found for the requested IDs.");
    return ToolOutcome::success(out);
  });
}

ToolOutcome tool_list_documents(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto scope = a.filter("scope_id");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto docs = store::doc_list(db, scope);
    if (!docs) return ToolOutcome::failure("Error listing documents: " + docs.error());
    if (docs->empty()) return ToolOutcome::success("No documents found.");
    // The head counts what the store answered, not what is printed: with 53 documents it says 53,
    // then come 50 lines and "... and 3 more".
    std::string out = "Documents (" + std::to_string(docs->size()) + " total):\n---\n";
    for (std::size_t i = 0; i < docs->size() && i < kDocumentsListed; ++i) {
      const auto& d = (*docs)[i];
      out += std::to_string(i + 1) + ". '" + d.title + "' (id: " + d.id + ", type: " + d.doc_type +
             ", status: " + d.status + ", updated: " + d.updated_at + ")\n";
    }
    if (docs->size() > kDocumentsListed)
      out += "... and " + std::to_string(docs->size() - kDocumentsListed) + " more\n";
    return ToolOutcome::success(out);
  });
}

}  // namespace lumra::tools
