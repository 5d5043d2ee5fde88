// Chat sessions, research history and saved readings, and the question
// handed back to the user.
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "conversations/conversations.h"
#include "feedback/feedback.h"
#include "research/research.h"

namespace lumra::tools {
namespace {

// The newline goes between lines and not after the last: {"a", "b"} gives "a\nb", one line comes
// back unchanged and an empty list gives "". The callers answer an empty list with a sentence of
// their own before they get here.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace

// Lists the sessions of one container. Without a project the answer speaks of the unassigned home,
// not of all sessions, so the two empty messages below must follow the same choice.
ToolOutcome tool_session_log_list(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto project = a.filter("scope_id");
  const std::uint32_t limit = a.limit("limit");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto sessions = store::conv_list_scope(db, project, limit);
    if (!sessions) return ToolOutcome::failure("Error listing sessions: " + sessions.error());
    // An empty list is a success with its own sentence; only an error from the store is a failure.
    if (sessions->empty()) {
      return ToolOutcome::success(project ? "No sessions found in this project container."
                                          : "No sessions found in the unassigned home container.");
    }
    std::vector<std::string> lines;
    // Title and project may be missing from a record, and a fixed word takes their place so that
    // each line keeps its four parts.
    for (const auto& c : *sessions) {
      lines.push_back(c.id + " | " + c.title.value_or("Untitled session") +
                      " | project: " + c.scope_id.value_or("unassigned") + " | updated: " + c.updated_at);
    }
    return ToolOutcome::success(joined_lines(lines));
  });
}

// Moves a session to a project, or back to the unassigned home when no project is given. Leaving
// out scope_id is therefore a real move and not a call without effect.
ToolOutcome tool_assign_to_project(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto session = a.required("session_id");
  // Required arguments are checked before the store is asked for, so an incomplete call is
  // answered without it.
  if (!session) return ToolOutcome::failure("Error: session_id is required");
  const auto project = a.filter("scope_id");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // Moving a session that does not exist changes nothing; say so rather
    // than report the move as done.
    auto exists = store::conv_exists(db, *session);
    // Two different outcomes are tested here: no value means the lookup itself failed, while a
    // value of false means the lookup worked and found no such session.
    if (!exists) return ToolOutcome::failure("Error assigning session: " + exists.error());
    if (!*exists) return ToolOutcome::failure("Error assigning session: " + std::string(store::kConversationNotFound));
    if (auto moved = store::conv_set_scope(db, *session, project); !moved) {
      return ToolOutcome::failure("Error assigning session: " + moved.error());
    }
    return ToolOutcome::success(project ? "Session assigned to the project container."
                                        : "Session assigned to the unassigned home.");
  });
}

ToolOutcome tool_session_log_tag(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto session = a.required("session_id");
  if (!session) return ToolOutcome::failure("Error: session_id is required");
  const auto what = a.text("what");
  // An empty optional is unequal to both words, so a missing value is refused here as well. That
  // is what makes it valid to dereference what in the lines below.
  if (what != "feature-request" && what != "feedback") return ToolOutcome::failure("Error: what must be 'feature-request' or 'feedback'");
  // The note may be missing. It is handed on as an optional and does not stop the tagging.
  const auto note = a.text("note");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    if (auto tagged = store::conv_tag(db, *session, *what, note); !tagged) {
      return ToolOutcome::failure("Error tagging session: " + tagged.error());
    }
    return ToolOutcome::success("Session tagged as " + *what + ".");
  });
}

ToolOutcome tool_search_history_list(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  std::optional<std::string> kind = a.text("kind");
  // An unknown kind is dropped rather than refused: "note" lists the same entries as a call with
  // no kind at all.
  if (kind != "search" && kind != "reading") kind.reset();
  const auto project = a.filter("scope_id");
  const std::uint32_t limit = a.limit("limit");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // The false leaves unsaved entries in the list, which is why each line below prints its own
    // saved flag. tool_saved_reading_list passes true in the same place.
    auto entries = store::research_list(db, kind, project, false, limit);
    if (!entries) return ToolOutcome::failure("Error listing research history: " + entries.error());
    if (entries->empty()) return ToolOutcome::success("No research history found in this container.");
    std::vector<std::string> lines;
    for (const auto& e : *entries) {
      // A reading is labelled by its title, then by its url, and by nothing if it has neither. The
      // other entries are labelled by their query. A reading without a title but with url "u"
      // starts its line with "[reading] u".
      const std::string label = e.kind == "reading" ? e.title.value_or(e.url.value_or("")) : e.query;
      lines.push_back("[" + e.kind + "] " + label + " | saved: " + (e.saved ? "true" : "false") + " | " + e.created_at);
    }
    return ToolOutcome::success(joined_lines(lines));
  });
}

// Works like tool_assign_to_project: check that the entry exists, then write, with no project
// meaning the unassigned home. The tags are optional and go to the store as given.
ToolOutcome tool_saved_reading_save(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto entry = a.required("entry_id");
  if (!entry) return ToolOutcome::failure("Error: entry_id is required");
  const auto project = a.filter("scope_id");
  const auto tags = a.texts("tags");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // Saving an entry that does not exist marks nothing; say so.
    auto exists = store::research_exists(db, *entry);
    if (!exists) return ToolOutcome::failure("Error saving reading: " + exists.error());
    if (!*exists) return ToolOutcome::failure("Error saving reading: research entry not found");
    if (auto saved = store::research_save(db, *entry, project, tags); !saved) {
      return ToolOutcome::failure("Error saving reading: " + saved.error());
    }
    return ToolOutcome::success(project ? "Reading saved to the project." : "Reading saved to the unassigned home.");
  });
}

ToolOutcome tool_saved_reading_list(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto project = a.filter("scope_id");
  const std::uint32_t limit = a.limit("limit");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // Reads the same history as tool_search_history_list, with the kind fixed to readings and the
    // flag set so that only saved ones come back.
    auto entries = store::research_list(db, std::string("reading"), project, true, limit);
    if (!entries) return ToolOutcome::failure("Error listing saved readings: " + entries.error());
    if (entries->empty()) return ToolOutcome::success("No saved readings in this container.");
    std::vector<std::string> lines;
    // The separator is written even when a part is missing, so an entry without a title reads " |
    // " and then its url.
    for (const auto& e : *entries) lines.push_back(e.title.value_or("") + " | " + e.url.value_or(""));
    return ToolOutcome::success(joined_lines(lines));
  });
}

// Needs no store and does not wait for the user: it only builds the text that puts the question,
// and the call ends there. The last line of that text says that the answer is still to come in the
// chat.
ToolOutcome tool_ask_user(const Json& args, const ToolContext&) {
  ToolArgs a(args);
  const auto question = a.required("question");
  if (!question) return ToolOutcome::failure("Error: question is required");
  std::string out = "Question for user: " + *question;
  // Here required only tells whether there is a usable value. Without one the line is left out and
  // the call still succeeds, unlike for the question above.
  if (auto r = a.required("recommendation")) out += "\nRecommendation: " + *r;
  if (auto r = a.required("reason")) out += "\nReason: " + *r;
  return ToolOutcome::success(out + "\nFork: proceed | explore\n[Awaiting user response in chat]");
}

}  // namespace lumra::tools
