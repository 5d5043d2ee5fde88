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
// bridge's own Origin, so other web pages cannot drive it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "lib/dispatcher.h"
#include "manifest/embedded_assets.h"
#include "state/event_sink.h"
#include "store/result.h"

namespace httplib {
class Server;
}

namespace lumra::bridge {

struct BridgeOptions {
  uint16_t port = 0;   // 0: any free port
  std::string token;   // empty: 32 random bytes, hex
  std::filesystem::path data_dir;  // where bridge.json is written
};

// LUMRA_BRIDGE_PORT and LUMRA_BRIDGE_TOKEN; an unusable port is an error.
Result<BridgeOptions> options_from_env(const std::filesystem::path& data_dir);

// 32 random bytes as 64 hex digits.
std::string random_token();

// Compares in time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b);

class EventFanout;
class SerialExecutor;

class Bridge {
 public:
  Bridge(lib::Dispatcher& dispatcher, const manifest::EmbeddedAssets& assets, state::EventSink& events,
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

  lib::Dispatcher& dispatcher_;
  const manifest::EmbeddedAssets& assets_;
  state::EventSink& events_;
  BridgeOptions options_;
  uint16_t port_ = 0;
  uint64_t subscription_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<EventFanout> fanout_;
  std::unique_ptr<SerialExecutor> now_executor_;
  std::thread listener_;
};

}  // namespace lumra::bridge
