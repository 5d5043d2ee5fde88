#include "relay/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <httplib.h>

#include <fmt/format.h>

#include "common/http_stream.h"
#include "relay/connection_threads.h"
#include "relay/request_body.h"
#include "relay/request_checks.h"
#include "relay/stream_format.h"

namespace lumra::relay {
namespace {

// Warnings and errors go to standard error, which the application copies
// into its log line by line.
void log_warning(const std::string& text) {
  std::fprintf(stderr, "blockrelay: %s\n", text.c_str());
  std::fflush(stderr);
}

void answer_error(httplib::Response& res, const std::string& text) {
  log_warning(text);
  res.status = 500;
  res.set_content(text, "text/plain");
}

// Texts come from parsed JSON and are valid UTF-8; should one not be, it is
// replaced rather than failing the answer.
std::string to_text(const Json& answer) {
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason, "text/plain");
  common::close_after_response(res);
}

// Checked before any of the body is read; a refused request's connection
// is closed with its answer.
bool refused(const RelaySettings& settings, const httplib::Request& req, httplib::Response& res) {
  RequestHead head;
  head.method = req.method;
  head.path = req.path;
  // One Host and at most one Origin: repeated ones could be read differently.
  const std::string host = req.get_header_value_count("Host") == 1 ? req.get_header_value("Host") : "";
  head.host = host;
  const std::string origin = req.get_header_value("Origin");
  if (req.get_header_value_count("Origin") > 1) head.origin = "";
  else if (req.has_header("Origin")) head.origin = origin;
  const std::string content_type = req.get_header_value("Content-Type");
  head.content_type = content_type;
  if (auto refusal = refuse_request(head, settings)) {
    refuse(res, refusal->status, refusal->reason);
    return true;
  }
  if (req.get_header_value<uint64_t>("Content-Length") > kMaxRequestBytes) {
    refuse(res, 413, fmt::format("request body is larger than {} MiB", kMaxRequestBytes >> 20));
    return true;
  }
  // A body sent with a GET is never read; the connection ends with the
  // answer so that it is not taken for another request.
  if (req.method != "POST" && (req.get_header_value<uint64_t>("Content-Length") > 0 || req.has_header("Transfer-Encoding")))
    common::close_after_response(res);
  return false;
}

void chat_completions(const RelayContext& context, const std::string& text, httplib::Response& res) {
  auto read = read_request_body(text);
  if (!read) {
    if (read.error().status != 500) {
      log_warning(read.error().reason);
      return refuse(res, read.error().status, read.error().reason);
    }
    return answer_error(res, read.error().reason);
  }
  Json body = std::move(*read);

  if (auto stream = body.find("stream"); stream != body.end() && is_truthy(*stream)) {
    // Status 200 and the headers go out before the model server is asked; a
    // failure from here on ends the stream with an error event in place of
    // "[DONE]", which OpenAI-style clients raise with its message.
    res.set_chunked_content_provider(
        "text/event-stream", [&context, body = std::move(body)](size_t, httplib::DataSink& sink) {
          auto ended = generate_stream(context, body, [&sink](std::string_view chunk) {
            return sink.write(chunk.data(), chunk.size());
          });
          if (!ended) {
            log_warning(fmt::format("stream ended early: {}", ended.error().text));
            const std::string event = relay_error_event(ended.error().client);
            if (!sink.write(event.data(), event.size())) return false;
            sink.done();
            return true;
          }
          if (*ended == StreamEnd::kClientGone) return false;
          sink.done();
          return true;
        });
    return;
  }

  auto generation = generate_with_denoising(context, member_or(body, "messages", Json::array()),
                                            member_or(body, "max_tokens", 256),
                                            member_or(body, "temperature", 0.7));
  if (!generation) return answer_error(res, generation.error().text);
  res.set_content(to_text(completion_answer(*generation, unix_seconds_now())), "application/json");
}

void health(httplib::Response& res) {
  Json answer;
  answer["status"] = "ok";
  answer["profile"] = kTimingProfile;
  res.set_content(answer.dump(), "application/json");
}

void proof(const RelayContext& context, httplib::Response& res) {
  Json messages = Json::array({Json{{"role", "user"}, {"content", "Hello"}}});
  auto generation = generate_with_denoising(context, messages, 32, 0.7);
  if (!generation) return answer_error(res, generation.error().text);
  res.set_content(to_text(proof_answer(*generation, context.session.id)), "application/json");
}

// The library's server with connections served through the bounded
// stream: the header phase has its own time and size, and a response
// marked as the last one closes its connection.
class RelayHttpServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    common::ConnectionStream stream(sock, common::StreamLimits{});
    const auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
    bool refused = false;
    for (std::size_t served = 0; served < keep_alive_max_count_ && svr_sock_ != INVALID_SOCKET; ++served) {
      if (!stream.wait_for_request(idle)) break;
      stream.begin_header();
      common::closing_after_response() = false;
      bool closed = false;
      const bool last = served + 1 == keep_alive_max_count_;
      const bool ok = process_request(stream, last, closed, [&stream](httplib::Request&) { stream.end_header(); });
      refused = stream.in_header() || common::closing_after_response();
      if (!ok || closed || refused) break;
    }
    if (refused) {
      common::close_lingering(sock);
    } else {
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<httplib::Server> make_relay_server(const RelayContext& context) {
  auto server = std::make_unique<RelayHttpServer>();
  server->new_task_queue = [] { return new ThreadPerConnection(); };
  server->set_payload_max_length(kMaxRequestBytes);
  server->set_tcp_nodelay(true);  // each chunk leaves at once, not after the peer's ACK
  server->set_keep_alive_max_count(100);

  const RelaySettings& settings = context.settings;
  server->set_pre_routing_handler([&settings](const httplib::Request& req, httplib::Response& res) {
    return refused(settings, req, res) ? httplib::Server::HandlerResponse::Handled
                                       : httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that waits for "100 Continue" before its body gets the refusal instead.
  server->set_expect_100_continue_handler([&settings](const httplib::Request& req, httplib::Response& res) {
    return refused(settings, req, res) ? res.status : 100;
  });
  // Any error answer is the connection's last: its body may be unread.
  server->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status >= 400) common::close_after_response(res);
  });

  server->Post("/v1/chat/completions", [&context](const httplib::Request&, httplib::Response& res,
                                                  const httplib::ContentReader& read) {
    // Chunked and compressed bodies are cut at the same size as declared ones.
    std::string body;
    bool too_large = false;
    const bool whole = read([&](const char* data, std::size_t length) {
      if (body.size() + length > kMaxRequestBytes) {
        too_large = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (too_large) return refuse(res, 413, fmt::format("request body is larger than {} MiB", kMaxRequestBytes >> 20));
    if (!whole) return refuse(res, 400, "request body could not be read");
    chat_completions(context, body, res);
  });
  server->Get("/health", [](const httplib::Request&, httplib::Response& res) { health(res); });
  server->Get("/rly/proof", [&context](const httplib::Request&, httplib::Response& res) {
    proof(context, res);
  });

  // The framework's own error answers (404, 413, ...) come without a body.
  server->set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string text =
            res.status == 413 ? fmt::format("request body is larger than {} MiB", kMaxRequestBytes >> 20)
            : res.status == 404 ? std::string("not found")
                                : fmt::format("request failed with status {}", res.status);
        res.set_content(text, "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    std::string text = "internal error";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = fmt::format("internal error: {}", e.what());
    } catch (...) {
    }
    answer_error(res, text);
  });
  return server;
}

std::string startup_banner(const RelaySettings& settings, const std::string& session_id) {
  const std::string rule(60, '=');
  return fmt::format(
      "{0}\nLUMRA SDAR Inference Server\n{0}\nBackend: {1}\nServer:  http://localhost:{2} (bound to {3})\n"
      "Profile: SDAR block_length={4}, steps={5}\nSession: {6}\n{0}\n",
      rule, settings.backend_url, settings.port, settings.host, kBlockLength, kDenoisingSteps, session_id);
}

Status serve(httplib::Server& server, const RelaySettings& settings) {
  // The library listens with a backlog of 5: a burst of new connections
  // beyond that is dropped and waits for the client's SYN retry (a second or
  // more). Keep hold of the socket it makes and listen again with room.
  int listening = -1;
  server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  errno = 0;
  if (!server.bind_to_port(settings.host, settings.port)) {
    std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    return fail(fmt::format("cannot listen on {}:{}{}", settings.host, settings.port, reason));
  }
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  if (!server.listen_after_bind()) return fail("the server stopped unexpectedly");
  return {};
}

}  // namespace lumra::relay
