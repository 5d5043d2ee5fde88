/*
 * Runs a small web server on a loopback port whose pages each show a client one kind of answer:
 * normal pages, redirects, odd encodings, oversized, slow or broken bodies. The constructor
 * registers the routes, packs the compressed body, binds the port and starts the listening thread,
 * in that order. Every request passes through record before routing, and seen returns copies of
 * that record for tests to check. Slow and large bodies come from providers that httplib calls
 * again and again after the handler has returned, so their state lives inside the lambdas.
 */
#include "web_standin/web_standin.h"

#include <zlib.h>

namespace lumra::test {
namespace {

using namespace std::chrono_literals;

std::string gzip_of_zeros(std::size_t size) {
  std::string plain(size, '\0');
  z_stream z{};
  // 31 is 15 + 16: the largest window of 15 bits, plus 16 to ask zlib for a gzip header and
  // trailer.
  deflateInit2(&z, 1, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH below can
  // complete.
  std::string packed(deflateBound(&z, plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer to the bytes really written; total_out is read before deflateEnd releases the
  // stream.
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

// 16 MiB of zeros, which deflate shrinks to roughly a thousandth; packed once and then shared by
// both routes that send it.
const std::string& bomb() {
  static const std::string packed = gzip_of_zeros(16u << 20);
  return packed;
}

// Streamed bodies are sent as raw bytes: a text type would have the server
// compress them, holding back the pieces that the tests time.
constexpr const char* kStreamed = "application/octet-stream";

// Streams `total` bytes in 64 KiB pieces; stops when the client goes.
void stream_bytes(httplib::Response& res, std::size_t total, const std::string& head = "") {
  // sent counts the filler only, not the head, so the body is head plus total bytes. The 20 MiB
  // search answer is thus 320 pieces of 64 KiB after "<html>".
  res.set_chunked_content_provider(kStreamed, [total, head, sent = std::size_t{0}](size_t, httplib::DataSink& sink) mutable {
    if (sent == 0 && !head.empty()) {
      if (!sink.write(head.data(), head.size())) return false;
    }
    if (sent >= total) {
      sink.done();
      return true;
    }
    static const std::string piece(64 * 1024, 'x');
    const std::size_t n = std::min(piece.size(), total - sent);
    sent += n;
    return sink.write(piece.data(), n);
  });
}

// One byte a second while the client stays.
void trickle(httplib::Response& res) {
  // The first byte goes at once and later ones follow a second apart. done() is never called, so
  // the body has no regular end.
  res.set_chunked_content_provider(kStreamed, [first = true](size_t, httplib::DataSink& sink) mutable {
    if (!first) std::this_thread::sleep_for(1s);
    first = false;
    return sink.write("<", 1);
  });
}

}  // namespace

WebStandin::WebStandin() {
  // Unhandled passes the request on to the routes below, so requests that match no route are
  // recorded as well.
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    record(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // The value of q picks the answer; a value not listed here falls through to the results page.
  server_.Get("/html/", [](const httplib::Request& req, httplib::Response& res) {
    const std::string q = req.get_param_value("q");
    // This page is padded past 3000 bytes, while the "security" one below stays under 100.
    if (q == "captcha") return res.set_content("<html><title>Just a moment...</title>" + std::string(3000, ' ') +
                                                   "</html>", "text/html");
    if (q == "security") return res.set_content("<html>Please complete the security check</html>", "text/html");
    if (q == "nothing")
      return res.set_content("<html><body><div class=\"no-results\">No results.</div>" + std::string(3000, ' ') +
                                 "</body></html>",
                             "text/html");
    if (q == "trickle") return trickle(res);
    if (q == "huge") return stream_bytes(res, 20u << 20, "<html>");
    if (q == "broken") {
      // Returning false leaves out the final chunk, which is how a client can tell the body was
      // cut short.
      res.set_chunked_content_provider(kStreamed, [](size_t, httplib::DataSink& sink) {
        sink.write("<html>partial", 13);
        return false;  // closes the connection mid-body
      });
      return;
    }
    // "moved-here" is no special case, so the second request ends at the results page and both
    // appear in the record.
    if (q == "moved") return res.set_redirect("/html/?q=moved-here");
    if (q == "to-ftp") return res.set_redirect("ftp://127.0.0.1/html/");
    if (q == "to-file") return res.set_redirect("file:///etc/passwd");
    // Redirects to itself, so only the client's own limit on redirects ends it.
    if (q == "loop") return res.set_redirect("/html/?q=loop");
    if (q == "bomb") {
      // The header is set by hand because the body is already packed; a client that decodes it
      // gets 16 MiB.
      res.set_header("Content-Encoding", "gzip");
      return res.set_content(bomb(), "text/html");
    }
    // E9 is an accented e in ISO-8859-1, but 93 and 94 are curly quotes only in windows-1252, the
    // encoding browsers use for this label.
    if (q == "latin1")
      return res.set_content("<a class=\"result__a\" href=\"https://latin.example/\">Caf\xE9</a>"
                             "<a class=\"result__snippet\">\x93quoted\x94</a>" + std::string(3000, ' '),
                             "text/html; charset=iso-8859-1");
    // The body is the full result list, so only the status tells this answer from a good one.
    if (q == "notfound") {
      res.status = 404;
      return res.set_content(results_page(), "text/html; charset=utf-8");
    }
    res.set_content(results_page(), "text/html; charset=utf-8");
  });

  // Mixes visible text with style and script content, entities and a title with spaces around it,
  // which a text extractor has to treat differently.
  server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<html><head><title> The Page </title><style>p { color: red; }</style>"
        "<script>var secret = 1;</script></head><body><h1>Heading</h1><p>First&nbsp;para &amp; more.</p>"
        "<p>Second</p></body></html>",
        "text/html; charset=utf-8");
  });
  server_.Get("/long", [](const httplib::Request&, httplib::Response& res) {
    std::string text;
    // Yields 5000 characters of text, five for each round.
    for (int i = 0; i < 1000; ++i) text += "word ";
    res.set_content("<html><body><p>" + text + "</p></body></html>", "text/html");
  });
  server_.Get("/scripts-only", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><script>only()</script></head><body>  </body></html>", "text/html");
  });
  server_.Get("/captcha", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>Please solve this CAPTCHA" + std::string(3000, ' ') + "</body></html>", "text/html");
  });
  server_.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><title>Caf\xE9</title><p>caf\xE9 \x93quoted\x94</p></html>", "text/html; charset=ISO-8859-1");
  });
  server_.Get("/notfound", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("<html><title>Not here</title><p>Missing page</p></html>", "text/html");
  });
  // The number is the count of redirects left: /hops/3 goes through 2 and 1 to 0, four requests in
  // all.
  server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int left = std::stoi(req.matches[1]);
    if (left == 0) return res.set_content("<html><title>Arrived</title><p>arrived</p></html>", "text/html");
    res.set_redirect("/hops/" + std::to_string(left - 1));
  });
  server_.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
  server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
  // 200 MiB, or 3200 pieces, made as they are sent and never held in memory as a whole.
  server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) { stream_bytes(res, 200u << 20, "<html>"); });
  server_.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb(), "text/html");
  });
  server_.Get("/trickle", [](const httplib::Request&, httplib::Response& res) { trickle(res); });
  server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  // The value arrives percent-decoded, so a target with its own "&" must be encoded by the caller.
  server_.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(req.get_param_value("to"));
  });
  server_.Get(R"(/to-port/(\d+)(/.*))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::string(req.matches[1]) + std::string(req.matches[2]));
  });
  server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300'000, 'x'), "text/plain");
  });
  // One byte every 100 ms, ten in all.
  server_.Get("/drip", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
      // The eleventh call ends the body, about one second after the first.
      if (sent == 10) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(100ms);
      ++sent;
      return sink.write("b", 1);
    });
  });
  // The head, then nothing for 1.5 s.
  server_.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [first = true](size_t, httplib::DataSink& sink) mutable {
      if (first) {
        first = false;
        return sink.write("a", 1);
      }
      // After the pause the body ends properly, so a client that waits long enough receives a
      // complete "a".
      std::this_thread::sleep_for(1500ms);
      sink.done();
      return true;
    });
  });

  // The bomb is packed once per process, before any request can time it.
  (void)bomb();
  // Binding comes before the thread so that port_ is known; the loop below waits until requests
  // can be served.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(1ms);
}

WebStandin::~WebStandin() {
  // stop makes listen_after_bind return; without it the join would wait forever.
  server_.stop();
  thread_.join();
}

// Runs on the server's threads, hence the lock; target keeps the query, and the steady clock lets
// tests measure gaps between requests.
void WebStandin::record(const httplib::Request& req) {
  std::lock_guard guard(mutex_);
  seen_.push_back({req.target, req.headers, std::chrono::steady_clock::now()});
}

std::vector<WebStandin::Seen> WebStandin::seen() const {
  std::lock_guard guard(mutex_);
  return seen_;
}

std::vector<WebStandin::Seen> WebStandin::seen(const std::string& prefix) const {
  std::vector<Seen> out;
  // Works on the copy that seen() returns, so requests arriving meanwhile do not disturb the loop.
  // The prefix is compared with the whole target, so "/html/?q=loop" selects one search.
  for (auto& s : seen())
    if (s.target.starts_with(prefix)) out.push_back(s);
  return out;
}

}  // namespace lumra::test
