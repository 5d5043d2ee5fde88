#include "state/tool_metrics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace lumra::state {

const std::array<std::string_view, 42> kKnownTools = {
    "list_directory",  "find_files",        "read_file",           "web_search",
    "read_url",        "create_document",   "edit_document",       "append_to_document",
    "read_document",   "list_documents",    "delete_document",     "embed_chart",
    "embed_diagram",   "embed_spreadsheet", "create_note",         "generate_chart",
    "generate_diagram", "create_chart_document", "create_diagram_document", "create_spreadsheet",
    "edit_spreadsheet", "read_spreadsheet", "analyze_data",        "ask_user",
    "search_library",  "read_documents",    "parse_data",          "export_pdf",
    "create_presentation", "edit_presentation", "read_presentation", "list_presentations",
    "delete_presentation", "embed_presentation", "session_log_list", "assign_to_project",
    "session_log_tag", "search_history_list", "saved_reading_save", "saved_reading_list",
    "list_scopes",     "list_project_tasks"};

const std::array<DisabledTool, 3> kDisabledTools = {{
    {"write_file", "Removed — use create_document or create_note instead"},
    {"execute_code", "Not available — LUMRA does not execute code"},
    {"edit_image", "Not available in this version"},
}};

std::string now_rfc3339() {
  using namespace std::chrono;
  auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(micros % 1000000));
  return text;
}

void ToolMetrics::record_hallucination(std::string_view tool_name) {
  tool_calls_hallucinated.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard guard(hallucinations_mutex);
  hallucinations.push_back({std::string(tool_name), now_rfc3339()});
  while (hallucinations.size() > kMaxHallucinations) hallucinations.pop_front();
}

std::vector<HallucinationRecord> ToolMetrics::hallucinations_snapshot() {
  std::lock_guard guard(hallucinations_mutex);
  return {hallucinations.begin(), hallucinations.end()};
}

ToolValidation validate_tool(std::string_view name) {
  if (std::find(kKnownTools.begin(), kKnownTools.end(), name) != kKnownTools.end()) return {};
  for (const auto& disabled : kDisabledTools)
    if (disabled.name == name)
      return {ToolValidationKind::Disabled, std::string(name), std::string(disabled.refusal)};
  return {ToolValidationKind::Unknown, std::string(name), {}};
}

}  // namespace lumra::state
