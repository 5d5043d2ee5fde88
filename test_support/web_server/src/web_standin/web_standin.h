#pragma once
// Test support: a small web on 127.0.0.1 (a free port), served from a
// thread of the test process.
//
// GET /html/?q=Q       the search results page (results_page()) for most queries, and by Q:
//                        "captcha"   an anti-bot wall ("Just a moment...")
//                        "security"  a short page that mentions security
//                        "nothing"   a results page without results
//                        "trickle"   the head, then one byte a second
//                        "huge"      20 MiB of result-less page, streamed
//                        "broken"    the head and part of the body, then the connection closes
//                        "moved"     a redirect to /html/?q=moved-here (the normal page)
//                        "to-ftp", "to-file"  a redirect to ftp:// or file://
//                        "loop"      a redirect to itself
//                        "bomb"      gzip of 16 MiB of zeros
//                        "latin1"    one result in Windows-1252 labelled ISO-8859-1
//                        "notfound"  the results page with status 404
// GET /page            a page with a title, a script and a style block
// GET /long            a page of 5000 characters of text
// GET /scripts-only    a page with nothing readable
// GET /captcha         a page behind an anti-bot check
// GET /latin1          "café “quoted”" sent as Windows-1252 labelled ISO-8859-1
// GET /notfound        404 with a small page
// GET /hops/N          N redirects, then "arrived"; /hops/11 is one hop too many
// GET /to-ftp, /to-file  a redirect to ftp:// or file://
// GET /huge            200 MB streamed, stopped when the client goes
// GET /bomb            gzip of 16 MiB of zeros (a few kilobytes sent)
// GET /trickle         one byte a second, for as long as the client stays
// GET /ok              "hello" as text/plain; /empty: 204 without a body
// GET /loop            a redirect to itself
// GET /redirect?to=URL a redirect to URL
// GET /to-port/P/PATH  a redirect to http://127.0.0.1:P/PATH (the query dropped)
// GET /big             300 000 bytes of text
// GET /drip            ten bytes, 100 ms apart
// GET /stall           one byte, then 1.5 s of silence before the end
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace lumra::test {

// The fixture results page: twelve result links (redirect links with
// "uddg", one decoding to invalid UTF-8, direct links, a relative link),
// references and inner tags in titles and snippets, one result without a
// snippet.
const std::string& results_page();

class WebStandin {
 public:
  struct Seen {
    std::string target;  // the raw request target, query undecoded
    httplib::Headers headers;
    std::chrono::steady_clock::time_point at;
  };

  WebStandin();
  ~WebStandin();
  WebStandin(const WebStandin&) = delete;
  WebStandin& operator=(const WebStandin&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

  // Every request so far, in arrival order.
  std::vector<Seen> seen() const;
  // Requests whose target starts with `prefix`.
  std::vector<Seen> seen(const std::string& prefix) const;

 private:
  void record(const httplib::Request& req);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

}  // namespace lumra::test
