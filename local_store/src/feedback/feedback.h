#pragma once
// The user's pass/fail ratings and conversation tags.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store {

struct FeedbackRecord {
  std::string id;
  std::string prompt;
  std::string response;
  std::string rating;  // "pass" or "fail"
  std::string scope_domain;
  std::string doc_type;
  bool synced = false;
  std::string created_at;  // the database's own time
};

nlohmann::ordered_json to_json(const FeedbackRecord& f);

// A rating other than "pass" or "fail" fails on the table's CHECK rule.
Result<FeedbackRecord> feedback_create(const LocalStore& store, std::string_view prompt, std::string_view response,
                                       std::string_view rating, std::string_view scope_domain,
                                       std::string_view doc_type);

// Appends {"at","note","type"} to the conversation's metadata list
// "session_tags" unless a tag of that type is there. Fails with
// "conversation not found" for an unknown id.
Status conv_tag(const LocalStore& store, std::string_view conversation_id, std::string_view tag_type,
                const std::optional<std::string>& note);

}  // namespace lumra::store
