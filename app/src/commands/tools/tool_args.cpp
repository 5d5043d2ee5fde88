/*
 * Looks up a tool call's arguments by key and converts them to C++ types. Every reader goes
 * through find, directly or by way of text and required, and checks the value's kind before
 * converting, so a wrong kind does not throw. The last two methods fall back to the chat's context
 * when the model gave no usable id.
 */
#include "commands/tools/tool_args.h"

namespace lumra::tools {
namespace {

// Static storage lets value return a valid reference for a missing key.
const nlohmann::json kNull;

}  // namespace

ToolArgs::ToolArgs(const nlohmann::json& args) : args_(args) {}

const nlohmann::json* ToolArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

std::optional<std::string> ToolArgs::text(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::string ToolArgs::text_or(std::string_view key, std::string_view fallback) const {
  return text(key).value_or(std::string(fallback));
}

std::optional<std::string> ToolArgs::required(std::string_view key) const {
  auto t = text(key);
  if (!t || t->empty()) return std::nullopt;
  return t;
}

std::uint32_t ToolArgs::limit(std::string_view key) const {
  const auto* v = find(key);
  // Parsed non-negative integers are stored unsigned; the signed branch serves values built in
  // code. 4294967297 becomes 1, while -3 and 5.0 give 20.
  if (v != nullptr && v->is_number_unsigned()) return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  if (v != nullptr && v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return static_cast<std::uint32_t>(v->get<std::int64_t>());
  }
  return 20;
}

bool ToolArgs::boolean(std::string_view key) const {
  const auto* v = find(key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<std::vector<std::string>> ToolArgs::texts(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : *v) {
    // ["a", 1, "b"] gives a and b; [1] gives an empty list, not an absent one.
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

const nlohmann::json& ToolArgs::value(std::string_view key) const {
  const auto* v = find(key);
  return v == nullptr ? kNull : *v;
}

std::optional<std::string> ToolArgs::scope_or_chat_project(const ToolContext& context) const {
  if (auto scope = required("scope_id")) return scope;
  return context.chat_project_id;
}

std::optional<std::string> ToolArgs::document_or_open(const ToolContext& context) const {
  if (auto id = required("document_id")) return id;
  // An empty id counts as no open document.
  if (context.open_document_id && !context.open_document_id->empty()) return context.open_document_id;
  return std::nullopt;
}

}  // namespace lumra::tools
