#include "bridge/bridge.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <sys/random.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <future>

#include "assets/resolve.h"
#include "bridge/event_fanout.h"
#include "bridge/serial_executor.h"
#include "platform/logging.h"
#include "platform/write_file.h"
#include "state/task_pool.h"

namespace lumra::bridge {
namespace {

using nlohmann::ordered_json;

std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string envelope(const lib::Answer& answer) {
  ordered_json out;
  if (answer) {
    out["ok"] = true;
    out["value"] = *answer;
  } else {
    out["ok"] = false;
    out["error"] = answer.error();
  }
  return dump(out);
}

// Connection threads on demand: each connection holds one (a chat turn or
// an event stream for minutes), up to 64 at once; an idle run keeps two
// (the interface's event stream and its next request) instead of 64.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { pool_->spawn(std::move(fn)); }
  // Finishes the connections under way, then joins their threads.
  void shutdown() override { pool_.reset(); }

 private:
  std::unique_ptr<state::TaskPool> pool_ = std::make_unique<state::TaskPool>(64, 2);
};

void refuse(httplib::Response& res, int status, const char* reason) {
  res.status = status;
  res.set_content(reason, "text/plain; charset=utf-8");
}

std::string ascii_lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string random_token() {
  unsigned char bytes[32];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Result<BridgeOptions> options_from_env(const std::filesystem::path& data_dir) {
  BridgeOptions options;
  options.data_dir = data_dir;
  if (const char* port = std::getenv("LUMRA_BRIDGE_PORT"); port && *port) {
    std::string_view text(port);
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value > 65535)
      return fail("LUMRA_BRIDGE_PORT must be a port number (0 to 65535), not \"" + std::string(text) + "\"");
    options.port = static_cast<uint16_t>(value);
  }
  const char* token = std::getenv("LUMRA_BRIDGE_TOKEN");
  options.token = token && *token ? token : random_token();
  return options;
}

Bridge::Bridge(lib::Dispatcher& dispatcher, const manifest::EmbeddedAssets& assets, state::EventSink& events,
               BridgeOptions options)
    : dispatcher_(dispatcher),
      assets_(assets),
      events_(events),
      options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      fanout_(std::make_unique<EventFanout>()),
      now_executor_(std::make_unique<SerialExecutor>()) {
  if (options_.token.empty()) options_.token = random_token();
}

Bridge::~Bridge() { stop(); }

std::string Bridge::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void Bridge::install_routes() {
  auto& server = *server_;
  server.new_task_queue = [] { return new ConnectionQueue(); };
  // Answers and event frames go out at once, not after the peer's delayed ACK.
  server.set_tcp_nodelay(true);

  // Host and Origin first (another site's page, or a name rebound to
  // 127.0.0.1), then the token where one is needed.
  enum class Token { None, Header, HeaderOrQuery };
  auto allowed = [this](const httplib::Request& req, httplib::Response& res, Token needs) {
    const std::string port = std::to_string(port_);
    const std::string host = ascii_lower(req.get_header_value("Host"));
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
      refuse(res, 403, "Forbidden host");
      return false;
    }
    if (req.has_header("Origin")) {
      const std::string origin = ascii_lower(req.get_header_value("Origin"));
      if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) {
        refuse(res, 403, "Forbidden origin");
        return false;
      }
    }
    if (needs == Token::None) return true;
    std::string presented;
    const std::string auth = req.get_header_value("Authorization");
    if (auth.starts_with("Bearer ")) {
      presented = auth.substr(7);
    } else if (needs == Token::HeaderOrQuery && req.has_param("token")) {
      presented = req.get_param_value("token");
    }
    if (presented.empty() || !same_secret(presented, options_.token)) {
      refuse(res, 401, "Unauthorized");
      return false;
    }
    return true;
  };

  server.Post(R"(/ipc/(.+))", [this, allowed](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res, Token::Header)) return;
    const std::string name = req.matches[1];
    lib::Payload payload;
    if (req.get_header_value("Content-Type").starts_with("application/octet-stream")) {
      payload = lib::Payload::bytes(req.body);
    } else if (!req.body.empty()) {
      auto parsed = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
      if (parsed.is_discarded()) {
        res.status = 400;
        res.set_content(envelope(fail("invalid JSON body")), "application/json");
        return;
      }
      payload = lib::Payload::json(std::move(parsed));
    }
    auto answer = std::make_shared<std::promise<lib::Answer>>();
    auto answered = answer->get_future();
    auto reply = [answer](lib::Answer a) { answer->set_value(std::move(a)); };
    const lib::CommandInfo* info = lib::Dispatcher::info(name);
    bool known = true;
    if (info && info->mode == lib::Mode::Now) {
      // Now-commands run one at a time on the bridge's serial thread.
      now_executor_->post([this, name, payload = std::move(payload), reply]() mutable {
        dispatcher_.invoke(name, std::move(payload), reply);
      });
    } else {
      known = dispatcher_.invoke(name, std::move(payload), reply);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(envelope(known ? answered.get() : lib::Answer(fail(lib::command_not_found(name)))),
                    "application/json");
  });

  server.Get("/events", [this, allowed](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res, Token::HeaderOrQuery)) return;
    auto client = fanout_->connect();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [client, first = true](size_t, httplib::DataSink& sink) mutable {
          if (first) {
            first = false;  // lets the page know the stream is live
            std::string hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          auto frame = EventFanout::next_frame(*client, std::chrono::seconds(15));
          if (!frame) {
            sink.done();
            return false;
          }
          return sink.write(frame->data(), frame->size());
        },
        [this, client](bool) { fanout_->disconnect(client); });
  });

  server.Get(R"(.*)", [this, allowed](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res, Token::None)) return;
    std::string path = req.target.empty() ? req.path : req.target;
    if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
    auto asset = assets::resolve_request(assets_, path);
    if (!asset) {
      refuse(res, 404, "Not found");
      return;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(asset->bytes), asset->content_type);
  });
}

Status Bridge::start() {
  install_routes();
  int port = options_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
  port_ = static_cast<uint16_t>(port);

  ordered_json file;
  file["url"] = url();
  file["token"] = options_.token;
  const std::filesystem::path bridge_file = options_.data_dir / "bridge.json";
  if (auto written = platform::write_file_whole(bridge_file, file.dump(2) + "\n", 0600); !written)
    return fail("cannot write " + bridge_file.string() + ": " + written.error());

  subscription_ = events_.subscribe([this](const std::string& name, const ordered_json& payload) {
    fanout_->publish(name, dump(payload));
  });
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() that came before the loop runs would be lost and leave the
  // loop running, so start() returns only once it serves.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {};
}

void Bridge::stop() {
  if (!listener_.joinable()) return;
  events_.unsubscribe(subscription_);
  fanout_->close_all();
  server_->stop();
  listener_.join();
  std::error_code ec;
  std::filesystem::remove(options_.data_dir / "bridge.json", ec);
}

}  // namespace lumra::bridge
