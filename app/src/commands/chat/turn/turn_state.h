#pragma once
// The arguments of one chat turn and everything the turn keeps while it
// runs. Owned by the turn's task and freed with it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/chat/degeneration.h"
#include "commands/chat/turn/chat_events.h"

namespace lumra::chat::turn {

// The arguments of `chat_send`.
struct TurnRequest {
  std::string message;
  std::optional<std::string> scope_context;
  std::optional<std::string> tab_id;
  std::optional<std::string> conversation_id;
  bool deep_think = false;
  std::optional<std::string> image_base64;
  std::optional<uint32_t> max_tokens;
  std::optional<std::string> scope_id;
  std::optional<std::string> inline_context;
  std::optional<std::string> system_prompt;
};

inline constexpr uint32_t DEFAULT_MAX_TOKENS = 8192;
inline constexpr int ROUND_LIMIT = 5;
inline constexpr int CUSTOM_PROMPT_ROUND_LIMIT = 1;

struct SparseSheetNudge {
  std::string spreadsheet_id;
  unsigned long long data_rows = 0;
};

struct TurnState {
  // Fixed at the start.
  std::string tab_id;
  std::string user_message;
  std::string user_created_at;  // when the message joined the history (empty: stored with the save's time)
  std::optional<std::string> image;  // downscaled Base64
  std::string home_dir;
  bool custom_prompt = false;
  bool one_shot = false;  // reads and adds no tab history
  std::string system_prompt;
  std::vector<nlohmann::json> messages;  // sent with every round, grown by corrections and results
  std::optional<std::string> open_document_id;
  float temperature = 0.45f;
  uint32_t max_tokens = DEFAULT_MAX_TOKENS;
  int round_limit = ROUND_LIMIT;
  Clock::time_point started;
  std::shared_ptr<std::atomic<bool>> cancel_flag = std::make_shared<std::atomic<bool>>(false);

  // The answer as the ending that decided it left it.
  std::string answer;
  bool answer_shown = false;
  std::optional<std::string> degeneration_kind;
  std::string preface;  // the first round's cleaned prose before its tool call

  // Rounds.
  int round_counter = -1;
  size_t previous_raw_length = 0;
  bool previous_round_replayed = false;
  size_t chars_at_round_start = 0;
  std::string round_visible;
  std::string turn_visible;
  size_t turn_visible_chars = 0;  // characters of turn_visible, kept as it grows
  std::optional<size_t> rollback_point;
  RepeatedBlockWatch repeat_watch;  // over turn_visible as it grows

  // Timing.
  std::optional<Clock::time_point> first_visible;
  std::optional<Clock::time_point> round_first_visible;
  std::optional<Clock::time_point> round_last_visible;
  double decode_seconds = 0;
  uint64_t visible_chars = 0;
  // The server's own counts: "timings" of the rounds that sent them, else
  // "usage" completion tokens.
  uint64_t server_tokens = 0;
  double server_decode_ms = 0;
  bool server_timed = false;
  uint64_t usage_tokens = 0;

  // Guards that fire once per turn, and what the tool path learnt.
  bool echo_notice_given = false;
  bool narrated_nudge_given = false;
  bool web_tool_ran = false;
  bool document_written = false;
  std::optional<SparseSheetNudge> sparse_sheet_nudge;
  std::optional<std::string> stub_document_nudge;
  std::optional<std::string> ask_user_ending;

  int round_index() const { return round_counter; }
  bool cancelled() const { return cancel_flag->load(std::memory_order_relaxed); }
};

}  // namespace lumra::chat::turn
