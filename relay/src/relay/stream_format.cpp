/*
 * Translates between the model server's stream and the relay's own. `LineSplitter` turns arbitrary
 * byte pieces into whole lines, `classify_stream_line` and `stream_error_line` give a line its
 * meaning, and `relay_chunk` and `relay_error_event` write the outgoing events. Both line readers
 * share `upstream_error` for failures reported as JSON. Only the splitter keeps state between
 * calls, so each stream needs its own.
 */
#include "relay/stream_format.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::relay {
namespace {

void append_u_escape(std::string& out, unsigned unit) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
  out += buffer;
}

}  // namespace

std::string ascii_json_string(std::string_view utf8) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      ++at;
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          // JSON would allow 0x7F unescaped, but it is not printable, so it is escaped like the
          // control characters.
          if (byte < 0x20 || byte == 0x7F) append_u_escape(out, byte);
          else out += static_cast<char>(byte);
      }
      continue;
    }
    const text::DecodedChar c = text::decode_at(utf8, at);
    // Fragments come from parsed JSON and are valid UTF-8; a byte that is
    // not reads as U+FFFD rather than being passed on broken.
    char32_t cp = c.code;
    // Moves on by the bytes the character took up; the loop relies on this being at least 1.
    at += c.size;
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves. U+1F600 leaves 0xF600,
      // whose upper ten bits 0x3D give d83d and lower ten bits 0x200 give de00.
      cp -= 0x10000;
      append_u_escape(out, 0xD800 + (cp >> 10));
      append_u_escape(out, 0xDC00 + (cp & 0x3FF));
    } else {
      append_u_escape(out, cp);
    }
  }
  out += '"';
  return out;
}

std::string relay_error_event(const StreamError& error) {
  // Message and type are escaped, so a line break inside them cannot end the event early.
  return "data: {\"error\": {\"message\": " + ascii_json_string(error.message) +
         ", \"type\": " + ascii_json_string(error.type) + ", \"code\": " + std::to_string(error.code) + "}}\n\n";
}

std::optional<StreamError> upstream_error(const nlohmann::json& value, int code) {
  if (!value.is_object()) return std::nullopt;
  auto found = value.find("error");
  if (found == value.end()) return std::nullopt;
  StreamError error;
  error.code = code;
  if (found->is_string()) {
    error.message = bounded_error_message(found->get_ref<const std::string&>());
    return error;
  }
  // An "error" member that is null, a number or a list does not count as a failure, so an event
  // carrying "error": null is read as usual.
  if (!found->is_object()) return std::nullopt;
  // The pointer refers into `value` and is null for a missing or non-string member. A missing
  // message leaves `message` empty, which callers in this file replace with a fixed sentence.
  auto text = [&](const char* name) -> const std::string* {
    auto it = found->find(name);
    return it != found->end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  if (auto* message = text("message")) error.message = bounded_error_message(*message);
  if (auto* type = text("type"); type && !type->empty()) error.type = *type;
  // Only a number that is an HTTP error status stands for the code.
  if (auto it = found->find("code"); it != found->end() && it->is_number_integer()) {
    // Read at 64 bits before the range check: 4294967796 narrowed to 32 bits would pass for 500.
    const auto status = it->get<std::int64_t>();
    if (status >= 400 && status <= 599) error.code = static_cast<int>(status);
  }
  return error;
}

std::string bounded_error_message(std::string_view text) {
  const std::string whole = text::utf8_lossy(text::trim(text));
  // Counts characters, not bytes, so the cut below cannot fall inside a multi-byte character.
  if (text::char_count(whole) <= kMaxErrorMessageChars) return whole;
  // Blanks at the cut are dropped before the ellipsis, so a result has at most 301 characters.
  return std::string(text::trim_end(text::first_chars(whole, kMaxErrorMessageChars))) + "\xE2\x80\xA6";
}

std::optional<StreamError> stream_error_line(std::string_view line) {
  if (!line.starts_with("error:")) return std::nullopt;
  const std::string_view payload = text::trim_ascii(line.substr(6));
  auto parsed = common::parse_bounded_lossy(payload);
  std::optional<StreamError> error;
  if (parsed && parsed.value.is_object()) {
    error = upstream_error(parsed.value, 500);
    // Older servers write the error object itself after the prefix.
    if (!error && parsed.value.contains("message"))
      error = upstream_error(nlohmann::json{{"error", parsed.value}}, 500);
  }
  // Reached for plain text and for JSON with neither an "error" nor a "message" member; the
  // payload itself then becomes the message. A bare "error:" leaves it empty, and the next line
  // fills it.
  if (!error) error = StreamError{500, "server_error", bounded_error_message(payload)};
  if (error->message.empty()) error->message = "model server reported an error in its stream";
  return error;
}

std::string relay_chunk(std::string_view fragment) {
  std::string chunk = "data: {\"choices\": [{\"delta\": {\"content\": ";
  chunk += ascii_json_string(fragment);
  chunk += "}, \"index\": 0}], \"model\": \"";
  // Inserted without escaping, so the model name must hold no quote, backslash or control
  // character.
  chunk += kRelayModelName;
  chunk += "\"}\n\n";
  return chunk;
}

StreamLine classify_stream_line(std::string_view line) {
  if (!line.starts_with("data:")) return {};
  std::string_view payload = text::trim_ascii(line.substr(5));
  if (payload.empty()) return {};
  // Tested before parsing because the end marker is not JSON and would otherwise be ignored.
  if (payload == "[DONE]") {
    StreamLine done;
    done.kind = StreamLine::kDone;
    return done;
  }
  // Raw bytes that are not UTF-8 read as U+FFFD, as the application reads
  // the model server directly: the rest of the fragment is kept rather
  // than the whole event failing to parse.
  const std::string repaired = text::is_valid_utf8(payload) ? std::string() : text::utf8_lossy(payload);
  // `payload` now views `repaired`, which therefore has to live until parsing is over.
  if (!repaired.empty()) payload = repaired;
  auto parsed = common::parse_bounded_lossy(payload);
  if (!parsed || !parsed.value.is_object()) return {};
  const nlohmann::json& event = parsed.value;
  // Comes before `choices`, so an event that carries both counts as a failure.
  if (auto error = upstream_error(event, 500)) {
    StreamLine out;
    out.kind = StreamLine::kError;
    out.error = std::move(*error);
    if (out.error.message.empty()) out.error.message = "model server reported an error in its stream";
    return out;
  }
  // An absent or empty `choices` and an absent `delta` count as empty.
  auto choices = event.find("choices");
  if (choices == event.end() || !choices->is_array() || choices->empty()) return {};
  const auto& choice = choices->front();
  if (!choice.is_object()) return {};
  StreamLine out;
  auto reason = choice.find("finish_reason");
  // Recorded apart from `kind`: a closing event with an empty delta comes back as kIgnore with
  // `finished` true, so callers must look at `finished` on ignored lines too. That is why the
  // returns below give `out` and not {}.
  out.finished = reason != choice.end() && reason->is_string() && !reason->get_ref<const std::string&>().empty();
  auto delta = choice.find("delta");
  if (delta == choice.end() || !delta->is_object()) return out;
  auto content = delta->find("content");
  if (content == delta->end() || !content->is_string()) return out;
  auto text = content->get<std::string>();
  if (text.empty()) return out;
  out.kind = StreamLine::kFragment;
  out.fragment = std::move(text);
  return out;
}

bool LineSplitter::feed(std::string_view bytes, const std::function<bool(std::string_view)>& on_line) {
  for (char c : bytes) {
    // The flag outlives the call, so "a\r" followed by "\nb" in the next piece is one line break
    // and yields no extra empty line.
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;  // the second half of "\r\n"
    }
    if (c == '\n' || c == '\r') {
      after_cr_ = c == '\r';
      // `pending_` is emptied before the callback runs. The callback gets a view of this local
      // string, so it must copy whatever it keeps.
      std::string line = std::move(pending_);
      pending_.clear();
      // Stopping here drops the rest of `bytes`; nothing of it is kept for a later call.
      if (!on_line(line)) return false;
      continue;
    }
    pending_ += c;
  }
  return true;
}

bool LineSplitter::finish(const std::function<bool(std::string_view)>& on_line) {
  // Nothing left over means no callback, so a second call does nothing and answers true.
  if (pending_.empty()) return true;
  std::string line = std::move(pending_);
  pending_.clear();
  return on_line(line);
}

}  // namespace lumra::relay
