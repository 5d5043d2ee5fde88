#pragma once
// The agent's tool executor: one call per tool call of a chat round. It
// always answers one text written for the model, and whether the tool did
// what it was asked.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/tools/tool_outcome.h"
#include "state/app_state.h"

namespace lumra::tools {

// What a tool may reach besides its arguments.
struct ToolContext {
  std::shared_ptr<const platform::HttpClient> http_client;  // the chat turn's shared client
  std::shared_ptr<state::StoreSlot> store;               // the library, under its FIFO slot
  std::filesystem::path data_dir;                        // the application data directory
  state::EventSink* events = nullptr;                    // for "doc-updated"; may be null
  std::optional<std::string> chat_project_id;            // the turn's scopeId
  std::optional<std::string> open_document_id;           // the document open in the editor
  // The current time (task due dates, workbook times, export file names);
  // the system clock when unset.
  std::function<std::chrono::system_clock::time_point()> now;
};

// Runs the tool `name` (matched exactly in the tool table) with `args`
// (every argument counts as absent when it is not an object). An unknown
// name or a tool that throws is a failure with its own text.
ToolOutcome execute_tool(std::string_view name, const nlohmann::json& args, const ToolContext& context);

}  // namespace lumra::tools
