/*
 * Keeps the wording of a chat turn in one place, as compile-time views that need no allocation
 * until a template is filled. Nothing checks the number of values against the holes: a missing
 * value leaves "{}" in the text and a surplus one is dropped, so a template and its callers have
 * to change together. Text for the model opens with a bracketed label such as "[System
 * correction]" or "[Tool Result:", which sets it apart from what the user typed. Some of these
 * labels and JSON keys recur in several constants and have to stay in step.
 */
#pragma once
// The fixed sentences a chat turn sends: to the user (warming up, fallback
// answers), to the interface (status lines, block reasons) and to the model
// (corrections, notices, tool-result framing, the compaction request).
// Each "{}" is filled in order by fill_placeholders.
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumra::chat::turn {

// Every "{}" of `pattern` replaced, left to right, by the next value; the
// values are inserted as they are (a "{}" inside a value stays).
std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values);

// To the user and the interface.
inline constexpr std::string_view WARMING_UP_TEXT =
    "LUMRA is warming up — the local model is still loading. Try again in a moment.";
// After the start-up gave up: what failed, from the runtime.
inline constexpr std::string_view MODEL_FAILED_TEXT =
    "The local model could not start: {}. Everything else in LUMRA works normally — relaunch LUMRA to try again.";
inline constexpr std::string_view NO_VISION_TEXT =
    "This model cannot read images: there is no vision projector (mmproj.gguf) beside the model file. Send the "
    "message without the image, or add the projector and relaunch LUMRA.";
inline constexpr std::string_view COMPACTING_STATUS = "Compacting earlier conversation…";
// finish_turn puts this in place of an empty final answer unless the turn was cancelled; from
// there it is timed, rewarded and stored like any other answer.
inline constexpr std::string_view FALLBACK_ANSWER = "I couldn't produce a clean response for that. Please try again.";
inline constexpr std::string_view CASUAL_FALLBACK = "I'm here — what do you need?";
inline constexpr std::string_view ECHO_PLACEHOLDER = "(tool result received)";
// The interface's side of a call that could not be parsed; CORRECTION_MALFORMED_TOOL_CALL is what
// tells the model to send it again.
inline constexpr std::string_view MALFORMED_CALL_REASON = "Malformed tool call — JSON could not be parsed.";
// One hole, the tool's name. UNKNOWN_TOOL_RESULT words the same case for the model and
// UNKNOWN_TOOL_AUDIT_REASON for the audit.
inline constexpr std::string_view UNKNOWN_TOOL_REASON = "Unknown tool '{}' — not available.";
inline constexpr std::string_view OVERSIZED_CALL_REASON = "Tool call not run — the response around it was too long.";
inline constexpr std::string_view ECHOED_CALL_REASON = "Tool call not run — the response repeated a tool result.";

// Corrections and notices to the model.
inline constexpr std::string_view CORRECTION_MALFORMED_TOOL_CALL =
    "[System correction] Your last tool call was ignored because its JSON was malformed (common causes: trailing "
    "commas, raw line breaks inside strings, unescaped quotes). Re-emit the SAME call as ONE ```tool fenced block "
    "containing a single JSON object with \"action\" and \"arguments\", with all newlines inside strings escaped "
    "as \\n.";
// Three holes, the first two both for the home directory and the third for the file pattern. With
// "/home/u" given twice, the example call searches "/home/u/Desktop". The braces around the JSON
// are not holes, since text stands between them.
inline constexpr std::string_view CORRECTION_FILESYSTEM_ACCESS =
    "[System correction] You DO have filesystem access. You are running locally on this machine. Do NOT say you "
    "can't access files. Use the tool format to actually do it. The home directory is: {}. Try:\n```tool\n"
    "{\"action\": \"find_files\", \"directory\": \"{}/Desktop\", \"pattern\": \"{}\"}\n```";
// Forbids a tool call outright, unlike CORRECTION_CASUAL_REFUSAL, which speaks only against
// refusing.
inline constexpr std::string_view CORRECTION_CASUAL_NO_TOOL =
    "[System correction] This is a casual question, not a file or task request. Answer it directly in one line. "
    "Do NOT call any tool. You have full conversational ability — never say you can't do something here.";
inline constexpr std::string_view CORRECTION_CASUAL_REFUSAL =
    "[System correction] This is a casual question. Answer it directly in one line. You can always answer casual "
    "questions — never say you can't do something here.";
// Its one hole is the search query inside the example call, so the model sees a call it can repeat
// almost word for word.
inline constexpr std::string_view CORRECTION_WEB_RESEARCH =
    "[System correction] The user is asking for CURRENT, external information (top people, podcasts, news, or "
    "rankings). Do NOT answer from your training data and do NOT use local workspace tools. Use web_search now, "
    "for example:\n```tool\n{\"action\": \"web_search\", \"query\": \"{}\"}\n```\nThen present the results in the "
    "format the user asked for (e.g. a table of the top voices with their podcast / social media links).";
// Has no holes and can be sent as it stands. The percent signs need no escaping because
// fill_placeholders looks for "{}" alone.
inline constexpr std::string_view CORRECTION_AMBIGUOUS_SCOPE =
    "[System correction] The user's request is ambiguous — it could mean searching the live web, looking in their "
    "local workspace, or editing the open document, and it is not clear which. Do NOT guess with a tool. Use "
    "ask_user to return a clarification that lists the TOP 3 candidate tools you would run, each with a CONFIDENCE "
    "SCORE (0–100%) and a one-line reason, ordered highest-first, and let the user confirm which to run. Example "
    "shape:\n1. web_search (85%) — current bios/links live on the web, not in training data\n2. search_library "
    "(10%) — only if the user already saved these people locally\n3. append_to_document (5%) — only after facts "
    "are gathered\nKeep it to 3 options max and let the user choose.";
inline constexpr std::string_view ECHO_NOTICE =
    "[System: Your last response repeated the tool result verbatim. Give a short plain-text summary of the result "
    "in your own words. Do not quote the result and do not use any tool markup.]";
// Relies on the inline context for the document_id and has no hole for it, so it only helps in a
// turn whose prompt carries that id.
inline constexpr std::string_view CORRECTION_NARRATED_EDIT =
    "[System correction] You described adding content to the open document, but you did NOT call a tool, so "
    "nothing was written. Call append_to_document (to add a section) or edit_document (to replace the body) using "
    "the document_id from the inline context NOW to actually write the content into the document. Do not just "
    "describe it — perform the edit.";
// Two holes, the spreadsheet's id and then its row count, the pair SparseSheetNudge holds. The
// count must be turned into text first, as fill_placeholders takes string views: "s1" and "2" give
// "(id: s1) only contains 2 data row(s)".
inline constexpr std::string_view CORRECTION_LIST_EXPANSION =
    "[System correction] The user asked for ALL the items, but your spreadsheet (id: {}) only contains {} data "
    "row(s). Use edit_spreadsheet with updates for each item you found — one item per row, in the same columns — "
    "to add the remaining rows. Do NOT stop until every item is in the sheet.";
// One hole, set in single quotes, naming the document to expand.
inline constexpr std::string_view CORRECTION_LONG_FORM =
    "[System correction] The user asked for a substantial document, but the content you created for '{}' is only "
    "a few lines. Expand it with edit_document (or append_to_document) to fully cover the requested topic in "
    "detail. Do NOT stop until it is a complete, well-structured document.";
// For content that was gathered and never saved, where CORRECTION_NARRATED_EDIT is for an edit the
// model claimed in words.
inline constexpr std::string_view CORRECTION_UNWRITTEN_DOCUMENT =
    "[System correction] You gathered information but never wrote it to the open document. Call "
    "append_to_document (or edit_document) with the document_id from the inline context NOW to actually save the "
    "content. Do not just describe it.";

// The tool path's framing.
inline constexpr std::string_view TOOL_RESULT_ENTRY = "[Tool Result: {}]\n{}";
// The fixed opening of TOOL_RESULT_ENTRY up to its first hole, so each filled entry begins with
// it; change the two together. The "[Tool Error:" texts do not match it.
inline constexpr std::string_view TOOL_RESULT_MARKER = "[Tool Result:";
inline constexpr std::string_view DISABLED_TOOL_RESULT = "[Tool Error: {}]\n{}";
// The first hole is the name that was called, the second the list of tools that do exist, which
// should come without a closing period because the template adds one.
inline constexpr std::string_view UNKNOWN_TOOL_RESULT =
    "[Tool Error: {}]\nThis tool does not exist. Use only these tools: {}.";
inline constexpr std::string_view UNKNOWN_TOOL_AUDIT_REASON = "Tool '{}' does not exist in schema";
// Ends in a line break so that the first entry starts on its own line.
inline constexpr std::string_view TOOL_RESULTS_HEADER = "[System: Tool execution results]\n";
// Opens with a blank line because it is meant to follow other text.
inline constexpr std::string_view ASK_USER_REPLY_LINE =
    "\n\nReply \"proceed\" to go with the recommendation, or \"explore\" to keep exploring.";

// History compaction.
inline constexpr std::string_view COMPACTOR_SYSTEM_PROMPT =
    "You are a context compressor. Output only the raw JSON object — no markdown, no bullets, no commentary.";
// The excerpt is the only hole and comes last. The schema's braces always have text between them;
// an empty object "{}" written into the schema would take the excerpt's place. SESSION_STATE_BLOCK
// refers to the "done" key by name, so renaming it here means changing it there.
inline constexpr std::string_view COMPACT_REQUEST_TEMPLATE =
    "Compress this conversation excerpt into ONE compact JSON object and nothing else.\nSchema: "
    "{\"done\":[\"<action taken as: tool_name \\\"title\\\" (id)>\"],\"open\":[\"<unanswered question still "
    "open>\"],\"notes\":[\"<decision or fact, max 10 words>\"],\"refs\":[\"<document/note id e.g. "
    "DOC:abc123>\"]}\nRules: only verifiable actions taken, ids, decisions, facts, and unresolved questions. Array "
    "items max 6 each; total under 400 words. Never include greetings, tone, personality, or product/onboarding "
    "language — those are not state.\n\nExcerpt:\n{}";
// The bare label closes its bracket at once, while SESSION_STATE_BLOCK carries instructions inside
// the bracket, so a search for "[SESSION STATE]" finds only this form.
inline constexpr std::string_view SESSION_STATE_ENTRY = "[SESSION STATE]\n{}";
inline constexpr std::string_view SESSION_STATE_BLOCK =
    "[SESSION STATE — earlier turns in this conversation, compacted. This block is the only record of them. Items "
    "in \"done\" already happened — do not redo them, and do not re-ask open questions unless the user raises them "
    "again.]\n{}";

}  // namespace lumra::chat::turn
