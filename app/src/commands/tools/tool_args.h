#pragma once
// Reading a tool call's arguments the one way every tool shares: the model
// writes them, so a value of the wrong kind counts as absent instead of
// failing the call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/tools/execute_tool.h"

namespace lumra::tools {

class ToolArgs {
 public:
  // Every argument counts as absent when `args` is not an object.
  explicit ToolArgs(const nlohmann::json& args);
  // The reader keeps a reference: the arguments must outlive it.
  explicit ToolArgs(const nlohmann::json&& args) = delete;

  // The value under `key` when it is a JSON string; anything else is absent.
  std::optional<std::string> text(std::string_view key) const;
  // The text, or `fallback` when absent; a present empty string is kept.
  std::string text_or(std::string_view key, std::string_view fallback) const;
  // A text that must be present and non-empty (white space counts).
  std::optional<std::string> required(std::string_view key) const;
  // An id filter: only a non-empty string counts.
  std::optional<std::string> filter(std::string_view key) const { return required(key); }
  // A non-negative JSON integer taken as its low 32 bits; else 20.
  std::uint32_t limit(std::string_view key) const;
  // JSON true or false; anything else is false.
  bool boolean(std::string_view key) const;
  // The string elements of a JSON array, in order; absent when not an array.
  std::optional<std::vector<std::string>> texts(std::string_view key) const;
  // The raw value, or null when absent.
  const nlohmann::json& value(std::string_view key) const;

  // `scope_id` when it is a non-empty string, else the chat's project.
  std::optional<std::string> scope_or_chat_project(const ToolContext& context) const;
  // `document_id` when it is a non-empty string, else the open document.
  std::optional<std::string> document_or_open(const ToolContext& context) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  const nlohmann::json& args_;
};

}  // namespace lumra::tools
