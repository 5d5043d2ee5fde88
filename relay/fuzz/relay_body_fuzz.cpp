// libFuzzer target for what the relay reads from outside before it talks
// to the model server: the request body, the request's Host, Origin and
// Content-Type, and the lines of the model server's stream. Whatever the
// bytes, reading ends with a value or a refusal, and an accepted body can
// be forwarded (written out again) without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "relay/request_body.h"
#include "relay/request_checks.h"
#include "relay/stream_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumra::relay;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto body = read_request_body(text);
  if (body) {
    (*body)["stream"] = true;
    (void)body->dump(-1, ' ', false, Json::error_handler_t::replace);
  } else if (body.error().status != 400 && body.error().status != 500) {
    __builtin_trap();
  }

  RelaySettings settings;
  (void)refuse_request({"POST", text, text, text, text}, settings);
  (void)host_allowed(text, settings);
  (void)loopback_origin(text);

  LineSplitter lines;
  auto on_line = [](std::string_view line) {
    StreamLine parsed = classify_stream_line(line);
    if (parsed.kind == StreamLine::kFragment && parsed.fragment.empty()) __builtin_trap();
    (void)relay_chunk(parsed.fragment);
    return true;
  };
  const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  lines.feed(text.substr(0, cut), on_line);
  lines.feed(text.substr(cut), on_line);
  lines.finish(on_line);
  return 0;
}
