#pragma once
// The store borrowed for one tool's store calls: taken after the
// arguments are checked, kept across all of the tool's store operations
// (so an interface command cannot change a record between a read and its
// write) and let go when `body` returns, before the answer leaves the tool.
#include <string>
#include <string_view>
#include <utility>

#include "commands/tools/execute_tool.h"
#include "commands/tools/tool_outcome.h"
#include "state/app_state.h"
#include "store/local_store.h"

namespace lumra::tools {

// Runs `body(store)` under the store lock; without a library the tool
// fails with `unavailable`.
template <class F>
ToolOutcome with_tool_store(const ToolContext& context, std::string_view unavailable, F&& body) {
  auto absent = [&] { return ToolOutcome::failure(std::string(unavailable)); };
  if (!context.store) return absent();
  return state::with_store_or(
      *context.store, [&](const store::LocalStore& db) -> ToolOutcome { return body(db); }, absent);
}

}  // namespace lumra::tools
