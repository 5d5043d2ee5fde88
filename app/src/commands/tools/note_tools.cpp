// The note tool (also reached as write_note) and the library search over
// passages, documents and notes.
#include <sqlite3.h>

#include "chunks/chunks.h"
#include "chunks/text_chunks.h"
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "common/text.h"
#include "notes/notes.h"
#include "store/json_text.h"
#include "store/sqlite.h"

namespace lumra::tools {
namespace {

// More candidates are fetched than shown because passages of the same source are dropped: eight
// candidates from three sources leave three passages.
constexpr std::uint32_t kChunkCandidates = 8;
constexpr std::size_t kPassagesShown = 5;
constexpr std::size_t kExcerptChars = 300;

// Tags go in with one statement of their own on the store's connection.
Result<int> update_note_tags(const store::LocalStore& s, const std::string& tags_text, const std::string& note_id) {
  // The whole update runs under the store's lock, so the change count read at the end belongs to
  // this statement and not to a later one on the same connection. The count is 0 when no note has
  // the id.
  return store::with_lock(s, [&](sqlite3* db) -> Result<int> {
    auto st = store::Stmt::prepare(db, "UPDATE notes SET tags = ?1 WHERE id = ?2");
    if (!st) return fail(st.error());
    st->bind(1, tags_text).bind(2, note_id);
    if (auto ran = st->run(); !ran) return fail(ran.error());
    return sqlite3_changes(db);
  });
}

// Only a to z are changed, without consulting the locale, so the bytes of multi-byte UTF-8
// characters pass through intact.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Passages, at most one per source, best first.
std::string passages_text(const std::vector<store::ContentChunk>& chunks) {
  // The pointers refer to elements of the caller's vector, which must stay unchanged while they
  // are in use.
  std::vector<const store::ContentChunk*> kept;
  for (const auto& chunk : chunks) {
    if (kept.size() == kPassagesShown) break;
    bool seen = false;
    // Since the input is ordered best first, the first passage met for a source is its best one.
    // Sources A, A, B keep the first A and B. The scan stays cheap because at most five passages
    // are kept.
    for (const auto* k : kept) seen = seen || k->source_id == chunk.source_id;
    if (!seen) kept.push_back(&chunk);
  }
  // The empty text tells tool_search_library to go on to documents and notes.
  if (kept.empty()) return "";
  std::string out = "📚 Found " + std::to_string(kept.size()) + " relevant content section(s):\n";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto& c = *kept[i];
    out += "  " + std::to_string(i + 1) + ". [" + ascii_upper(c.source_type) + ":" + c.source_id + "] " + c.title +
           " (chunk " + std::to_string(c.chunk_index) + ")\n";
    out += "    " + std::string(text::first_chars(c.content, kExcerptChars)) + "\n";
  }
  return out;
}

}  // namespace

ToolOutcome tool_create_note(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Untitled");
  const std::string body = a.text_or("content", "");
  const auto tags = a.texts("tags");
  const auto scope = a.scope_or_chat_project(context);

  return with_tool_store(context, "Created: " + title + " (local store unavailable)", [&](const store::LocalStore& db) {
    // The note must be created before its tags are written, because the tag update finds the row
    // by the new note's id.
    auto note = store::note_create(db, title, body, scope);
    if (!note) return ToolOutcome::failure("Created note '" + title + "' (save error: " + note.error() + ")");
    if (tags && !tags->empty()) {
      // The note is saved either way; tags that fail to write are left off.
      const std::string text = store::json_text(Json(*tags)).value_or("[]");
      (void)update_note_tags(db, text, note->id);
    }
    return ToolOutcome::success("Note saved: '" + title + "' (id: " + note->id + ")");
  });
}

ToolOutcome tool_search_library(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string query = a.text_or("query", "");
  // Quoted, the words are searched as text: "what's" or "Q3-report:" would
  // otherwise be full-text syntax errors and read as no match.
  const std::string match = store::fts5_quote_terms(query);

  return with_tool_store(
      context, "Library search: '" + query + "' — local store unavailable", [&](const store::LocalStore& db) {
        // Passages win: when at least one is found, they are the whole answer and the document and
        // note searches do not run. A failed passage search is treated like an empty one and falls
        // through to them.
        if (auto chunks = store::chunk_search(db, match, kChunkCandidates)) {
          if (std::string passages = passages_text(*chunks); !passages.empty()) return ToolOutcome::success(passages);
        }
        std::string out;
        // Documents and notes get both forms of the query, the quoted terms and the raw text. Each
        // search adds its own section, so either may be absent from the answer.
        if (auto docs = store::doc_search_rag(db, match, query); docs && !docs->empty()) {
          out += "📄 Documents (" + std::to_string(docs->size()) + "):\n";
          for (const auto& d : *docs) {
            out += "  - [DOC:" + d.id + "] " + d.title + " [" + d.doc_type + "]\n    Snippet: " + d.snippet + "\n";
          }
        }
        if (auto notes = store::note_search_rag(db, match, query); notes && !notes->empty()) {
          out += "\n📝 Notes (" + std::to_string(notes->size()) + "):\n";
          for (const auto& n : *notes)
            out += "  - [NOTE:" + n.id + "] " + n.title + "\n    Snippet: " + n.snippet + "\n";
        }
        if (out.empty()) {
          // Finding nothing counts as a success, with a text that tells the model how to go on.
          return ToolOutcome::success("No documents or notes found matching '" + query +
                                      "'. Try different search terms or be more specific.");
        }
        return ToolOutcome::success(out);
      });
}

}  // namespace lumra::tools
