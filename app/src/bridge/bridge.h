#pragma once
// The loopback bridge behind `lumra-ai --headless`: the same commands and
// events as the window's IPC bridge, over HTTP on 127.0.0.1, so the
// application runs without a display and its interface can be driven from
// a browser.
//
//   POST /ipc/<command>   body: the argument object (empty: {}), or raw
//                         bytes with Content-Type application/octet-stream
//                         -> 200 {"ok":true,"value":...} | {"ok":false,"error":"..."}
//   GET  /events          server-sent events: "event: <name>", "data: <json>"
//   GET  /<anything else> the embedded interface
//
// /ipc and /events need the per-launch token ("Authorization: Bearer <token>",
// or "?token=" for /events, which EventSource cannot give headers); every
// request needs a Host of the bridge itself and, when it has one, the
// bridge's own Origin, so other web pages cannot drive it. All of that is
// checked from the headers, before any of a body is read; a refused
// request's connection is closed with its answer.
//
// Limits, for clients that misbehave or mean harm:
//   request line and header fields  64 KiB, within 10 s of the first byte
//   idle kept-alive connection      5 s, at most 100 requests on one
//   waiting connections             512 (past it the longest-waiting is closed)
//   requests served at once         48 (more wait their turn)
//   /events streams at once         16 of those (past it 503 "Too many event
//                                   streams"), so commands always have workers
//   request body                    64 MiB (kMaxBodyBytes), from Content-Length
//                                   before any byte is read, chunked or
//                                   compressed bodies cut at the same size;
//                                   the largest legitimate body is an image
//                                   of 25 MiB or a voice recording, in Base64
//   JSON nesting                    512 levels
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "dispatch/dispatcher.h"
#include "manifest/embedded_assets.h"
#include "state/event_sink.h"
#include "common/result.h"

namespace lumra::platform {
class ElasticPool;
}  // namespace lumra::platform

namespace lumra::bridge {

// The largest request body: room for a 25 MiB image or a long voice
// recording in Base64 (a third larger than its bytes) inside the JSON.
inline constexpr std::size_t kMaxBodyBytes = 64u << 20;
// At most this many /events streams at once, so they cannot take up the
// workers that answer commands.
inline constexpr std::size_t kMaxEventStreams = 16;
// A token given in LUMRA_BRIDGE_TOKEN must be at least this long.
inline constexpr std::size_t kMinTokenLength = 32;

struct BridgeOptions {
  uint16_t port = 0;   // 0: any free port
  std::string token;   // empty: 32 random bytes, hex
  std::filesystem::path data_dir;  // where bridge.json is written
};

// LUMRA_BRIDGE_PORT and LUMRA_BRIDGE_TOKEN; an unusable port or a token
// shorter than 32 characters is an error.
Result<BridgeOptions> options_from_env(const std::filesystem::path& data_dir);

// 32 random bytes as 64 hex digits.
std::string random_token();

class BridgeHttpServer;
class EventFanout;

class Bridge {
 public:
  Bridge(dispatch::Dispatcher& dispatcher, const manifest::EmbeddedAssets& assets, state::EventSink& events,
         BridgeOptions options);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Binds, writes bridge.json (mode 0600) and starts serving.
  Status start();
  void stop();

  uint16_t port() const { return port_; }
  std::string url() const;  // "http://127.0.0.1:PORT/"
  const std::string& token() const { return options_.token; }

 private:
  void install_routes();

  dispatch::Dispatcher& dispatcher_;
  const manifest::EmbeddedAssets& assets_;
  state::EventSink& events_;
  BridgeOptions options_;
  uint16_t port_ = 0;
  uint64_t subscription_ = 0;
  std::unique_ptr<BridgeHttpServer> server_;
  std::unique_ptr<EventFanout> fanout_;
  // One thread that plays the part of the window shell's main thread, on
  // which commands of mode now run one at a time in arrival order.
  std::unique_ptr<platform::ElasticPool> now_executor_;
  std::atomic<std::size_t> event_streams_{0};
  std::thread listener_;
};

}  // namespace lumra::bridge
