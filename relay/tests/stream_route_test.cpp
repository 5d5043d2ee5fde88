// Streamed chat completions through the relay, against the stand-in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "model_server/events.h"
#include "relay/hex.h"
#include "relay/stream_format.h"
#include "relay_fixture.h"

namespace lumra::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using standin::delta_event;
using standin::done_event;
using standin::finish_event;

// Leaves out max_tokens and temperature, which the test of the second ask relies on: it expects
// the defaults 256 and 0.7 in their place.
const std::string kStreamBody = R"({"messages":[{"role":"user","content":"Hi"}],"stream":true})";

// The relay's error event for a message already written as a JSON string literal.
std::string error_event(const std::string& message_literal, int code) {
  // The type is fixed here, so errors of another type are compared as parsed JSON through
  // read_like_a_client instead.
  return "data: {\"error\": {\"message\": " + message_literal + ", \"type\": \"server_error\", \"code\": " +
         std::to_string(code) + "}}\n\n";
}

// A stream as OpenAI-style clients read it: the fragments of the events up
// to "[DONE]", or the error they raise at the first event with "error".
struct ClientReading {
  std::string text;
  // Set when "[DONE]" is reached before any error event; reading stops at whichever of the two
  // comes first.
  bool done = false;
  std::optional<json> error;
};
ClientReading read_like_a_client(const std::string& body) {
  ClientReading out;
  // Each round takes the text up to the next blank line and moves two characters past its start.
  // Without a closing blank line the rest of the body is the last event.
  for (std::size_t at = 0; at < body.size();) {
    std::size_t end = body.find("\n\n", at);
    const std::string event = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? body.size() : end + 2;
    // The space is required here, though the relay's own reader takes lines without it, and the
    // offset 6 below depends on it.
    if (!event.starts_with("data: ")) continue;
    const std::string data = event.substr(6);
    // Has to come before the parse, since [DONE] is not valid JSON and would throw.
    if (data.starts_with("[DONE]")) {
      out.done = true;
      break;
    }
    json parsed = json::parse(data);
    // Looked for before the choices, which an error event does not have. Leaving the loop here
    // keeps done false.
    if (parsed.contains("error")) {
      out.error = parsed["error"];
      break;
    }
    // Throws if the content is missing or is not a string, so a malformed chunk fails the test
    // instead of reading as empty text.
    out.text += parsed["choices"][0]["delta"]["content"].get<std::string>();
  }
  return out;
}

using StreamRelayTest = RelayTest;

TEST_F(StreamRelayTest, RewrapsEachFragmentAndForwardsTheWholeBody) {
  start(json{{"replies", {{{"fragments", {"Hel", "lo", "\xC3\xA9", "\xF0\x9F\x98\x80"}}}}}});
  // `stream` as the text "false" is true-ish, so this request streams.
  const std::string body =
      R"({"model":"x","messages":[{"role":"user","content":"Hi"}],"stream":"false","stop":["</s>"],)"
      R"("cache_prompt":true,"max_tokens":5,"temperature":0.44999998807907104})";
  auto response = http_post(relay->chat_url(), body);
  EXPECT_TRUE(response.complete()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.content_type.starts_with("text/event-stream")) << response.content_type;
  // One chunk comes out for each fragment put in, none merged or split, with characters outside
  // ASCII written as escapes.
  EXPECT_EQ(response.body, chunk(R"("Hel")") + chunk(R"("lo")") + chunk(R"("\u00e9")") +
                               chunk(R"("\ud83d\ude00")") + kDone);

  auto forwarded = standin->request_bodies();
  ASSERT_EQ(forwarded.size(), 1u);
  // ordered_json keeps the keys in the order they were sent, so comparing the dumps also checks
  // the order. Assigning to the existing "stream" key changes its value from "false" to true and
  // leaves its place alone; the unknown-looking fields, the model name and the long temperature
  // must come through as they were.
  auto expected = ordered_json::parse(body);
  expected["stream"] = true;
  EXPECT_EQ(forwarded[0], expected.dump());
}

TEST_F(StreamRelayTest, PassesAHugeFragmentOnWhole) {
  std::string big;
  // Three bytes a round, two for the letter and one for the space, times 300000.
  for (int i = 0; i < 300000; ++i) big += "\xC3\xA9 ";  // 900 KB of "é "
  start(json{{"replies", {{{"fragments", {big, "end"}}}}}});
  auto response = http_post(relay->chat_url(), kStreamBody);
  EXPECT_TRUE(response.complete()) << response.error;
  std::string escaped = "\"";
  // Each three-byte piece grows to seven characters, six for the escape and one for the space, so
  // the expected literal is 2100000 characters plus its quotes.
  for (int i = 0; i < 300000; ++i) escaped += "\\u00e9 ";
  escaped += "\"";
  // Compares inside EXPECT_TRUE so that a failure prints the size of the body and not megabytes of
  // text.
  EXPECT_TRUE(response.body == chunk(escaped) + chunk(R"("end")") + kDone) << response.body.size();
}

TEST_F(StreamRelayTest, StreamsOnlyWhenStreamIsTrueIsh) {
  start(json{{"default", {{"text", "ok"}}}});
  // The values are JSON source text pasted into the body, so R"("false")" is a string and false a
  // boolean. The last, empty value stands for a request without the field.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"true", true}, {R"("false")", true}, {"1", true}, {R"({"a":1})", true}, {"[0]", true},
      {"false", false}, {"0", false}, {R"("")", false}, {"null", false}, {"[]", false}, {"", false},
  };
  for (const auto& [value, streams] : cases) {
    std::string body = R"({"messages":[{"role":"user","content":"Hi"}])";
    // Adds the comma together with the field, so leaving the field out still gives valid JSON.
    if (!value.empty()) body += R"(,"stream":)" + value;
    body += "}";
    auto response = http_post(relay->chat_url(), body);
    // Stops the test on a bad status, before the body is parsed as a completion below.
    ASSERT_EQ(response.status, 200) << body << response.body;
    // The same scripted text arrives as one chunk and the done event when streaming, and otherwise
    // as a plain JSON completion under choices[0].message.content.
    if (streams) EXPECT_EQ(response.body, chunk(R"("ok")") + kDone) << body;
    else EXPECT_EQ(json::parse(response.body)["choices"][0]["message"]["content"], "ok") << body;
  }
}

TEST_F(StreamRelayTest, ReadsTheModelServersStreamHoweverItIsCut) {
  const std::string accented = delta_event("caf\xC3\xA9!");
  // One past the start of the two-byte character, so the cut falls between C3 and A9.
  const std::size_t inside_char = accented.find("\xC3\xA9") + 1;
  // Must lie before inside_char: the length of the middle piece is their unsigned difference,
  // which would wrap round if the order were reversed.
  const std::size_t inside_event = accented.size() / 3;
  struct Case {
    std::string name;
    json steps;
    std::string expected;
  };
  // The pieces of the first case are sent as hex because half a character is not valid UTF-8 text,
  // and the delays between them keep the pieces from going out back to back. In the case without
  // [DONE], the last line has no line end either: its fragment "y" must still come out, and its
  // finish reason lets the relay close with its own done event. In the last case "b" comes after
  // [DONE] and must not be passed on.
  const std::vector<Case> cases = {
      {"split inside an event and inside a character",
       {{{"hex", relay::lower_hex(accented.substr(0, inside_event))}},
        {{"delay_ms", 20}},
        {{"hex", relay::lower_hex(accented.substr(inside_event, inside_char - inside_event))}},
        {{"delay_ms", 20}},
        {{"hex", relay::lower_hex(accented.substr(inside_char))}},
        {{"done", true}}},
       chunk(R"("caf\u00e9!")") + kDone},
      {"lines that carry no fragment",
       {{{"raw", ": keep-alive\n\nevent: message\n"}},
        {{"raw", "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":null}}]}\n\n"}},
        {{"raw", "data:\n\ndata: not json\n\ndata: {\"choices\":[]}\n\ndata: {}\n\n"}},
        {{"delta", "kept"}},
        {{"raw", "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}\n\n"}},
        {{"finish", "stop"}},
        {{"done", true}}},
       chunk(R"("kept")") + kDone},
      {"carriage returns and line feeds",
       {{{"raw", "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\n"}},
        {{"raw", "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\r\r"}},
        {{"raw", "data: [DONE]\r\n\r\n"}}},
       chunk(R"("a")") + chunk(R"("b")") + kDone},
      {"a stream that finishes without [DONE] or a final line break",
       {{{"delta", "x"}},
        {{"raw", "data: {\"choices\":[{\"delta\":{\"content\":\"y\"},\"finish_reason\":\"stop\"}]}"}}},
       chunk(R"("x")") + chunk(R"("y")") + kDone},
      {"anything after [DONE]", {{{"delta", "a"}}, {{"done", true}}, {{"delta", "b"}}}, chunk(R"("a")") + kDone},
  };
  json replies = json::array();
  // One reply for each case, in the same order as the requests below, so each case meets its own
  // script.
  for (const auto& c : cases) replies.push_back({{"steps", c.steps}});
  start(json{{"replies", replies}});
  for (const auto& c : cases) {
    auto response = http_post(relay->chat_url(), kStreamBody);
    EXPECT_TRUE(response.complete()) << c.name << ": " << response.error;
    EXPECT_EQ(response.body, c.expected) << c.name;
  }
}

TEST_F(StreamRelayTest, AStreamCutShortUpstreamEndsWithAnErrorInsteadOfDone) {
  // The model server closes its stream normally, but before "[DONE]" and
  // before any finish reason: the answer is incomplete and must say so.
  struct Case {
    std::string name;
    json steps;
    // The chunks the client should get before the error event; empty when the stream closed
    // without sending any.
    std::string fragments;
  };
  // The second case shows that a null finish reason does not count as a finish. The third has no
  // steps at all, which differs from a stream holding just "[DONE]": that one makes the relay ask
  // again, this one must not.
  const std::vector<Case> cases = {
      {"closed after two fragments", {{{"delta", "Hel"}}, {{"delta", "lo"}}}, chunk(R"("Hel")") + chunk(R"("lo")")},
      {"closed with a null finish reason",
       {{{"delta", "Hel"}}, {{"raw", "data: {\"choices\":[{\"delta\":{},\"finish_reason\":null}]}\n\n"}}},
       chunk(R"("Hel")")},
      {"closed before anything", json::array(), ""},
  };
  json replies = json::array();
  for (const auto& c : cases) replies.push_back({{"when", {{"stream", true}}}, {"steps", c.steps}});
  // Bait: a relay that asked again without streaming would be given this text, and both the body
  // and the request count below would show it.
  replies.push_back({{"when", {{"stream", false}}}, {"text", "never asked"}});
  start(json{{"replies", replies}});
  for (const auto& c : cases) {
    auto response = http_post(relay->chat_url(), kStreamBody);
    // The failure shows inside the body alone. The status stays 200 and the transfer ends
    // properly, with the error event, code 502, where the done event would have been.
    EXPECT_EQ(response.status, 200) << c.name;
    EXPECT_TRUE(response.complete()) << c.name << ": " << response.error;
    EXPECT_EQ(response.body, c.fragments + error_event(R"("model server stream ended before it was finished")", 502))
        << c.name;
  }
  // An empty cut stream is no reason to ask again without streaming.
  EXPECT_EQ(standin->request_bodies().size(), cases.size());
  // The same failure must also reach the relay's log on stderr.
  EXPECT_NE(relay->process().stderr_text().find("ended before it was finished"), std::string::npos);

  // A finish reason ends the answer even when "[DONE]" never comes.
  start(json{{"replies", {{{"steps", {{{"delta", "Hi"}}, {{"finish", "length"}}}}}}}});
  auto finished = http_post(relay->chat_url(), kStreamBody);
  EXPECT_TRUE(finished.complete()) << finished.error;
  // The finish reason here is "length", not "stop", and it too closes the answer with the done
  // event.
  EXPECT_EQ(finished.body, chunk(R"("Hi")") + kDone);
}

TEST_F(StreamRelayTest, PassesAFragmentOnBeforeTheNextOneExists) {
  start(json{{"replies", {{{"steps", {{{"delta", "Hel"}}, {{"gate", "next"}}, {{"delta", "lo"}}, {{"done", true}}}}}}}});
  const std::string first = chunk(R"("Hel")");
  std::string received;
  std::string at_gate;
  // This callback runs while the response is still arriving. A relay that held chunks back until
  // the stream ended would give it nothing to react to, and the gate would not be opened from
  // here.
  auto response = http_post_stream(relay->chat_url(), kStreamBody, [&](std::string_view piece) {
    received += piece;
    // Waits for the full length because the first chunk may arrive in several pieces. The check
    // for an empty at_gate makes the copy and the opening happen once.
    if (at_gate.empty() && received.size() >= first.size()) {
      at_gate = received;  // the model server is still holding "lo" back
      standin->open_gate("next");
    }
    return true;
  });
  EXPECT_TRUE(response.complete()) << response.error;
  // Equality, not a prefix: at the moment the gate opened, the client held the first chunk and not
  // a byte more.
  EXPECT_EQ(at_gate, first);
  EXPECT_EQ(received, first + chunk(R"("lo")") + kDone);
}

TEST_F(StreamRelayTest, OnlyDoneMakesItAskAgainWithoutStreaming) {
  // Two pairs, each a stream of nothing but "[DONE]" followed by the answer to the repeated,
  // unstreamed request. The "when" conditions tie each reply to the kind of request it is for.
  start(json{{"replies",
              {{{"when", {{"stream", true}}}, {"steps", {{{"done", true}}}}},
               {{"when", {{"stream", false}}}, {"text", "whole answer"}},
               {{"when", {{"stream", true}}}, {"steps", {{{"raw", "data: [DONE]\n\n"}}}}},
               {{"when", {{"stream", false}}}, {"text", ""}}}}});
  auto whole = http_post(relay->chat_url(), kStreamBody);
  EXPECT_TRUE(whole.complete()) << whole.error;
  // The whole answer of the second ask reaches the client as a single chunk, still in the form of
  // a stream.
  EXPECT_EQ(whole.body, chunk(R"("whole answer")") + kDone);

  // Sets both limits, with a temperature of 0, to show that an explicit zero is kept and not
  // replaced by the default.
  auto empty = http_post(relay->chat_url(),
                         R"({"messages":[{"role":"user","content":"Hi"}],"stream":true,"max_tokens":7,"temperature":0})");
  EXPECT_TRUE(empty.complete()) << empty.error;
  // When the second ask is empty as well, the client gets the done event alone: no empty chunk and
  // no error.
  EXPECT_EQ(empty.body, kDone);

  auto bodies = standin->request_bodies();
  // Two client requests make four upstream ones: 0 and 2 are the streamed asks, 1 and 3 their
  // repeats.
  ASSERT_EQ(bodies.size(), 4u);
  // The repeat is not the client's body with one value changed: it has its own model name and key
  // order, and fills in max_tokens and temperature when the client gave none.
  EXPECT_EQ(bodies[1],
            R"({"model":"local","messages":[{"role":"user","content":"Hi"}],"max_tokens":256,"temperature":0.7,"stream":false})");
  EXPECT_EQ(bodies[3],
            R"({"model":"local","messages":[{"role":"user","content":"Hi"}],"max_tokens":7,"temperature":0,"stream":false})");
}

TEST_F(StreamRelayTest, AFailingModelServerEndsTheStreamWithItsStatusAndMessage) {
  const std::string mid_stream_error =
      "data: {\"error\":{\"code\":500,\"message\":\"boom mid-stream\",\"type\":\"server_error\"}}\n\n";
  struct Case {
    std::string name;
    // A whole scripted reply and not just steps, since some cases fail by status and body before
    // any event is sent.
    json reply;
    std::string fragments;
    json error;  // as the client reads it
  };
  // The message comes from the error object if the body has one, else from the trimmed body ("
  // busy\n" gives "busy"), else from a fixed sentence naming the status. In the 429 case the
  // body's code "rl" is no number, so the HTTP status is used, while its type is kept. A 200 whose
  // body holds no events counts as a cut stream and gives 502. Long messages keep 300 characters
  // and gain an ellipsis, E2 80 A6, so 2000 m's become 300 and the mark.
  const std::vector<Case> cases = {
      {"500 with a message", {{"status", 500}, {"message", "model exploded"}}, "",
       {{"message", "model exploded"}, {"type", "server_error"}, {"code", 500}}},
      {"503 with a plain-text body", {{"status", 503}, {"body", "  busy\n"}}, "",
       {{"message", "busy"}, {"type", "server_error"}, {"code", 503}}},
      {"an error of its own type, a code that is no status",
       {{"status", 429}, {"body", R"({"error":{"message":"slow down, caf\u00e9","type":"rate_limit_error","code":"rl"}})"}},
       "", {{"message", "slow down, caf\xC3\xA9"}, {"type", "rate_limit_error"}, {"code", 429}}},
      {"500 without a body", {{"status", 500}, {"body", ""}}, "",
       {{"message", "model server answered status 500"}, {"type", "server_error"}, {"code", 500}}},
      {"garbage in place of events", {{"status", 200}, {"body", "<html>not an event stream</html>"}}, "",
       {{"message", "model server stream ended before it was finished"}, {"type", "server_error"}, {"code", 502}}},
      {"an error event mid-stream",
       {{"steps", {{{"delta", "Hel"}}, {{"raw", mid_stream_error}}, {{"delta", "never"}}, {{"done", true}}}}},
       chunk(R"("Hel")"), {{"message", "boom mid-stream"}, {"type", "server_error"}, {"code", 500}}},
      // Older llama.cpp servers end a failed stream with an "error:" line.
      {"an error line of an older server",
       {{"steps",
         {{{"delta", "Hel"}},
          {{"raw", "error: {\"code\":500,\"message\":\"the request exceeds the available context size\",\"type\":\"server_error\"}\n\n"}}}}},
       chunk(R"("Hel")"),
       {{"message", "the request exceeds the available context size"}, {"type", "server_error"}, {"code", 500}}},
      // The message only, bounded: never a body that echoes the request.
      {"a long message", {{"status", 400}, {"message", std::string(2000, 'm')}}, "",
       {{"message", std::string(300, 'm') + "\xE2\x80\xA6"}, {"type", "server_error"}, {"code", 400}}},
      {"a long plain-text body", {{"status", 500}, {"body", std::string(5000, 'b')}}, "",
       {{"message", std::string(300, 'b') + "\xE2\x80\xA6"}, {"type", "server_error"}, {"code", 500}}},
  };
  json replies = json::array();
  // Replies are used up in order, so these serve the loop and the ones added below serve the two
  // requests after it. The first of those takes two replies, as its empty stream leads to a second
  // ask.
  for (const auto& c : cases) replies.push_back(c.reply);
  // A stream of nothing, then a failing second ask without streaming.
  replies.push_back({{"when", {{"stream", true}}}, {"steps", {{{"done", true}}}}});
  replies.push_back({{"when", {{"stream", false}}}, {"status", 500}, {"message", "second ask failed"}});
  // Cut off in the middle.
  replies.push_back({{"steps", {{{"delta", "Hel"}}, {{"drop", true}}}}});
  start(json{{"replies", replies}});

  for (const auto& c : cases) {
    auto response = http_post(relay->chat_url(), kStreamBody);
    // 200 even where the model server answered 500: the upstream status travels as the code in the
    // error event.
    EXPECT_EQ(response.status, 200) << c.name;
    EXPECT_TRUE(response.complete()) << c.name << ": " << response.error;
    ClientReading read = read_like_a_client(response.body);
    // Also fails when no error event came at all, because an empty optional equals no value.
    EXPECT_EQ(read.error, c.error) << c.name << ": " << response.body;
    // No "[DONE]" may come before the error, or a client would take the answer for complete.
    EXPECT_FALSE(read.done) << c.name;
    // The fragments sent before the failure still reach the client. For cases without fragments
    // the prefix is empty and this holds for any body.
    EXPECT_TRUE(response.body.starts_with(c.fragments)) << c.name << ": " << response.body;
  }
  // The exact bytes of one: the relay's own spacing and escapes.
  EXPECT_EQ(relay::relay_error_event({500, "server_error", "model exploded"}),
            error_event(R"("model exploded")", 500));

  auto second = http_post(relay->chat_url(), kStreamBody);
  // The error of the second ask is the whole body; the empty first stream leaves no trace.
  EXPECT_EQ(second.body, error_event(R"("second ask failed")", 500));
  auto dropped = http_post(relay->chat_url(), kStreamBody);
  // The relay's own response ends properly although the connection behind it was dropped halfway.
  EXPECT_TRUE(dropped.complete()) << dropped.error;
  ClientReading read = read_like_a_client(dropped.body);
  EXPECT_EQ(read.text, "Hel");
  // Must be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(read.error) << dropped.body;
  EXPECT_EQ((*read.error)["code"], 502);
  // This is libcurl's text for a transfer that broke off before its end, carried into the message
  // the client sees.
  EXPECT_NE((*read.error)["message"].get<std::string>().find("Transferred a partial file"), std::string::npos);

  // Looks for the status of the plain-text "busy" case in the relay's log.
  EXPECT_NE(relay->process().stderr_text().find("503"), std::string::npos) << relay->process().stderr_text();
  // After all these failures the relay process must still be running and answering.
  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);
}

TEST(StreamRelay, AnUnreachableModelServerEndsTheStreamWithAnError) {
  // Points the relay at a local port picked as free, with no model server started on it.
  RelayProcess relay({{"LUMRA_BACKEND_URL", "http://127.0.0.1:" + std::to_string(free_port())}});
  auto response = http_post(relay.chat_url(), kStreamBody);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.complete()) << response.error;
  ClientReading read = read_like_a_client(response.body);
  ASSERT_TRUE(read.error) << response.body;
  EXPECT_EQ((*read.error)["code"], 502);
  // Again libcurl's own wording, which tells a refused connection apart from the other failures
  // that carry code 502.
  EXPECT_NE((*read.error)["message"].get<std::string>().find("Couldn't connect"), std::string::npos) << response.body;
}

TEST(StreamRelay, AModelServerThatAnswersNoHttpEndsTheStreamWithAnError) {
  // A listener that answers every connection with bytes that are no HTTP.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so bind lets the kernel choose a free one. getsockname then writes the
  // chosen port back into this struct, from where the relay's URL takes it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the thread and the relay do, so a connection made before accept runs
  // waits in the queue instead of being refused.
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // Takes one connection, answers it and ends, so the join below returns after a single exchange,
  // or after ten seconds if the relay does not connect.
  std::thread server([listener] {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return;  // bounded: the test fails below instead of hanging
    int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    // The request is read before answering because closing a TCP socket with unread input can
    // reset the connection, and the garbage might then not reach the relay.
    char buffer[4096];
    (void)::recv(connection, buffer, sizeof buffer, 0);
    const std::string garbage = "\x01\x02 this is no HTTP at all\r\n\r\n";
    (void)::send(connection, garbage.data(), garbage.size(), MSG_NOSIGNAL);
    ::close(connection);
  });
  RelayProcess relay({{"LUMRA_BACKEND_URL", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port))}});
  auto response = http_post(relay.chat_url(), kStreamBody);
  // Joined before the listener is closed, so the descriptor is not closed while the thread may
  // still be polling or accepting on it.
  server.join();
  ::close(listener);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.complete()) << response.error;
  ClientReading read = read_like_a_client(response.body);
  ASSERT_TRUE(read.error) << response.body;
  EXPECT_EQ((*read.error)["code"], 502);
  EXPECT_NE((*read.error)["message"].get<std::string>().find("model server at "), std::string::npos) << response.body;
}

TEST_F(StreamRelayTest, ALoneSurrogateInADeltaBecomesAReplacementCharacter) {
  // Takes a JSON literal because a lone surrogate has no UTF-8 form: it can be written as an
  // escape but not held as plain text.
  const auto event = [](const std::string& content_literal) {
    return "data: {\"choices\":[{\"delta\":{\"content\":" + content_literal + "}}]}\n\n";
  };
  start(json{{"replies", {{{"steps",
                            {{{"raw", event(R"("\ud800")")}},
                             {{"raw", event(R"("a\ud800b\ud83d\ude00c")")}},
                             {{"raw", event(R"("\ude00 end")")}},
                             {{"done", true}}}}}}}});
  auto response = http_post(relay->chat_url(), kStreamBody);
  EXPECT_TRUE(response.complete()) << response.error;
  EXPECT_EQ(response.body, chunk(R"("\ufffd")") + chunk(R"("a\ufffdb\ud83d\ude00c")") + chunk(R"("\ufffd end")") + kDone);
}

// Raw bytes that are not UTF-8 inside a delta read as U+FFFD, one for each
// broken sequence, and the rest of the fragment comes through, as when the
// application reads the model server directly.
TEST_F(StreamRelayTest, RawBytesThatAreNotUtf8InADeltaBecomeReplacementCharacters) {
  // The two halves of an event. Each test event is sent as several steps with the odd bytes
  // between them, so the relay also has to join the line before reading it.
  const std::string open = R"(data: {"choices":[{"delta":{"content":")";
  const std::string close = "\"}}]}\n\n";
  start(json{{"replies", {{{"steps",
                            {{{"raw", open + "ab"}},
                             {{"hex", "ff"}},
                             {{"raw", "cd" + close}},
                             // A character cut short, then a valid one after it.
                             {{"raw", open + "x"}},
                             {{"hex", "e2 82 c3 a9"}},
                             {{"raw", "y" + close}},
                             {{"raw", open}},
                             {{"hex", "c0 af"}},
                             {{"raw", close}},
                             {{"delta", "tail"}},
                             {{"done", true}}}}}}}});
  auto response = http_post(relay->chat_url(), kStreamBody);
  EXPECT_TRUE(response.complete()) << response.error;
  // FF alone gives one mark. E2 82 begins a three-byte character that C3 cannot continue, so those
  // two bytes give one mark and C3 A9 is still read as the letter after them. C0 cannot begin a
  // character and AF cannot stand alone, which makes two.
  EXPECT_EQ(response.body, chunk(R"("ab\ufffdcd")") + chunk(R"("x\ufffd\u00e9y")") + chunk(R"("\ufffd\ufffd")") +
                               chunk(R"("tail")") + kDone);
}

TEST_F(StreamRelayTest, StopsReadingWhenTheClientHangsUp) {
  json steps = json::array({{{"delta", "first"}}, {{"gate", "after-hangup"}}});
  // With 2 ms before each, these take at least 800 ms to send, which leaves the relay time to
  // notice the lost client long before the script runs out.
  const int more = 400;
  for (int i = 0; i < more; ++i) {
    steps.push_back({{"delay_ms", 2}});
    steps.push_back({{"delta", "more"}});
  }
  // The second reply is for the request at the end, which shows that the relay still serves others
  // after a hangup.
  start(json{{"replies", {{{"steps", steps}}, {{"fragments", {"again"}}}}}});

  // Returning false at the first piece makes the client drop the connection.
  auto response = http_post_stream(relay->chat_url(), kStreamBody, [](std::string_view) { return false; });
  EXPECT_TRUE(response.hung_up);
  // Opened after the client has gone, so the 400 later deltas have no reader.
  standin->open_gate("after-hangup");
  // The relay's next writes to the gone client fail, it drops the model
  // server's connection, and the model server's writes fail in turn.
  ASSERT_TRUE(standin->wait_for("hangup")) << "the relay kept reading";
  for (const auto& event : standin->events())
    if (event["event"] == "hangup") {
      // The script holds 401 deltas, the first and 400 more. Staying below that shows the sending
      // was broken off and did not simply run to its end.
      EXPECT_LT(event["steps_sent"].get<int>(), 1 + more);
    }

  EXPECT_EQ(http_get(relay->base_url() + "/health").status, 200);
  EXPECT_EQ(http_post(relay->chat_url(), kStreamBody).body, chunk(R"("again")") + kDone);
}

}  // namespace
}  // namespace lumra::test
