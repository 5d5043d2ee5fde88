#pragma once
// Chat conversations and their ordered messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct Conversation {
  std::string id;
  std::optional<std::string> title;
  std::string context;
  bool deep_think = false;
  std::optional<std::string> scope_id;
  std::optional<std::int32_t> quality_score;  // read only
  bool flagged_for_training = false;          // read only
  nlohmann::json metadata = nlohmann::json::object();
  std::string created_at;
  std::string updated_at;
};

struct StoredMessage {
  std::string id;  // empty: a new id is made when saved
  std::string conversation_id;
  std::int32_t ordinal = 0;
  std::string role;
  std::optional<std::string> content;
  std::optional<std::string> tool_calls_json;
  std::optional<std::string> tool_call_id;
  std::optional<std::string> image_url;
  std::optional<std::string> thinking;
  nlohmann::json metadata = nlohmann::json::object();
  std::string created_at;
};

nlohmann::ordered_json to_json(const Conversation& c);
nlohmann::ordered_json to_json(const StoredMessage& m);

// The error of operations that need an existing conversation.
inline constexpr std::string_view kConversationNotFound = "conversation not found";

Result<Conversation> conv_create(const LocalStore& store, const std::optional<std::string>& title,
                                 std::string_view context, bool deep_think,
                                 const std::optional<std::string>& scope_id);
Status conv_delete(const LocalStore& store, std::string_view id);
// True when a conversation has the id (writes such as conv_set_scope treat
// an unknown id as no error; a caller that must report it asks first).
Result<bool> conv_exists(const LocalStore& store, std::string_view id);
Status conv_set_scope(const LocalStore& store, std::string_view id, const std::optional<std::string>& scope_id);
Status conv_set_title(const LocalStore& store, std::string_view id, std::string_view title);
// With a project: its conversations; without: those of no project.
Result<std::vector<Conversation>> conv_list_scope(const LocalStore& store, const std::optional<std::string>& scope_id,
                                                  std::uint32_t limit);
Result<std::vector<Conversation>> conv_list(const LocalStore& store, std::uint32_t limit);
Result<std::vector<StoredMessage>> conv_load_messages(const LocalStore& store, std::string_view conversation_id);

// A stretch of a conversation's messages, oldest first, and whether older
// ones are stored before it.
struct MessageWindow {
  std::vector<StoredMessage> messages;
  bool has_earlier = false;
};

// The newest `limit` messages (all when none) of those whose ordinal is
// below `before_ordinal` (all when none), so a reader can open a long
// conversation at its end and page back from the first ordinal it holds.
Result<MessageWindow> conv_load_window(const LocalStore& store, std::string_view conversation_id,
                                       std::optional<std::int64_t> before_ordinal,
                                       std::optional<std::uint32_t> limit);

// The newest "user" and "assistant" messages with content, oldest first:
// read from the newest back until their content holds `max_content_bytes`
// (the message that reaches it is the oldest kept). A long conversation
// is not read whole for the few messages a prompt can use.
Result<std::vector<StoredMessage>> conv_load_recent_dialogue(const LocalStore& store, std::string_view conversation_id,
                                                             std::size_t max_content_bytes);

// Replaces the whole message list in one transaction (a failure keeps the
// stored history), sets the message count and the automatic title. Each row
// keeps its `created_at`; an empty one becomes the time of the save.
Status conv_save_messages(const LocalStore& store, std::string_view conversation_id,
                          const std::vector<StoredMessage>& messages);

// Adds messages after the stored ones in one transaction (a failure adds
// none), without reading or rewriting those: ordinals go on from the last
// stored one, ids and times as for `conv_save_messages`; the message count,
// the automatic title and the update time are set as a save of the whole
// list would set them.
Status conv_append_messages(const LocalStore& store, std::string_view conversation_id,
                            const std::vector<StoredMessage>& added);

// The title taken from the first "user" message: its trimmed text, cut
// after 80 characters at the next space or line feed, with "...".
std::optional<std::string> auto_title(const std::vector<StoredMessage>& messages);

}  // namespace lumra::store
