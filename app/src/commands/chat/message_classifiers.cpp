/*
 * Sorts chat text by looking for fixed phrases in it, keeping no state between calls. Most tests
 * lower-case the text and ask contains_any for a single table hit. The small-talk path instead
 * strips punctuation first and compares whole messages or first words. The ambiguity test builds
 * on the web-research test, so a change to the latter moves both.
 */
#include "commands/chat/message_classifiers.h"

#include <cstdlib>
#include <cstring>

#include "commands/chat/message_phrases.h"
#include "commands/chat/tool_call_parser.h"
#include "commands/tools/tool_table.h"
#include "common/text.h"

namespace lumra::chat {

namespace {

template <class Table>
bool contains_any(std::string_view text, const Table& table) {
  for (std::string_view phrase : table)
    if (text::contains(text, phrase)) return true;
  return false;
}

std::string normalise_small_talk(std::string_view message) {
  const std::string_view t = text::trim(message);
  std::string kept;
  for (std::size_t i = 0; i < t.size();) {
    const text::DecodedChar c = text::decode_at(t, i);
    // Punctuation and invalid bytes vanish without leaving a space, so "What's up?" ends as "whats
    // up" and matches its table entry.
    if (c.valid && (text::is_alphanumeric(c.code) || text::is_white_space(c.code)))
      kept.append(t.substr(i, c.size));
    i += c.size;
  }
  std::string joined;
  for (std::string_view word : text::split_white_space(kept)) {
    if (!joined.empty()) joined += ' ';
    joined.append(word);
  }
  return text::to_lower(joined);
}

}  // namespace

std::optional<std::string> small_talk_reply(std::string_view message) {
  const std::string text = normalise_small_talk(message);
  // The empty test also protects words.front() below, which needs at least one word.
  if (text.empty() || text::char_count(text) > 40) return std::nullopt;
  if (contains_any(text, TASK_WORDS)) return std::nullopt;
  for (const SmallTalkEntry& entry : SMALL_TALK_REPLIES)
    if (text == entry.message) return std::string(entry.reply);
  const std::vector<std::string_view> words = text::split_white_space(text);
  // "hey there friend" has three words and gets the greeting; "hey what time is it" has five and
  // gets none.
  for (std::string_view greeting : GREETING_WORDS)
    if (words.front() == greeting && words.size() <= 3) return std::string(GREETING_REPLY);
  return std::nullopt;
}

bool is_casual_message(std::string_view message) {
  return !contains_any(text::to_lower(message), TASK_WORDS);
}

bool is_casual_probe(const nlohmann::json& call) {
  const tools::ToolFacts* facts = tools::tool_facts(tool_call_name(call));
  return facts && facts->probe;
}

bool is_web_research(std::string_view message) {
  const std::string text = text::to_lower(message);
  // Needs a hit in both tables and outranks the topic words: "latest news for my report" is local
  // through "report" and "my ".
  if (contains_any(text, LOCAL_OBJECT_WORDS) && contains_any(text, LOCAL_REFERENCE_PHRASES))
    return false;
  if (contains_any(text, WEB_TOPIC_WORDS)) return true;
  int cues = 0;
  for (std::string_view cue : WEB_PERSON_CUES)
    if (text::contains(text, cue)) ++cues;
  return cues >= 2 && !contains_any(text, LOCAL_HINTS);
}

std::string web_query_from(std::string_view message) {
  std::string text(message);
  // The space keeps the words on either side apart; the split below removes any surplus.
  for (std::string_view filler : QUERY_FILLER_PHRASES) text = text::replace_all(text, filler, " ");
  std::string query;
  for (std::string_view word : text::split_white_space(text)) {
    if (!query.empty()) query += ' ';
    query.append(word);
  }
  // Sizes are bytes: at most 117 kept plus three dots gives 120, or less when the cut moves back
  // to a whole character.
  if (query.size() > 120) {
    query.resize(text::char_boundary_at_or_before(query, 117));
    query += "...";
  }
  return query;
}

bool implies_doc_edit(std::string_view reply) {
  return contains_any(text::to_lower(reply), EDIT_CLAIM_PHRASES);
}

bool requests_doc_edit(std::string_view message) {
  return contains_any(text::to_lower(message), EDIT_REQUEST_PHRASES);
}

// "who is ada" has one cue, too few for web research, and no local hint, so it is ambiguous.
bool is_ambiguous_scope(std::string_view message) {
  if (is_web_research(message)) return false;
  const std::string text = text::to_lower(message);
  if (!contains_any(text, WEB_TOPIC_WORDS) && !contains_any(text, WEB_PERSON_CUES)) return false;
  return !contains_any(text, LOCAL_HINTS);
}

bool is_long_form_request(std::string_view message) {
  return contains_any(text::to_lower(message), LONG_FORM_PHRASES);
}

bool is_list_expansion_request(std::string_view message) {
  return contains_any(text::to_lower(message), LIST_REQUEST_WORDS);
}

bool lumra_v18_mode() {
  const char* value = std::getenv("LUMRA_PROMPT_V18");
  // An unset variable leaves the mode on, and the null test keeps strcmp off a null pointer.
  return !(value && std::strcmp(value, "0") == 0);
}

}  // namespace lumra::chat
