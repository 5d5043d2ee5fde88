/*
 * Carries out the tool calls of one model round and readies the turn for what follows. Calls are
 * validated first: refused ones become error results at once, valid ones are queued and then run
 * in order, leaving metrics, audit rows and events behind. What the results show is noted in
 * TurnState, where later rounds can use it and where the nudges are chosen. The round's prose and
 * the joined results are then appended to turn.messages for the next request, unless an ask_user
 * question ends the turn first. The return value says whether another round follows.
 */
#include "commands/chat/turn/tool_path.h"

#include <mutex>

#include "commands/chat/answer_cleanup.h"
#include "commands/chat/known_tools.h"
#include "commands/chat/message_classifiers.h"
#include "commands/chat/tool_result_artifact.h"
#include "commands/chat/turn/round_outcome.h"
#include "commands/chat/turn/turn_log.h"
#include "commands/chat/turn/turn_texts.h"
#include "commands/tools/tool_table.h"
#include "common/text.h"
#include "store/ids.h"
#include "tool_audit/tool_audit.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;
using store::tool_audit::ToolAuditStatus;

// Counted in characters, not bytes, and with any markup included: 1 to 299 make a stub, 300 do
// not.
constexpr size_t kStubDocumentChars = 300;

// The turn goes on whether the row was written or not.
void audit(state::AppState& state, std::string_view tool_name, ToolAuditStatus status,
           const std::optional<std::string>& reason) {
  state::with_store(state, [&](store::LocalStore& db) {
    (void)store::tool_audit::insert_entry(db.conn, tool_name, status, reason);
  });
}

std::string known_tools_list() {
  std::string out;
  for (std::string_view name : KNOWN_TOOL_NAMES) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The arguments come from the model, so any shape is possible. A missing key, a value that is not
// a string and a blank string all give "", and callers need to test for emptiness alone.
std::string trimmed_text_member(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return {};
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

// An empty return means there is no question to end the turn with. " Which year? " with the
// recommendation "Use 2024" gives "Which year?", a blank line and "Recommendation: Use 2024",
// followed by the fixed reply line; a reason would stand on the line between.
std::string ask_user_ending(const Json& args) {
  const std::string question = trimmed_text_member(args, "question");
  if (question.empty()) return {};
  std::string ending = question;
  if (const std::string rec = trimmed_text_member(args, "recommendation"); !rec.empty())
    ending += "\n\nRecommendation: " + rec;
  if (const std::string reason = trimmed_text_member(args, "reason"); !reason.empty()) ending += "\n" + reason;
  ending += ASK_USER_REPLY_LINE;
  return ending;
}

// A new document whose content is a stub although the user asked for a
// substantial one.
std::optional<std::string> stub_document_title(const Json& args, std::string_view user_message) {
  if (!args.is_object()) return std::nullopt;
  auto content = args.find("content");
  if (content == args.end() || !content->is_string()) return std::nullopt;
  const size_t chars = text::char_count(content->get_ref<const std::string&>());
  // Empty content is not treated as a stub, and short content is fine unless the user asked for
  // something long.
  if (chars < 1 || chars >= kStubDocumentChars || !is_long_form_request(user_message)) return std::nullopt;
  auto title = args.find("title");
  // The nudge names the document, so a missing title gets a general word.
  return title != args.end() && title->is_string() ? title->get<std::string>() : std::string("document");
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// A validated call waiting to run. The id is made here, not by the model, and links tool_start to
// tool_end.
struct QueuedCall {
  std::string name;
  std::string id;
  Json args;
};

}  // namespace

// Reads the id from a tool's sentence: "(id: d-1)" gives "d-1" and "(id: s-9, 1 rows)" gives
// "s-9". Without "id: " the result is empty.
std::string result_item_id(std::string_view result) {
  const size_t at = result.find("id: ");
  if (at == std::string_view::npos) return {};
  std::string_view rest = result.substr(at + 4);
  // find() gives npos for a missing sign, the largest value, so min() picks whichever sign is
  // there, or the whole rest if neither is.
  rest = rest.substr(0, std::min(rest.find(')'), rest.find(',')));
  return std::string(text::trim(rest));
}

ToolRoundEnd run_tool_round(state::AppState& state, TurnState& turn, TurnEvents& events,
                            const std::optional<std::string>& scope_id, const std::vector<ToolCall>& calls,
                            const std::string& raw_text, const ToolRunner& run_tool) {
  auto& metrics = state.tool_metrics;
  // Looked up once: inside the switch below, Clang 16's AddressSanitizer
  // takes the logger handle a case's statement makes for one that has
  // left its scope.
  const auto log = turn_log();
  std::vector<std::string> results;
  std::vector<QueuedCall> queued;

  // Refusals are put into the results here, before any call runs, so they come ahead of the real
  // results whatever the order of the calls.
  for (const ToolCall& call : calls) {
    QueuedCall q{tool_call_name(call), store::new_id(), tool_call_arguments(call)};
    metrics.tool_calls_total.fetch_add(1, std::memory_order_relaxed);
    const ToolValidation check = validate_tool(q.name);
    switch (check.kind) {
      case ToolValidationKind::Disabled:
        metrics.tool_calls_blocked.fetch_add(1, std::memory_order_relaxed);
        log->info("Sandbox blocked disabled tool: {} ({})", q.name, check.refusal);
        audit(state, q.name, ToolAuditStatus::Disabled, check.refusal);
        events.tool_blocked(q.name, check.refusal);
        results.push_back(fill_placeholders(DISABLED_TOOL_RESULT, {q.name, check.refusal}));
        break;
      case ToolValidationKind::Unknown:
        metrics.record_hallucination(q.name);
        log->warn("Sandbox blocked hallucinated tool: {}", q.name);
        audit(state, q.name, ToolAuditStatus::Hallucinated, fill_placeholders(UNKNOWN_TOOL_AUDIT_REASON, {q.name}));
        events.tool_blocked(q.name, fill_placeholders(UNKNOWN_TOOL_REASON, {q.name}));
        results.push_back(fill_placeholders(UNKNOWN_TOOL_RESULT, {q.name, known_tools_list()}));
        break;
      case ToolValidationKind::Valid:
        // Moves q away, which is fine because nothing reads it after the switch.
        queued.push_back(std::move(q));
        break;
    }
  }

  const tools::ToolContext context{state.http_client, state.store,   state.data_dir, &state.events,
                                   scope_id,          turn.open_document_id};
  for (const QueuedCall& q : queued) {
    events.tool_start(q.name, q.id);
    const tools::ToolOutcome outcome = run_tool(q.name, q.args, context);
    const std::string& result = outcome.text;
    const bool success = outcome.succeeded;
    if (success) metrics.tool_calls_successful.fetch_add(1, std::memory_order_relaxed);
    // Every checked name has a row; what the turn learns follows from it.
    static constexpr tools::ToolFacts kNoFacts{};
    const tools::ToolFacts* found = tools::tool_facts(q.name);
    const tools::ToolFacts& facts = found ? *found : kNoFacts;

    // Set even when the web call failed, unlike the facts below, which need a success.
    if (facts.family == tools::ToolFamily::web) turn.web_tool_ran = true;
    if (success && facts.family == tools::ToolFamily::question) {
      // The turn does not stop here: the calls still in the queue run first, and a later question
      // replaces this one.
      if (std::string ending = ask_user_ending(q.args); !ending.empty()) turn.ask_user_ending = std::move(ending);
    }
    if (success && facts.item == tools::ToolItem::spreadsheet) {
      if (auto rows = spreadsheet_rows_from_result(result); rows && *rows < 2)
        turn.sparse_sheet_nudge = SparseSheetNudge{result_item_id(result), *rows};
    }
    if (success && facts.document_text == tools::DocumentText::creates) {
      if (auto title = stub_document_title(q.args, turn.user_message)) turn.stub_document_nudge = std::move(title);
      // With a document open, the new text goes into it: that is a write
      // of it too, or the narrated-edit checks would tell the model nothing
      // was written and have it write the content a second time.
      if (turn.open_document_id && result_item_id(result) == *turn.open_document_id) turn.document_written = true;
    }
    if (success && facts.document_text == tools::DocumentText::writes) {
      // A later write in the same round makes up for a stub created before it, so the order of the
      // queue matters.
      turn.stub_document_nudge.reset();
      turn.document_written = true;
    }
    audit(state, q.name, success ? ToolAuditStatus::Executed : ToolAuditStatus::Failed, std::nullopt);
    // The model gets the sanitised text, while tool_end below passes on the raw one.
    results.push_back(fill_placeholders(TOOL_RESULT_ENTRY, {q.name, sanitize_tool_result(result)}));
    // A failed save changed nothing: no change event and no card for it.
    std::optional<Artifact> artifact;
    if (success) {
      if (auto change = change_event_for(q.name)) events.library_changed(*change, q.name);
      artifact = artifact_from_result(q.name, result);
    }
    events.tool_end(q.id, result, artifact);
  }

  // Returns before anything is added to turn.messages. The answer counts as shown because the
  // delta is sent right here.
  if (turn.ask_user_ending) {
    turn.answer = *turn.ask_user_ending;
    turn.answer_shown = true;
    events.delta(turn.answer);
    return ToolRoundEnd::EndTurn;
  }

  const int round = turn.round_index();
  std::string prose(text::trim(remove_tool_calls(raw_text)));
  if (round > 0 && !turn.preface.empty()) prose = strip_repeated_ack(prose, turn.preface);
  // Set in round 0 alone; later rounds compare their prose with it to drop a repeated
  // acknowledgement.
  if (round == 0) turn.preface = clean_stream_text(prose);
  if (!prose.empty()) turn.messages.push_back(Json{{"content", prose}, {"role", "assistant"}});

  // If no web tool has run yet, the note stays in the turn and can still lead to a nudge in a
  // later round.
  if (turn.sparse_sheet_nudge && turn.web_tool_ran && is_list_expansion_request(turn.user_message)) {
    turn_log()->info("Sparse spreadsheet ({} data rows) on a list request — nudging model to expand",
                     turn.sparse_sheet_nudge->data_rows);
    results.push_back(fill_placeholders(CORRECTION_LIST_EXPANSION, {turn.sparse_sheet_nudge->spreadsheet_id,
                                                                    std::to_string(turn.sparse_sheet_nudge->data_rows)}));
    turn.sparse_sheet_nudge.reset();
  }
  if (turn.stub_document_nudge) {
    turn_log()->info("Long-form request answered with a stub document — nudging model to expand");
    results.push_back(fill_placeholders(CORRECTION_LONG_FORM, {*turn.stub_document_nudge}));
    turn.stub_document_nudge.reset();
  }
  const std::string joined = join(results, "\n\n");
  turn.messages.push_back(Json{{"content", std::string(TOOL_RESULTS_HEADER) + joined}, {"role", "user"}});

  // The answer is prepared one round early, so that the turn has something to return if the next
  // round calls tools again. With a limit of 5 that is round 4; with 1 it is round 0.
  if (round == turn.round_limit - 1) {
    turn.answer = fill_placeholders("{}\n\n{}", {prose, joined});
    turn.answer_shown = false;
    if (claims_unwritten_edit(turn, turn.answer)) {
      turn.narrated_nudge_given = true;
      turn_log()->info("Model ended tool loop without editing the open document (round {}) — nudging", round);
      turn.messages.push_back(Json{{"content", turn.answer}, {"role", "assistant"}});
      turn.messages.push_back(Json{{"content", CORRECTION_UNWRITTEN_DOCUMENT}, {"role", "user"}});
    }
  }
  // This round's calls have run, but the answer stays the one prepared a round earlier. Marking it
  // as not shown leaves its sending to the caller.
  if (round >= turn.round_limit) {
    turn.answer_shown = false;
    return ToolRoundEnd::EndTurn;
  }
  return ToolRoundEnd::NextRound;
}

}  // namespace lumra::chat::turn
