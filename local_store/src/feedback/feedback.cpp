/*
 * Records ratings of answers and puts tags on conversations. Both writers do their work inside
 * with_lock on the handle it passes in, and leave with the first error they meet. feedback_create
 * inserts a row and then reads back the time the database gave it. conv_tag reads the
 * conversation's metadata, changes one list in it and writes the whole JSON text back, so the read
 * and the write must stay under the same hold of the lock or a change made between them would be
 * lost.
 */
#include "feedback/feedback.h"

#include "conversations/conversations.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/sqlite.h"

namespace lumra::store {

// ordered_json keeps the keys in the order written here; plain json would sort them by name.
nlohmann::ordered_json to_json(const FeedbackRecord& f) {
  return {{"id", f.id},
          {"prompt", f.prompt},
          {"response", f.response},
          {"rating", f.rating},
          {"scope_domain", f.scope_domain},
          {"doc_type", f.doc_type},
          {"synced", f.synced},
          {"created_at", f.created_at}};
}

Result<FeedbackRecord> feedback_create(const LocalStore& store, std::string_view prompt, std::string_view response,
                                       std::string_view rating, std::string_view scope_domain,
                                       std::string_view doc_type) {
  // synced and created_at are not part of the INSERT, so the table fills them in. created_at stays
  // empty until it is read back below, whereas synced is not read back, so the false here has to
  // agree with the table's default.
  FeedbackRecord f{new_id(),          std::string(prompt),   std::string(response), std::string(rating),
                   std::string(scope_domain), std::string(doc_type), false, {}};
  return with_lock(store, [&](sqlite3* db) -> Result<FeedbackRecord> {
    auto ins = Stmt::prepare(db,
                             "INSERT INTO feedback (id, prompt, response, rating, scope_domain, doc_type) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!ins) return fail(ins.error());
    ins->bind(1, f.id).bind(2, f.prompt).bind(3, f.response).bind(4, f.rating).bind(5, f.scope_domain);
    ins->bind(6, f.doc_type);
    if (auto s = ins->run(); !s) return fail(s.error());
    auto sel = Stmt::prepare(db, "SELECT created_at FROM feedback WHERE id = ?1");
    if (!sel) return fail(sel.error());
    sel->bind(1, f.id);
    if (auto s = sel->first_row(); !s) return fail(s.error());
    auto created = sel->text(0);
    if (!created) return fail(created.error());
    f.created_at = std::move(*created);
    return f;
  });
}

Status conv_tag(const LocalStore& store, std::string_view conversation_id, std::string_view tag_type,
                const std::optional<std::string>& note) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto sel = Stmt::prepare(db, "SELECT metadata FROM conversations WHERE id = ?1");
    if (!sel) return fail(sel.error());
    sel->bind(1, conversation_id);
    // step has three outcomes: an error, no row, or a row. They are told apart here so that an
    // unknown id gets its own message instead of a general query error.
    auto row = sel->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(std::string(kConversationNotFound));
    auto stored = sel->text(0);
    if (!stored) return fail(stored.error());
    // Text that does not parse and a stored null both count as an empty object, so tagging goes
    // ahead and the write below replaces them.
    nlohmann::json metadata = parse_json_or(*stored, nlohmann::json::object());
    if (metadata.is_null()) metadata = nlohmann::json::object();
    // There is no key to put the list under in an array or a scalar; refuse
    // rather than overwrite what is stored.
    if (!metadata.is_object()) return fail("Conversation metadata is not a JSON object");
    std::string now = now_rfc3339();

    nlohmann::json tags = nlohmann::json::array();
    // A session_tags value that is not a list, such as "text", is dropped and a new list started.
    if (auto it = metadata.find("session_tags"); it != metadata.end() && it->is_array()) tags = *it;
    bool present = false;
    // Entries of other shapes are passed over but kept: in [1,{"type":2}] neither one matches. The
    // is_string test has to come first because get<std::string> throws on a number. The match is
    // exact, so "Feature-Request" does not count as "feature-request".
    for (const auto& t : tags) {
      if (t.is_object()) {
        auto type = t.find("type");
        if (type != t.end() && type->is_string() && type->get<std::string>() == tag_type) present = true;
      }
    }
    if (!present) {
      tags.push_back({{"type", std::string(tag_type)},
                      {"note", note ? nlohmann::json(*note) : nlohmann::json()},
                      {"at", now}});
    }
    // The list is written back even when the tag was already there. A repeated tag therefore moves
    // updated_at, while the first note and time stay and the new note is not stored.
    metadata["session_tags"] = std::move(tags);
    auto text = json_text(metadata);
    if (!text) return fail(text.error());
    return update_field(db, "UPDATE conversations SET metadata = ?1, updated_at = ?2 WHERE id = ?3", *text, now,
                        conversation_id);
  });
}

}  // namespace lumra::store
