/*
 * Reads the model server's event stream in two stages. SseSplitter gathers bytes as they arrive
 * and cuts them at blank lines; the readers then take one whole event, walk its lines and pull out
 * text, finish reason, error and counts. for_each_line drives every reader, and a visitor
 * returning true ends the walk. Views from next_event point into the splitter's buffer, so an
 * event has to be read before the next append.
 */
#include "mlx/sse.h"

#include <nlohmann/json.hpp>

#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::mlx {
namespace {

using Json = nlohmann::json;

// Calls `visit(line)` for each line, trimmed, until it returns true.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  size_t start = 0;
  // With `<=`, text ending in a newline gives one more, empty line: "a\n" is visited as "a" and
  // then "".
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (visit(text::trim(line))) return;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

// Calls `visit(payload)` for each "data:" line's trimmed payload until it
// returns true.
template <class Visit>
void for_each_payload(std::string_view text, Visit&& visit) {
  for_each_line(text, [&](std::string_view line) {
    return line.size() >= 5 && line.starts_with("data:") && visit(text::trim(line.substr(5)));
  });
}

// An "error:" line: the error object after the prefix, or its text.
ServerError error_line(std::string_view payload) {
  auto parsed = common::parse_bounded_lossy(payload);
  if (parsed) {
    // Tried before server_error_of_body because that function overwrites the code with the status
    // passed to it, here 0, and a code named by the object would be lost.
    if (auto error = server_error_of(parsed.value, true)) return *error;
  }
  return server_error_of_body(payload, 0);
}

void read_counts(const Json& value, ServerCounts& counts) {
  if (auto timings = value.find("timings"); timings != value.end() && timings->is_object()) {
    auto n = timings->find("predicted_n");
    auto ms = timings->find("predicted_ms");
    // Token count and time are taken together or not at all, so one is never paired with a value
    // from another event line.
    if (n != timings->end() && n->is_number_unsigned() && ms != timings->end() && ms->is_number()) {
      counts.predicted_tokens = n->get<uint64_t>();
      counts.predicted_ms = ms->get<double>();
    }
  }
  if (auto usage = value.find("usage"); usage != value.end() && usage->is_object()) {
    auto tokens = usage->find("completion_tokens");
    if (tokens != usage->end() && tokens->is_number_unsigned()) counts.completion_tokens = tokens->get<uint64_t>();
  }
}

const Json* at_pointer(const Json& value, const char* first, const char* second) {
  // find on a JSON value that is not an object returns end(), so calling it ahead of the is_object
  // check does no harm. The pointer returned aims into `value` and is valid only while that lives.
  auto choices = value.find("choices");
  if (!value.is_object() || choices == value.end() || !choices->is_array() || choices->empty()) return nullptr;
  const Json& choice = (*choices)[0];
  if (!choice.is_object()) return nullptr;
  auto outer = choice.find(first);
  if (outer == choice.end()) return nullptr;
  if (second == nullptr) return &*outer;
  if (!outer->is_object()) return nullptr;
  auto inner = outer->find(second);
  return inner == outer->end() ? nullptr : &*inner;
}

}  // namespace

std::optional<std::string> parse_sse_delta(std::string_view event) {
  std::optional<std::string> result;
  for_each_payload(event, [&](std::string_view payload) {
    if (payload == "[DONE]") return true;
    auto parsed = common::parse_bounded_lossy(payload);
    if (!parsed) return false;  // not JSON, or nested past the limit
    const Json& value = parsed.value;
    const Json* content = at_pointer(value, "delta", "content");
    // Chunks without text, such as one with an empty content string, do not end the scan; a later
    // data line may still hold the fragment.
    if (content && content->is_string() && !content->get_ref<const std::string&>().empty()) {
      result = content->get<std::string>();
      return true;
    }
    return false;
  });
  return result;
}

std::optional<std::string> sse_finish_reason(std::string_view event) {
  std::optional<std::string> result;
  for_each_payload(event, [&](std::string_view payload) {
    // Unlike in parse_sse_delta, "[DONE]" is skipped here and does not stop the scan.
    if (payload.empty() || payload == "[DONE]") return false;
    auto parsed = common::parse_bounded_lossy(payload);
    if (!parsed) return false;  // not JSON, or nested past the limit
    const Json& value = parsed.value;
    const Json* reason = at_pointer(value, "finish_reason", nullptr);
    if (reason && reason->is_string()) {
      result = reason->get<std::string>();
      return true;
    }
    return false;
  });
  return result;
}

void SseSplitter::append(std::string_view bytes) {
  // Consumed events are dropped here, not in next_event, so the view of the
  // latest event stays valid until more bytes come.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    // scan_ is never below start_, so this cannot wrap. With start_ at 60 and scan_ at 80, 60
    // bytes go and the search resumes at 20, on the same byte as before.
    scan_ -= start_;
    start_ = 0;
  }
  buffer_.append(bytes);
}

SseReading read_sse_event(std::string_view event) {
  SseReading out;
  bool delta_done = false;  // [DONE] or a first fragment ends the delta scan
  for_each_line(event, [&](std::string_view line) {
    // An error ends the pass, but a delta or finish reason from earlier lines of the event stays
    // in the result.
    if (line.starts_with("error:")) {
      out.error = error_line(text::trim(line.substr(6)));
      return true;
    }
    if (line.size() < 5 || !line.starts_with("data:")) return false;
    const std::string_view payload = text::trim(line.substr(5));
    if (payload == "[DONE]") {
      delta_done = true;
      return false;
    }
    if (payload.empty()) return false;
    auto parsed = common::parse_bounded_lossy(payload);
    if (!parsed) return false;  // not JSON, or nested past the limit
    const Json& value = parsed.value;
    // The bare form is not accepted here, so a data payload that merely has a "message" member is
    // not taken for an error. A payload with an error is not searched for text.
    if ((out.error = server_error_of(value))) return true;
    if (!delta_done) {
      const Json* content = at_pointer(value, "delta", "content");
      if (content && content->is_string() && !content->get_ref<const std::string&>().empty()) {
        out.delta = content->get<std::string>();
        delta_done = true;
      }
    }
    // Still read after "[DONE]", which closes only the delta scan; the first string found is kept.
    if (!out.finish_reason) {
      const Json* reason = at_pointer(value, "finish_reason", nullptr);
      if (reason && reason->is_string()) out.finish_reason = reason->get<std::string>();
    }
    // Counts have no first-wins rule: a later line replaces the values it carries and leaves the
    // others alone.
    if (value.is_object()) read_counts(value, out.counts);
    return false;
  });
  return out;
}

std::optional<std::string_view> SseSplitter::next_event() {
  const std::string_view buf(buffer_);
  for (size_t nl = buf.find('\n', scan_); nl != std::string_view::npos; nl = buf.find('\n', nl + 1)) {
    size_t end = 0;
    if (nl + 1 < buf.size() && buf[nl + 1] == '\n') {
      // For "data: a\n\ndata: b" the first newline is at 7 and the second at 8, so `end` is 9 and
      // the event is bytes 0 to 8.
      end = nl + 2;
    } else if (nl + 2 < buf.size() && buf[nl + 1] == '\r' && buf[nl + 2] == '\n') {
      end = nl + 3;
    } else if (nl + 2 >= buf.size()) {
      // The blank line may still be arriving: look here again next time.
      scan_ = nl;
      // With a single byte after the newline this branch is taken even if that byte rules out a
      // blank line; the cost is one repeated look.
      return std::nullopt;
    } else {
      continue;
    }
    std::string_view event = buf.substr(start_, end - start_);
    // Only the offsets move. The bytes stay in place until append, which keeps the returned view
    // usable.
    start_ = scan_ = end;
    return event;
  }
  // Every newline so far has been ruled out, so the next search can begin with the bytes still to
  // come.
  scan_ = buf.size();
  return std::nullopt;
}

}  // namespace lumra::mlx
