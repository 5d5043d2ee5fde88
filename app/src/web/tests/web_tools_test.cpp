// The web tools and the search command against the loopback stand-in web:
// the request they send, the pages they read, and every hostile answer.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/tools/file_web_chart_tools.h"
#include "dispatch/dispatcher.h"
#include "research/research.h"
#include "store/local_store.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"
#include "web/web_commands.h"
#include "web/web_fetch.h"
#include "web/web_tools.h"
#include "web_standin/web_standin.h"

namespace lumra::web {
namespace {

using lumra::testing::ScopedEnv;
using lumra::testing::TempDir;
using namespace std::chrono_literals;

// Room for a dozen redirects on a busy machine; the cases that wait for a
// timeout to end them set the short one just for themselves.
constexpr const char* kRoomyTimings = "page_timeout=30000,search_timeout=30000";
constexpr const char* kShortTimings = "page_timeout=1500,search_timeout=1500";

class WebTools : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMRA_SEARCH_URL", web.base() + "/");
    env.set("LUMRA_TEST_ALLOW_LOCAL", "127.0.0.1:" + std::to_string(web.port()));
    env.set("LUMRA_TEST_TIMINGS", kRoomyTimings);
    auto opened = store::open_at(dir.path() / "LUMRA" / "lumra.db");
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(store::migrate(*opened));
    context.store = std::make_shared<state::StoreSlot>();
    context.store->store = std::move(*opened);
  }

  std::vector<store::ResearchEntry> research() {
    auto list = store::research_list(*context.store->store, std::nullopt, std::nullopt, false, 100);
    return list ? *list : std::vector<store::ResearchEntry>{};
  }

  std::string read_url(const std::string& url) { return tools::tool_read_url({{"url", url}}, context).text; }

  test::WebStandin web;
  ScopedEnv env;
  TempDir dir;
  tools::ToolContext context;
};

TEST_F(WebTools, SearchSendsTheEncodedQueryWithTheBrowserIdentity) {
  const std::string query = "caf\xC3\xA9 a+b & c/d";
  const std::string text = tools::tool_web_search({{"query", query}}, context).text;
  const auto seen = web.seen("/html/");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/html/?q=caf%C3%A9%20a%2Bb%20%26%20c%2Fd");
  auto agent = seen[0].headers.find("User-Agent");
  ASSERT_NE(agent, seen[0].headers.end());
  EXPECT_EQ(agent->second, kBrowserUserAgent);
  EXPECT_EQ(agent->second.size(), 117u);

  // The fixture's first eight results, numbered, with a research entry.
  EXPECT_TRUE(text.starts_with("Search results for '" + query + "':\n\n1. Example & Co \u2014 https://example.com/a?x=1&y=2\n   First ")) << text;
  EXPECT_NE(text.find("\n8. Ninth \u2014 https://nine.example/\n   Nine"), std::string::npos) << text;
  EXPECT_EQ(text.find("Tenth"), std::string::npos);
  auto entries = research();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, "search");
  EXPECT_EQ(entries[0].query, query);
  EXPECT_EQ(entries[0].url, std::nullopt);
  EXPECT_EQ(entries[0].snippet, text);
}

TEST_F(WebTools, SearchAnswersForQueriesAndPagesThatGoWrong) {
  struct Case {
    nlohmann::json args;
    std::string starts;
    bool recorded;
  };
  const std::string at120(120, 'q');
  const Case cases[] = {
      {nlohmann::json::object(), "Error: no search query provided", false},
      {{{"query", ""}}, "Error: no search query provided", false},
      {{{"query", 5}}, "Error: no search query provided", false},
      {{{"query", at120 + "q"}}, "Query too long \u2014 keep it under 120 characters for best results", false},
      {{{"query", "captcha"}}, "Search temporarily unavailable \u2014 rate limited. Try again shortly.", false},
      {{{"query", "security"}}, "Search temporarily unavailable \u2014 rate limited. Try again shortly.", false},
      {{{"query", "nothing"}}, "No results found for 'nothing'", true},
      {{{"query", "moved"}}, "Search results for 'moved':", true},
      {{{"query", "broken"}}, "Search failed: ", false},
      {{{"query", "huge"}}, "Search failed: Response body too large", false},
      {{{"query", "bomb"}}, "Search failed: Response body too large", false},
      {{{"query", "to-ftp"}}, "Search request failed: Redirect refused: ftp://127.0.0.1/html/", false},
      {{{"query", "to-file"}}, "Search request failed: Redirect refused: file:///etc/passwd", false},
      {{{"query", "loop"}}, "Search request failed: Number of redirects hit maximum amount: Maximum (10)", false},
      {{{"query", "latin1"}},
       "Search results for 'latin1':\n\n1. Caf\xC3\xA9 \u2014 https://latin.example/\n   \xE2\x80\x9Cquoted\xE2\x80\x9D",
       true},
      {{{"query", "notfound"}}, "Search results for 'notfound':\n\n1. Example & Co", true},  // status not examined
  };
  std::size_t recorded = 0;
  for (const Case& c : cases) {
    const std::string text = tools::tool_web_search(c.args, context).text;
    EXPECT_TRUE(text.starts_with(c.starts)) << c.args.dump() << " -> " << text;
    if (c.recorded) ++recorded;
  }
  env.set("LUMRA_TEST_TIMINGS", kShortTimings);
  const std::string slow = tools::tool_web_search({{"query", "trickle"}}, context).text;
  EXPECT_TRUE(slow.starts_with("Search failed: Timeout was reached")) << slow;
  env.set("LUMRA_TEST_TIMINGS", kRoomyTimings);
  EXPECT_EQ(research().size(), recorded);
  // The limit counts bytes: 120 are searched; 60 letters and 31 accented
  // ones (91 characters, 122 bytes) are refused.
  EXPECT_TRUE(tools::tool_web_search({{"query", at120}}, context).text.starts_with("Search results for"));
  std::string accented(60, 'q');
  for (int i = 0; i < 31; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(tools::tool_web_search({{"query", accented}}, context).text,
            "Query too long \u2014 keep it under 120 characters for best results");

  // A service that is not there: the request fails before any answer.
  env.set("LUMRA_SEARCH_URL", "http://127.0.0.1:1");
  EXPECT_TRUE(tools::tool_web_search({{"query", "x"}}, context).text.starts_with("Search request failed: ")) ;
}

TEST_F(WebTools, ReadUrlReadsTitleAndTextAndRecordsTheReading) {
  const std::string page = read_url(web.url("/page"));
  // The title's own text stays in the page text; scripts and styles go.
  EXPECT_EQ(page, "Title: The Page\nURL: " + web.url("/page") + "\n\nThe Page HeadingFirst para & more.Second");
  auto entries = research();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, "reading");
  EXPECT_EQ(entries[0].query, web.url("/page"));
  EXPECT_EQ(entries[0].url, web.url("/page"));
  EXPECT_EQ(entries[0].title, "The Page");
  EXPECT_EQ(entries[0].snippet, "The Page HeadingFirst para & more.Second");

  // 4999 characters are cut to 4000 and say so; the status is not examined.
  const std::string longer = read_url(web.url("/long"));
  EXPECT_TRUE(longer.starts_with("URL: " + web.url("/long") + "\n\nword word")) << longer.substr(0, 60);
  EXPECT_TRUE(longer.ends_with("\u2026\n\n[Content truncated \u2014 showing first 4000 characters. Use more targeted "
                               "extraction or a shorter page.]"));
  for (const auto& entry : research())
    if (entry.url == web.url("/long")) { EXPECT_EQ(entry.title, ""); }
  EXPECT_EQ(read_url(web.url("/notfound")), "Title: Not here\nURL: " + web.url("/notfound") + "\n\nNot hereMissing page");
  // Windows-1252 text labelled Latin-1, decoded by its charset.
  EXPECT_EQ(read_url(web.url("/latin1")),
            "Title: Caf\xC3\xA9\nURL: " + web.url("/latin1") + "\n\nCaf\xC3\xA9" "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D");
  // A scheme in capitals is fetched; ten redirects are followed.
  EXPECT_TRUE(read_url("HTTP://127.0.0.1:" + std::to_string(web.port()) + "/hops/10").ends_with("\n\nArrivedarrived"));
}

TEST_F(WebTools, ReadUrlRefusesHostileAddressesAndPages) {
  const std::string failed = "Failed to read page: ";
  const std::pair<std::string, std::string> cases[] = {
      {"ftp://127.0.0.1/x", failed + "Unsupported URL scheme: ftp. Only http/https are allowed."},
      {"file:///etc/passwd", failed + "Unsupported URL scheme: file. Only http/https are allowed."},
      {"example.com/page", failed + "Invalid URL: relative URL without a base"},
      {web.url("/to-ftp"), failed + "Request failed: Redirect refused: ftp://127.0.0.1/x"},
      {web.url("/to-file"), failed + "Request failed: Redirect refused: file:///etc/passwd"},
      {web.url("/hops/11"),
       failed + "Request failed: Number of redirects hit maximum amount: Maximum (10) redirects followed"},
      {web.url("/huge"), failed + "Failed to read response: Response body too large"},
      {web.url("/bomb"), failed + "Failed to read response: Response body too large"},
      {web.url("/captcha"), failed + "Page is behind a CAPTCHA or anti-bot check \u2014 could not read its content."},
      {web.url("/scripts-only"), failed + "No readable text content found on the page."},
      {"http://127.0.0.1:1/", failed + "Request failed: "},
  };
  for (const auto& [url, answer] : cases) {
    const std::string text = read_url(url);
    EXPECT_TRUE(text.starts_with(answer)) << url << " -> " << text;
  }
  env.set("LUMRA_TEST_TIMINGS", kShortTimings);
  const std::string slow = read_url(web.url("/trickle"));
  EXPECT_TRUE(slow.starts_with(failed + "Failed to read response: Timeout was reached")) << slow;
  env.set("LUMRA_TEST_TIMINGS", kRoomyTimings);
  EXPECT_EQ(tools::tool_read_url({}, context).text, "Error: no URL provided");
  EXPECT_EQ(tools::tool_read_url({{"url", ""}}, context).text, "Error: no URL provided");
  EXPECT_EQ(read_url("https://x.example/" + std::string(2048, 'a')),
            "Error: URL too long \u2014 keep it under 2048 characters");
  // A failed reading is not kept.
  EXPECT_TRUE(research().empty());
}

// A service on this computer (the model server, the bridge) or the local
// network must stay out of the tools' reach however its address is
// written, directly or through a redirect from a page that may be read.
TEST_F(WebTools, ReadUrlRefusesLocalAndPrivateAddressesInEveryForm) {
  test::WebStandin local;  // listening, but not among the allowed pairs
  const std::string port = std::to_string(local.port());
  const std::string v4 = "(127.0.0.1:" + port + ")";
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:" + port + "/page", v4},
      {"http://127.1:" + port + "/page", v4},
      {"http://0x7f000001:" + port + "/page", v4},
      {"http://2130706433:" + port + "/page", v4},
      {"http://0177.0.0.1:" + port + "/page", v4},
      {"http://[::ffff:127.0.0.1]:" + port + "/page", v4},
      {"http://LOCALHOST:" + port + "/page", ":" + port + ")"},  // [::1] or 127.0.0.1, as the resolver orders them
      {"http://[::1]:" + port + "/page", "([::1]:" + port + ")"},
      {"http://0.0.0.0:" + port + "/page", "(0.0.0.0:" + port + ")"},
      {"http://[::]:" + port + "/page", "([::]:" + port + ")"},
      {"http://10.20.30.40/", "(10.20.30.40:80)"},
      {"https://172.31.255.1/", "(172.31.255.1:443)"},
      {"http://192.168.1.1:8080/", "(192.168.1.1:8080)"},
      {"http://169.254.169.254/latest/meta-data/", "(169.254.169.254:80)"},
      {"http://[fe80::1]/", "([fe80::1]:80)"},
      {"http://[fd12:3456::1]/", "([fd12:3456::1]:80)"},
      {"http://[::ffff:10.0.0.1]/", "(10.0.0.1:80)"},
      // Redirects from an allowed page, each hop judged again.
      {web.url("/redirect?to=http://127.0.0.1:" + port + "/page"), v4},
      {web.url("/redirect?to=http://127.1:" + port + "/page"), v4},
      {web.url("/redirect?to=/redirect%3Fto%3Dhttp://localhost:" + port + "/"), ":" + port + ")"},
  };
  for (const auto& [url, address] : cases) {
    const std::string text = read_url(url);
    EXPECT_TRUE(text.starts_with("Failed to read page: Request failed: Refused: ")) << url << " -> " << text;
    EXPECT_NE(text.find(" connects to a local or private network address ("), std::string::npos) << url << " -> " << text;
    EXPECT_TRUE(text.ends_with(address)) << url << " -> " << text;
  }
  EXPECT_TRUE(local.seen().empty()) << "a refused address was reached";
  EXPECT_TRUE(research().empty());

  // The refusal names the hop that was refused, not the page that led there.
  EXPECT_EQ(read_url(web.url("/redirect?to=http://127.0.0.1:" + port + "/x")),
            "Failed to read page: Request failed: Refused: http://127.0.0.1:" + port +
                "/x connects to a local or private network address " + v4);
  // The test setting lets a named pair through, and only that pair.
  env.set("LUMRA_TEST_ALLOW_LOCAL", "127.0.0.1:" + std::to_string(web.port()) + ", 127.0.0.1:" + port);
  EXPECT_TRUE(read_url("http://127.1:" + port + "/page").starts_with("Title: The Page\n"));
  EXPECT_EQ(local.seen().size(), 1u);
}

TEST_F(WebTools, TheSearchServiceStaysReachableWithoutTheTestSetting) {
  env.unset("LUMRA_TEST_ALLOW_LOCAL");
  // The configured service, also after a redirect of its own.
  EXPECT_TRUE(tools::tool_web_search({{"query", "topic"}}, context).text.starts_with("Search results for 'topic':"));
  EXPECT_TRUE(tools::tool_web_search({{"query", "moved"}}, context).text.starts_with("Search results for 'moved':"));
  // Its address is no pass for the model's page reading.
  EXPECT_TRUE(read_url(web.url("/page")).starts_with("Failed to read page: Request failed: Refused: "));
  // Another local service is refused to searches too.
  test::WebStandin other;
  env.set("LUMRA_SEARCH_URL", web.url("/to-port/" + std::to_string(other.port())));
  const std::string redirected = tools::tool_web_search({{"query", "x"}}, context).text;
  EXPECT_TRUE(redirected.starts_with("Search request failed: Refused: ")) << redirected;
  EXPECT_TRUE(other.seen().empty());
}

// The interface's search through the dispatcher, on a state of its own.
class SearchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMRA_SEARCH_URL", web.base());
    env.set("LUMRA_TEST_TIMINGS", "search_spacing=1500,search_timeout=3000");
    state::AppStateOptions options;
    options.data_dir = dir.path() / "lumra-ai";
    options.open_store = [] { return fail("no store in this test"); };
    app = *state::create_app_state(options);
    dispatch::CommandTable table;
    register_web_commands(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
    // As long after start-up as the spacing, so the first search goes at once.
    app->last_search.mark(std::chrono::steady_clock::now() - 10s);
  }

  dispatch::Answer search(const std::string& query) {
    std::promise<dispatch::Answer> answer;
    dispatcher->invoke("web_search", dispatch::Payload::json({{"query", query}}),
                       [&](dispatch::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  test::WebStandin web;
  ScopedEnv env;
  TempDir dir;
  state::Runtime runtime;
  std::shared_ptr<state::AppState> app;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(SearchCommand, AnswersTenResultsAsJsonAndRecordsNothing) {
  auto answer = search("topic");
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->size(), 10u);
  EXPECT_EQ((*answer)[0].dump(), R"({"title":"Example & Co","url":"https://example.com/a?x=1&y=2","snippet":"First "})");
  EXPECT_EQ(search("").error(), "Error: no search query provided");
  EXPECT_EQ(search(std::string(121, 'q')).error(), "Query too long \u2014 keep it under 120 characters for best results");
}

TEST_F(SearchCommand, SearchesAreSpacedAfterAResultPageButNotAfterAWall) {
  ASSERT_TRUE(search("first"));
  const auto first_done = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(search("second"));
  auto seen = web.seen("/html/");
  ASSERT_EQ(seen.size(), 2u);
  // Asked 0.5 s after the first, sent only when its 1.5 s spacing had passed.
  EXPECT_GE(seen[1].at - first_done, 1400ms);

  std::this_thread::sleep_for(1600ms);
  EXPECT_EQ(search("captcha").error(), "Search temporarily unavailable \u2014 rate limited. Try again shortly.");
  const auto wall_done = std::chrono::steady_clock::now();
  ASSERT_TRUE(search("third"));
  seen = web.seen("/html/");
  ASSERT_EQ(seen.size(), 4u);
  // The wall did not count as a search: no wait on its account.
  EXPECT_LT(seen[3].at - wall_done, 1000ms);
  EXPECT_TRUE(search("broken").error().starts_with("Failed to read response: "));
}

}  // namespace
}  // namespace lumra::web
