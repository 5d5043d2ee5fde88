/*
 * Stores conversations and their ordered messages in SQLite and derives a title from the first
 * user message. Each public operation takes the store's lock, prepares its statement inside it and
 * passes errors back as results. Reads go through one column list and one reader per table, which
 * must stay in step. Saving replaces all messages and appending continues the numbering; both run
 * in a transaction that inserts the messages, then updates the conversation's count, title and
 * time, and commits last.
 */
#include "conversations/conversations.h"

#include "common/text.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/rows.h"
#include "store/sqlite.h"

namespace lumra::store {

namespace {

// Two different measures: text of up to 80 bytes is kept whole, while the search for a cut in
// longer text starts after 80 decoded characters, which may be many more bytes.
constexpr std::size_t kTitleBytes = 80;
constexpr std::size_t kTitleChars = 80;

// read_conversation reads these columns by position, so a change of order here must be made there
// as well. The trailing space lets callers append their WHERE or ORDER BY.
constexpr const char* kConversationColumns =
    "SELECT id, title, context, deep_think, scope_id, quality_score, flagged_for_training, metadata, "
    "created_at, updated_at FROM conversations ";

// Fields are filled in the order of the struct's members. Column reads are not checked one by one;
// the single ok() test afterwards turns a failed read into an error before the record is handed
// out.
Result<Conversation> read_conversation(const Stmt& s) {
  Row r(s);
  Conversation c{r.text(0),     r.opt_text(1), r.text(2),
                 r.flag(3),     r.opt_text(4), r.opt_i32(5),
                 r.flag(6),     parse_json_or(r.text(7), nlohmann::json::object()),
                 r.text(8),     r.text(9)};
  if (!r.ok()) return fail(r.error());
  return c;
}

// The statement passed in must use ?1 for the value, ?2 for the time and ?3 for the id. The time
// is taken before the lock, so it marks the call and not the end of a wait.
Status update_with_time(const LocalStore& store, const char* sql, const std::optional<std::string>& value,
                        std::string_view id) {
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, sql);
    if (!st) return fail(st.error());
    st->bind(1, value).bind(2, now).bind(3, id);
    return st->run();
  });
}

// Positions 0 to 10 are read by number in read_message; keep both in the same order.
constexpr const char* kMessageColumns =
    "SELECT id, conversation_id, ordinal, role, content, tool_calls_json, tool_call_id, image_url, thinking, "
    "metadata, created_at FROM messages ";

Result<StoredMessage> read_message(const Stmt& s) {
  Row r(s);
  StoredMessage m{r.text(0),     r.text(1),     r.i32(2),      r.text(3),
                  r.opt_text(4), r.opt_text(5), r.opt_text(6), r.opt_text(7),
                  r.opt_text(8), parse_json_or(r.text(9), nlohmann::json::object()), r.text(10)};
  if (!r.ok()) return fail(r.error());
  return m;
}

// Inserts `messages` with ordinals from `first_ordinal` on.
Status insert_messages(sqlite3* db, std::string_view conversation_id, const std::vector<StoredMessage>& messages,
                       std::int64_t first_ordinal, const std::string& now) {
  auto ins = Stmt::prepare(db,
                           "INSERT INTO messages (id, conversation_id, ordinal, role, content, tool_calls_json, "
                           "tool_call_id, image_url, thinking, metadata, created_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  if (!ins) return fail(ins.error());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& m = messages[i];
    auto metadata = json_text(m.metadata);
    if (!metadata) return fail(metadata.error());
    // The statement is prepared once and run for each message. SQLite refuses new bindings on a
    // statement that has been stepped and not reset, and a reset keeps old values, so all eleven
    // are bound again each round.
    ins->reset();
    ins->bind(1, m.id.empty() ? new_id() : m.id).bind(2, conversation_id);
    ins->bind(3, first_ordinal + static_cast<std::int64_t>(i));
    ins->bind(4, m.role).bind(5, m.content).bind(6, m.tool_calls_json).bind(7, m.tool_call_id);
    ins->bind(8, m.image_url).bind(9, m.thinking).bind(10, *metadata);
    // Messages without a time of their own share the one passed in, so ordinals, not times, give
    // their order.
    ins->bind(11, m.created_at.empty() ? now : m.created_at);
    if (auto s = ins->run(); !s) return s;
  }
  return {};
}

// COALESCE keeps the stored title when none is given; a given title replaces it. The count is
// written as passed, so callers must work it out from what they stored.
Status set_counts(sqlite3* db, std::string_view conversation_id, std::int64_t count,
                  const std::optional<std::string>& title, const std::string& now) {
  auto upd = Stmt::prepare(db,
                           "UPDATE conversations SET message_count = ?1, title = COALESCE(?2, title), "
                           "updated_at = ?3 WHERE id = ?4");
  if (!upd) return fail(upd.error());
  upd->bind(1, count).bind(2, title).bind(3, now).bind(4, conversation_id);
  return upd->run();
}

}  // namespace

nlohmann::ordered_json to_json(const Conversation& c) {
  return {{"id", c.id},
          {"title", json_or_null(c.title)},
          {"context", c.context},
          {"deep_think", c.deep_think},
          {"scope_id", json_or_null(c.scope_id)},
          {"quality_score", c.quality_score ? nlohmann::ordered_json(*c.quality_score) : nlohmann::ordered_json()},
          {"flagged_for_training", c.flagged_for_training},
          {"metadata", nlohmann::ordered_json(c.metadata)},
          {"created_at", c.created_at},
          {"updated_at", c.updated_at}};
}

nlohmann::ordered_json to_json(const StoredMessage& m) {
  return {{"id", m.id},
          {"conversation_id", m.conversation_id},
          {"ordinal", m.ordinal},
          {"role", m.role},
          {"content", json_or_null(m.content)},
          {"tool_calls_json", json_or_null(m.tool_calls_json)},
          {"tool_call_id", json_or_null(m.tool_call_id)},
          {"image_url", json_or_null(m.image_url)},
          {"thinking", json_or_null(m.thinking)},
          {"metadata", nlohmann::ordered_json(m.metadata)},
          {"created_at", m.created_at}};
}

Result<Conversation> conv_create(const LocalStore& store, const std::optional<std::string>& title,
                                 std::string_view context, bool deep_think,
                                 const std::optional<std::string>& scope_id) {
  // The record is built in full first and returned without reading the row back. The insert does
  // not name the quality score, training flag or metadata, so the values given here have to agree
  // with the table's defaults.
  Conversation c{new_id(), title, std::string(context), deep_think, scope_id, std::nullopt, false,
                 nlohmann::json::object(), now_rfc3339(), {}};
  c.updated_at = c.created_at;
  return with_lock(store, [&](sqlite3* db) -> Result<Conversation> {
    auto st = Stmt::prepare(db,
                            "INSERT INTO conversations (id, title, context, deep_think, scope_id, created_at, "
                            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!st) return fail(st.error());
    st->bind(1, c.id).bind(2, c.title).bind(3, c.context).bind(4, c.deep_think).bind(5, c.scope_id);
    st->bind(6, c.created_at).bind(7, c.updated_at);
    if (auto s = st->run(); !s) return fail(s.error());
    return c;
  });
}

Status conv_delete(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto st = Stmt::prepare(db, "DELETE FROM conversations WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id);
    return st->run();
  });
}

Result<bool> conv_exists(const LocalStore& store, std::string_view id) {
  return with_lock(store, [&](sqlite3* db) -> Result<bool> {
    auto st = Stmt::prepare(db, "SELECT 1 FROM conversations WHERE id = ?1");
    if (!st) return fail(st.error());
    st->bind(1, id);
    // Whether a row came back is the whole answer, so no column is read.
    return st->step();
  });
}

// Passing no scope takes the conversation out of its scope, after which conv_list_scope finds it
// when called without one.
Status conv_set_scope(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id) {
  return update_with_time(store, "UPDATE conversations SET scope_id = ?1, updated_at = ?2 WHERE id = ?3", scope_id,
                          id);
}

Status conv_set_title(const LocalStore& store, std::string_view id, std::string_view title) {
  // The helper takes an optional string, so the view is copied into one; this path always passes a
  // title and cannot clear it.
  return update_with_time(store, "UPDATE conversations SET title = ?1, updated_at = ?2 WHERE id = ?3",
                          std::string(title), id);
}

Result<std::vector<Conversation>> conv_list_scope(const LocalStore& store, const std::optional<std::string>& scope_id,
                                                  std::uint32_t limit) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Conversation>> {
    // In SQL a comparison with NULL is never true, so conversations without a scope need the
    // explicit first branch. A missing scope therefore lists only the unscoped ones, not all.
    auto st = Stmt::prepare(db, std::string(kConversationColumns) +
                                    "WHERE (?1 IS NULL AND scope_id IS NULL) OR scope_id = ?1 "
                                    "ORDER BY updated_at DESC LIMIT ?2");
    if (!st) return fail(st.error());
    // Widened to 64 bits because a large unsigned limit could turn negative in 32 bits, and SQLite
    // takes a negative LIMIT as no limit.
    st->bind(1, scope_id).bind(2, static_cast<std::int64_t>(limit));
    return collect<Conversation>(*st, read_conversation);
  });
}

Result<std::vector<Conversation>> conv_list(const LocalStore& store, std::uint32_t limit) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<Conversation>> {
    auto st = Stmt::prepare(db, std::string(kConversationColumns) + "ORDER BY updated_at DESC LIMIT ?1");
    if (!st) return fail(st.error());
    st->bind(1, static_cast<std::int64_t>(limit));
    return collect<Conversation>(*st, read_conversation);
  });
}

Result<std::vector<StoredMessage>> conv_load_messages(const LocalStore& store, std::string_view conversation_id) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<StoredMessage>> {
    auto st = Stmt::prepare(db, std::string(kMessageColumns) + "WHERE conversation_id = ?1 ORDER BY ordinal ASC");
    if (!st) return fail(st.error());
    st->bind(1, conversation_id);
    return collect<StoredMessage>(*st, read_message);
  });
}

// Collects the newest user and assistant messages until their content reaches the byte limit, then
// returns them oldest first. The message that crosses the limit is kept whole: with a limit of 100
// and contents of 60, 70 and 10 bytes from the newest back, the first two are returned, 130 bytes
// in all. A limit of 0 returns none.
Result<std::vector<StoredMessage>> conv_load_recent_dialogue(const LocalStore& store, std::string_view conversation_id,
                                                             std::size_t max_content_bytes) {
  return with_lock(store, [&](sqlite3* db) -> Result<std::vector<StoredMessage>> {
    auto st = Stmt::prepare(db, std::string(kMessageColumns) +
                                    "WHERE conversation_id = ?1 AND role IN ('user', 'assistant') AND content IS NOT NULL "
                                    "ORDER BY ordinal DESC");
    if (!st) return fail(st.error());
    st->bind(1, conversation_id);
    std::vector<StoredMessage> newest_first;
    std::size_t bytes = 0;
    while (bytes < max_content_bytes) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto m = read_message(*st);
      if (!m) return fail(m.error());
      // Content can be dereferenced here only because the query leaves out rows where it is NULL.
      bytes += m->content->size();
      newest_first.push_back(std::move(*m));
    }
    return std::vector<StoredMessage>(std::make_move_iterator(newest_first.rbegin()),
                                      std::make_move_iterator(newest_first.rend()));
  });
}

// Looks only at the first user message; if that one has no content, later ones are not tried and
// there is no title.
std::optional<std::string> auto_title(const std::vector<StoredMessage>& messages) {
  const StoredMessage* first_user = nullptr;
  for (const auto& m : messages) {
    if (m.role == "user") {
      first_user = &m;
      break;
    }
  }
  if (!first_user || !first_user->content) return std::nullopt;
  // The variable does not hide the namespace of the same name, because a lookup before :: ignores
  // variables.
  std::string_view text = text::trim(*first_user->content);
  if (text.size() <= kTitleBytes) return std::string(text);
  // Cut at the first space or line feed from the 81st character on.
  std::size_t pos = 0, index = 0, cut = std::string_view::npos;
  while (pos < text.size()) {
    const text::DecodedChar c = text::decode_at(text, pos);
    // Spaces before index 80 are passed over so the title ends after a whole word: a space at
    // index 90 gives 90 characters and the dots.
    if (index >= kTitleChars && (c.code == U' ' || c.code == U'\n')) {
      cut = pos;
      break;
    }
    pos += c.size;
    ++index;
  }
  // Reached when no space or line feed follows. Fifty 2-byte characters are 100 bytes but never
  // reach index 80, so the cut falls at byte 80, after 40 characters.
  if (cut == std::string_view::npos) cut = text::char_boundary_at_or_before(text, kTitleBytes);
  return std::string(text.substr(0, cut)) + "...";
}

// The list passed in becomes the whole conversation. An empty list removes all messages, sets the
// count to 0 and keeps the title.
Status conv_save_messages(const LocalStore& store, std::string_view conversation_id,
                          const std::vector<StoredMessage>& messages) {
  std::string now = now_rfc3339();
  auto title = auto_title(messages);
  return with_lock(store, [&](sqlite3* db) -> Status {
    // One transaction: a failing insert must not leave the conversation
    // with its old messages deleted and the new ones half written.
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    // The old rows go first because the new ones are numbered from 0 again and may carry the same
    // ids, as when loaded messages are saved back.
    auto del = Stmt::prepare(db, "DELETE FROM messages WHERE conversation_id = ?1");
    if (!del) return fail(del.error());
    del->bind(1, conversation_id);
    if (auto s = del->run(); !s) return s;
    if (auto s = insert_messages(db, conversation_id, messages, 0, now); !s) return s;
    if (auto s = set_counts(db, conversation_id, static_cast<std::int64_t>(messages.size()), title, now); !s) return s;
    return txn->commit();
  });
}

// The next ordinal is read and used under the same lock and transaction, so two appends through
// the store cannot take the same numbers.
Status conv_append_messages(const LocalStore& store, std::string_view conversation_id,
                            const std::vector<StoredMessage>& added) {
  std::string now = now_rfc3339();
  return with_lock(store, [&](sqlite3* db) -> Status {
    auto txn = Transaction::begin(db);
    if (!txn) return fail(txn.error());
    // The store writes ordinals 0, 1, 2, ... so the next one is also the
    // number of stored messages, read from the index without a count.
    auto last = Stmt::prepare(db, "SELECT COALESCE(MAX(ordinal) + 1, 0) FROM messages WHERE conversation_id = ?1");
    if (!last) return fail(last.error());
    last->bind(1, conversation_id);
    auto found = last->step();
    if (!found) return fail(found.error());
    Row r(*last);
    // With ordinals 0, 1 and 2 stored this is 3. Without messages MAX is NULL, and COALESCE turns
    // that into 0.
    const std::int64_t next = r.i64(0);
    if (!r.ok()) return fail(r.error());
    if (auto s = insert_messages(db, conversation_id, added, next, now); !s) return s;
    // The automatic title comes from the conversation's first user message,
    // which may be stored already or among the added ones.
    auto first_user = Stmt::prepare(db,
                                    "SELECT content FROM messages WHERE conversation_id = ?1 AND role = 'user' "
                                    "ORDER BY ordinal ASC LIMIT 1");
    if (!first_user) return fail(first_user.error());
    // This query must run after the insert, so that a first user message among the added ones is
    // seen.
    first_user->bind(1, conversation_id);
    auto has_user = first_user->step();
    if (!has_user) return fail(has_user.error());
    std::optional<std::string> title;
    if (*has_user) {
      Row u(*first_user);
      StoredMessage m;
      // auto_title reads only the role and the content, so the rest of the message can stay at its
      // defaults.
      m.role = "user";
      m.content = u.opt_text(0);
      if (!u.ok()) return fail(u.error());
      title = auto_title({m});
    }
    // Three stored and two added messages give a count of 5. Without a user message the title is
    // still empty, and the stored one is kept.
    if (auto s = set_counts(db, conversation_id, next + static_cast<std::int64_t>(added.size()), title, now); !s)
      return s;
    return txn->commit();
  });
}

}  // namespace lumra::store
