#include "bridge/bridge.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <future>
#include <memory>

#include "assets/resolve.h"
#include "assets/security_headers.h"
#include "bridge/event_fanout.h"
#include "bridge/http_server.h"
#include "bridge/ipc_body.h"
#include "bridge/request_guard.h"
#include "common/http_stream.h"
#include "platform/elastic_pool.h"
#include "platform/logging.h"
#include "platform/write_file.h"

namespace lumra::bridge {
namespace {

using nlohmann::ordered_json;

std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string envelope(const dispatch::Answer& answer) {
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

// A body sent as it is. The HTTP library would otherwise compress every
// text and JSON answer with Brotli at its slowest setting when the browser
// accepts it (0.9 s for the interface's 450 KB script, seconds for a long
// conversation), which a loopback connection gains nothing from; a body
// given with its length is passed through untouched.
void send_plain(httplib::Response& res, std::string body, const std::string& content_type) {
  auto held = std::make_shared<std::string>(std::move(body));
  const size_t length = held->size();
  res.set_content_provider(length, content_type, [held](size_t offset, size_t wanted, httplib::DataSink& sink) {
    const size_t n = std::min(wanted, held->size() - offset);
    return sink.write(held->data() + offset, n);
  });
}

// Every refusal ends its connection: what follows in it (an unread body)
// must not be taken for another request.
void refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason, "text/plain; charset=utf-8");
  common::close_after_response(res);
}

void refuse_envelope(httplib::Response& res, int status, const std::string& error) {
  res.status = status;
  res.set_content(envelope(fail(error)), "application/json");
  common::close_after_response(res);
}

// The header's value when it is given exactly once.
std::string single_header(const httplib::Request& req, const char* name) {
  return req.get_header_value_count(name) == 1 ? req.get_header_value(name) : std::string();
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

Result<BridgeOptions> options_from_env(const std::filesystem::path& data_dir) {
  BridgeOptions options;
  options.data_dir = data_dir;
  if (const char* port = std::getenv("LUMRA_BRIDGE_PORT"); port && *port) {
    std::string_view text(port);
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value > 65535)
      return fail("LUMRA_BRIDGE_PORT must be a port number (0 to 65535), not \"" + dispatch::short_prefix(text) + "\"");
    options.port = static_cast<uint16_t>(value);
  }
  const char* token = std::getenv("LUMRA_BRIDGE_TOKEN");
  if (token && *token && std::string_view(token).size() < kMinTokenLength)
    return fail("LUMRA_BRIDGE_TOKEN must be at least " + std::to_string(kMinTokenLength) +
                " characters long; leave it unset for a random one");
  options.token = token && *token ? token : random_token();
  return options;
}

Bridge::Bridge(dispatch::Dispatcher& dispatcher, const manifest::EmbeddedAssets& assets, state::EventSink& events,
               BridgeOptions options)
    : dispatcher_(dispatcher),
      assets_(assets),
      events_(events),
      options_(std::move(options)),
      server_(std::make_unique<BridgeHttpServer>()),
      fanout_(std::make_unique<EventFanout>()),
      now_executor_(std::make_unique<platform::ElasticPool>(
          platform::PoolShape{.max_threads = 1, .kept_idle = 1, .start_kept = true})) {
  if (options_.token.empty()) options_.token = random_token();
}

Bridge::~Bridge() { stop(); }

std::string Bridge::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void Bridge::install_routes() {
  auto& server = *server_;
  // Answers and event frames go out at once, not after the peer's delayed ACK.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBodyBytes);

  // Host, Origin and token come first (another site's page, or a name
  // rebound to 127.0.0.1), before a byte of any body is read.
  auto refused = [this](const httplib::Request& req, httplib::Response& res) {
    RequestHead head;
    head.method = req.method;
    head.path = req.path;
    const std::string host = single_header(req, "Host");
    head.host = host;
    const std::string origin = req.get_header_value("Origin");
    if (req.get_header_value_count("Origin") > 1) head.origin = "";
    else if (req.has_header("Origin")) head.origin = origin;
    const std::string authorization = single_header(req, "Authorization");
    head.authorization = authorization;
    const std::string query_token = req.get_param_value("token");
    if (req.has_param("token")) head.query_token = query_token;
    if (auto refusal = refuse_request(head, port_, options_.token)) {
      refuse(res, refusal->status, refusal->reason);
      return true;
    }
    if (req.get_header_value<uint64_t>("Content-Length") > kMaxBodyBytes) {
      refuse(res, 413, "Request body too large");
      return true;
    }
    // A body sent with a GET is never read; the connection ends with the
    // answer so that it is not taken for another request.
    if (req.method != "POST" && (req.get_header_value<uint64_t>("Content-Length") > 0 || req.has_header("Transfer-Encoding")))
      common::close_after_response(res);
    return false;
  };
  server.set_pre_routing_handler([refused](const httplib::Request& req, httplib::Response& res) {
    return refused(req, res) ? httplib::Server::HandlerResponse::Handled
                             : httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that waits for "100 Continue" before its body gets the refusal instead.
  server.set_expect_100_continue_handler([refused](const httplib::Request& req, httplib::Response& res) {
    return refused(req, res) ? res.status : 100;
  });

  server.Post(R"(/ipc/(.+))", [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
    std::string body;
    bool too_large = false;
    const bool whole = read([&](const char* data, size_t length) {
      if (body.size() + length > kMaxBodyBytes) {
        too_large = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (too_large) return refuse(res, 413, "Request body too large");
    if (!whole) return refuse(res, 400, "Request body could not be read");
    auto payload = read_ipc_payload(req.get_header_value("Content-Type"), std::move(body));
    if (!payload) return refuse_envelope(res, 400, payload.error());

    const std::string name = req.matches[1];
    auto answer = std::make_shared<std::promise<dispatch::Answer>>();
    auto answered = answer->get_future();
    auto reply = [answer](dispatch::Answer a) { answer->set_value(std::move(a)); };
    const dispatch::CommandInfo* info = dispatcher_.info(name);
    bool known = true;
    if (info && info->mode == dispatch::Mode::Now) {
      // Now-commands run one at a time on the bridge's serial thread.
      now_executor_->spawn([this, name, payload = std::move(*payload), reply]() mutable {
        dispatcher_.invoke(name, std::move(payload), reply);
      });
    } else {
      known = dispatcher_.invoke(name, std::move(*payload), reply);
    }
    res.set_header("Cache-Control", "no-store");
    send_plain(res, envelope(known ? answered.get() : dispatch::Answer(fail(dispatch::command_not_found(name)))),
               "application/json");
  });

  server.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    // Each stream holds a worker for its whole life.
    if (event_streams_.fetch_add(1) >= kMaxEventStreams) {
      event_streams_.fetch_sub(1);
      return refuse(res, 503, "Too many event streams");
    }
    auto client = fanout_->connect();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [client, first = true, quiet = 0](size_t, httplib::DataSink& sink) mutable {
          if (first) {
            first = false;  // lets the page know the stream is live
            std::string hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          // Waits a second at a time, so a page that went away frees its
          // stream within about a second; a comment every 15 s keeps it open.
          auto frame = EventFanout::next_frame(*client, std::chrono::seconds(1));
          if (!frame) {
            sink.done();
            return false;
          }
          if (*frame == EventFanout::kKeepAlive) {
            if (!sink.is_writable()) return false;
            if (++quiet < 15) return true;
          }
          quiet = 0;
          return sink.write(frame->data(), frame->size());
        },
        [this, client](bool) {
          fanout_->disconnect(client);
          event_streams_.fetch_sub(1);
        });
  });

  server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
    std::string path = req.target.empty() ? req.path : req.target;
    if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
    auto asset = assets::resolve_request(assets_, path);
    if (!asset) {
      refuse(res, 404, "Not found");
      return;
    }
    for (const auto& [name, value] : assets::response_headers(assets_)) res.set_header(name, value);
    send_plain(res, std::move(asset->bytes), asset->content_type);
  });
}

Status Bridge::start() {
  install_routes();
  int port = server_->bind_loopback(options_.port);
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
