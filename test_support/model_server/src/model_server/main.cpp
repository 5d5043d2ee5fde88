// A scripted stand-in for an OpenAI-compatible model server (started by the
// application's tests under the name `llama-server`). It serves:
//   GET  /health                 200 {"status":"ok"}, or 503 while scripted unhealthy
//   POST /v1/chat/completions    the next scripted reply, plain or streamed
//                                ("stream": true gives "data:" events and "data: [DONE]")
//   GET  /v1/models              a one-model list
// and control routes for tests:
//   GET  /_standin/log[?bodies=0]           {"events": [...]} in the order they happened
//   GET  /_standin/wait?event=E&count=N&gate=G&timeout_ms=T
//                                           waits until N events of kind E are logged (408 on time-out)
//   POST /_standin/gates/NAME               opens the gate NAME (it stays open)
//   POST /_standin/health?ok=0|1            forces /health down (503) or lets it follow the script
//   POST /_standin/exit[?status=N]          ends the process at once, as a crash would (default 1)
// Events: {"event":"request","seq","method","path","stream","body_bytes","body"},
//   "gate_wait" {seq, gate}, "gate_open" {gate}, "reply_sent" {seq, status[, steps_sent]},
//   "hangup" {seq, steps_sent} (a write failed: the client went away), "dropped" {seq},
//   "crash" {seq}.
//
// Arguments: --port N (0 picks a free port), --host H (default 127.0.0.1),
//   --script FILE, --script-json TEXT (the script itself), --reply TEXT (the
//   default reply's text, streamed cut after each space), --port-file FILE
//   (the bound port is written there once listening), --log FILE (events as
//   JSON lines). Any other argument, such as llama-server's -m FILE, -c N or
//   --jinja, is ignored. When an argument is absent, the environment variable
//   LUMRA_STANDIN_SCRIPT, LUMRA_STANDIN_SCRIPT_JSON, LUMRA_STANDIN_REPLY,
//   LUMRA_STANDIN_PORT_FILE or LUMRA_STANDIN_LOG stands for it.
//
// Script (a JSON object; without a script every request gets a short answer):
//   "health":  {"fail_first": N, "fail_ms": M}   the first N /health calls, and any in the
//                                                first M ms, answer 503 "Loading model"
//   "replies": [reply, ...]   one per chat request, in order; the first whose "when" matches
//   "default": reply          used when no queued reply matches; without it such a request
//                             gets 500 "stand-in: no scripted reply left for this request"
// A reply:
//   "when": {"stream": bool, "contains": "text in the raw body"}
//   "status": 200             another status answers {"error":{"code","message","type"}}
//   "message": "..."          the error message for such a status
//   "body": "raw"             answer exactly this body with "status"
//   "body_hex": "7b 7d"       the same, given as bytes (for bodies that are not UTF-8)
//   "text": "..." | null      the content; "reasoning": "..." adds reasoning_content
//   "usage": {...} | null     (default: word counts); "omit_usage": true leaves it out
//   "finish_reason": "stop"
//   "gate": "NAME"            wait for the gate before answering; "delay_ms": N pause first
//   "drop": true              plain answers only: send half the body, then close
//   "crash": true             end the process at once (status 1) instead of answering
//   "fragments": ["Hel","lo"] streamed: one delta event each (default: the text cut after
//                             each space), then a finish event and "data: [DONE]";
//   "fragment_delay_ms": N    a pause between fragments
//   "steps": [...]            streamed, instead of fragments; each write is sent on its own:
//       {"raw": "text"}  {"hex": "c3 a9"}  {"delta": "text"}  {"finish": "stop"}  {"done": true}
//       {"delay_ms": N}  {"gate": "NAME"}  {"drop": true} (close the connection here)
//       {"clock": true} (a delta holding the monotonic clock in nanoseconds as it is written;
//       "pad": N adds N bytes of "~" after it, so a reader that holds back text still sees it)
// Requests whose body is not a JSON object, or whose "messages" is not a
// non-empty list, get 400 without using up a reply.
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <httplib.h>

#include "model_server/connection_threads.h"
#include "model_server/script.h"
#include "model_server/standin.h"

namespace {

struct Options {
  int port = 8080;
  std::string host = "127.0.0.1";
  std::string script_path, script_json, reply, port_file, log_path;
};

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

Options parse_arguments(int argc, char** argv) {
  Options options;
  options.script_path = env_or("LUMRA_STANDIN_SCRIPT", "");
  options.script_json = env_or("LUMRA_STANDIN_SCRIPT_JSON", "");
  options.reply = env_or("LUMRA_STANDIN_REPLY", "");
  options.port_file = env_or("LUMRA_STANDIN_PORT_FILE", "");
  options.log_path = env_or("LUMRA_STANDIN_LOG", "");
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    auto take = [&](std::string& into) {
      if (has_value) into = value;
      else if (i + 1 < argc) into = argv[++i];
    };
    if (arg == "--port") {
      std::string port;
      take(port);
      options.port = std::atoi(port.c_str());
    } else if (arg == "--host") {
      take(options.host);
    } else if (arg == "--script") {
      take(options.script_path);
    } else if (arg == "--script-json") {
      take(options.script_json);
    } else if (arg == "--reply") {
      take(options.reply);
    } else if (arg == "--port-file") {
      take(options.port_file);
    } else if (arg == "--log") {
      take(options.log_path);
    }
  }
  return options;
}

void write_port_file(const std::string& path, int port) {
  // Written aside and renamed, so a reader never sees half a number.
  std::string temporary = path + ".part";
  std::ofstream(temporary) << port << "\n";
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumra::standin;
  std::signal(SIGPIPE, SIG_IGN);
  Options options = parse_arguments(argc, argv);

  std::string script_text = options.script_json;
  std::string script_name = "given inline";
  if (!options.script_path.empty()) {
    std::ifstream file(options.script_path);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
      std::fprintf(stderr, "stand-in: cannot read the script %s\n", options.script_path.c_str());
      return 2;
    }
    script_text = text.str();
    script_name = options.script_path;
  }
  Script script = default_script();
  if (!script_text.empty() || !options.reply.empty()) {
    auto json = script_text.empty() ? nlohmann::json::object()
                                    : nlohmann::json::parse(script_text, nullptr, false);
    if (!options.reply.empty() && json.is_object()) json["default"] = {{"text", options.reply}};
    auto parsed = parse_script(json);
    if (!parsed) {
      std::fprintf(stderr, "stand-in: bad script %s: %s\n", script_name.c_str(),
                   json.is_discarded() ? "not JSON" : parsed.error().c_str());
      return 2;
    }
    script = std::move(*parsed);
  }

  StandinState state(std::move(script));
  if (!options.log_path.empty()) state.log_file = std::fopen(options.log_path.c_str(), "a");

  httplib::Server server;
  server.new_task_queue = [] { return new ThreadPerConnection(); };
  server.set_tcp_nodelay(true);  // scripted writes leave one by one
  install_routes(server, state);

  // Listen again with more room than the library's backlog of 5, so that a
  // burst of test clients is not left waiting for SYN retries.
  int listening = -1;
  server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  int port = options.port;
  if (port == 0) port = server.bind_to_any_port(options.host);
  else if (!server.bind_to_port(options.host, port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "stand-in: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  if (!options.port_file.empty()) write_port_file(options.port_file, port);
  std::printf("stand-in model server listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
