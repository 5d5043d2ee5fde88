#pragma once
// What a model server (or the relay) says went wrong, read from an error
// body before its stream or an error event inside it, for the chat's
// failure texts: the server's own message, bounded, never its whole body
// (which may hold the request or the conversation).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::mlx {

struct ServerError {
  long code = 0;  // the HTTP status it names; zero for none
  std::string message;  // at most kReasonChars characters
  // A context overflow's counts, when the server gave them.
  std::optional<uint64_t> prompt_tokens;
  std::optional<uint64_t> context_tokens;
};

// The error a JSON value reports: {"error": {"message", "code", …}} or
// {"error": "text"}; with `bare` also the error object itself
// ({"code", "message", "type"}), as older llama.cpp servers write it after
// "error:" in their stream. None when it holds no error.
std::optional<ServerError> server_error_of(const nlohmann::json& value, bool bare = false);

// The error of a whole answer with a status outside 2xx: its JSON error,
// else its text (trimmed), else the status's reason phrase.
ServerError server_error_of_body(std::string_view body, long status);

// It says the prompt did not fit the model's context.
bool is_context_overflow(const ServerError& error);

// "This conversation is longer than the model's context (9028 of 8192
// tokens). …", the counts left out when unknown.
std::string context_overflow_text(std::optional<uint64_t> prompt_tokens, std::optional<uint64_t> context_tokens);

// A streamed round's failure as the user reads it: the overflow text, or
// "Inference stream error (400 Bad Request): {message}" ("Inference stream
// error: {message}" when no status is named).
std::string stream_error_text(const ServerError& error);

}  // namespace lumra::mlx
