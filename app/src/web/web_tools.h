#pragma once
// The web search and page reading behind the agent's tools and the
// interface's search command.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "common/result.h"
#include "web/search_results.h"

namespace lumra::web {

inline constexpr std::size_t kMaxQueryBytes = 120;
inline constexpr std::size_t kMaxUrlBytes = 2048;
inline constexpr std::size_t kPageTextChars = 4000;

// What a tool found, for the research history.
struct ResearchRecord {
  std::string kind;  // "search" or "reading"
  std::string query;
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> snippet;
};

struct ToolAnswer {
  std::string text;
  std::optional<ResearchRecord> record;  // none when nothing is to be kept
};

// The tools with the model's argument (none when absent or not a text).
ToolAnswer web_search_tool(const std::optional<std::string>& query);
ToolAnswer read_url_tool(const std::optional<std::string>& url);

// Adds the entry to the research history when a store is open; a missing
// store and a store error are passed over.
void record_research_entry(state::StoreSlot& slot, const ResearchRecord& record);

// The interface's search: spaced 3 s after the last one that got a page.
Result<std::vector<SearchResult>> web_search_command(state::AppState& state, const std::string& query);

// How long the next interface search must still wait, and marking one done.
std::chrono::milliseconds search_cooldown(state::AppState& state);
void update_search_time(state::AppState& state);

}  // namespace lumra::web
