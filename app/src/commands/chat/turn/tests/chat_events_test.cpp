// Event payloads as the interface receives them, and the timing of "done".
#include "commands/chat/turn/chat_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumra::chat::turn {
namespace {

using std::chrono::milliseconds;

// Pins down the exact bytes of the events a turn sends and the numbers in its timing, with no
// server and no real clock. Recorder subscribes to an EventSink and stores each payload as text;
// the payload tests call TurnEvents methods and compare the recordings in call order. The timing
// tests build clock readings by hand and pass them to compute_timing. The last test maps tool
// names to the change event they cause.
struct Recorded {
  std::string name;
  std::string bytes;
};

// The sink's subscriber sees the payload as the bridge writes it.
struct Recorder {
  state::EventSink sink;
  std::vector<Recorded> events;
  Recorder() {
    // The callback keeps a pointer to this Recorder, so a copied or moved one would still record
    // into the original.
    sink.subscribe([this](const std::string& name, const nlohmann::ordered_json& payload) {
      // An ordered_json dumps its members in insertion order, so the recorded text reveals the
      // order the sender used. A plain json would sort them itself and hide a mistake.
      events.push_back({name, payload.dump()});
    });
  }
};

TEST(ChatEventPayloads, KeysGoOutSortedWhateverTheKind) {
  Recorder r;
  TurnEvents events(r.sink, "tab-1");
  events.delta("Hel\"lo");
  events.thinking();
  events.stream_rollback(12);
  events.tool_start("create_note", "id-1");
  events.tool_end("id-1", "Note saved: 'A' (id: n1)", Artifact{"note", "A", "n1", "/notes"});
  // Without an artifact the payload has no "artifact" member at all, rather than a null one.
  events.tool_end("id-2", "Error: nope", std::nullopt);
  events.tool_blocked("write_file", "Removed");
  events.bare_done();
  events.library_changed("notes-changed", "create_note");
  const std::vector<Recorded> want = {
      {"chat-event", R"({"content":"Hel\"lo","event_type":"delta","tab_id":"tab-1"})"},
      {"chat-event", "{\"content\":\"Compacting earlier conversation\xE2\x80\xA6\",\"event_type\":\"thinking\",\"tab_id\":\"tab-1\"}"},
      {"chat-event", R"({"event_type":"stream_rollback","keep_chars":12,"tab_id":"tab-1"})"},
      {"chat-event", R"({"event_type":"tool_start","tab_id":"tab-1","tool_call_id":"id-1","tool_name":"create_note"})"},
      {"chat-event",
       R"J({"artifact":{"href":"/notes","id":"n1","kind":"note","title":"A"},"content":"Note saved: 'A' (id: n1)","event_type":"tool_end","tab_id":"tab-1","tool_call_id":"id-1"})J"},
      {"chat-event", R"({"content":"Error: nope","event_type":"tool_end","tab_id":"tab-1","tool_call_id":"id-2"})"},
      {"chat-event", R"({"event_type":"tool_blocked","reason":"Removed","tab_id":"tab-1","tool_name":"write_file"})"},
      {"chat-event", R"({"event_type":"done","tab_id":"tab-1"})"},
      {"notes-changed", R"({"tab_id":"tab-1","tool_name":"create_note"})"},
  };
  // Stops the test on a wrong count, since the loop would otherwise index past the recorded
  // events.
  ASSERT_EQ(r.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.events[i].name, want[i].name) << i;
    EXPECT_EQ(r.events[i].bytes, want[i].bytes) << i;
  }
}

TEST(ChatEventPayloads, DoneCarriesTheConversationOrNullAndTheSixTimingKeys) {
  Recorder r;
  TurnEvents events(r.sink, "default");
  // Filled by position, in the sorted order of the keys: decode rate 0.0, 1500 ms elapsed, no
  // estimated rate, 2 tokens, 9 characters, 40 ms to the first piece.
  TurnTiming timing{0.0, 1500, std::nullopt, 2, 9, 40};
  events.done(std::string("c-1"), timing);
  events.done(std::nullopt, timing);
  EXPECT_EQ(r.events[0].bytes,
            R"({"conversation_id":"c-1","event_type":"done","tab_id":"default","timing":{"decode_tok_per_s":0.0,"elapsed_ms":1500,"est_tok_per_s":null,"est_tokens":2,"output_chars":9,"ttft_ms":40}})");
  // 43 is the length of the expected beginning, up to and including "done". Here a missing
  // conversation is written as null, not dropped.
  EXPECT_EQ(r.events[1].bytes.substr(0, 43), R"({"conversation_id":null,"event_type":"done")");
}

TEST(TurnTimingRule, Table) {
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    milliseconds end;
    std::optional<milliseconds> first_visible;
    std::string answer;
    double decode_seconds;
    uint64_t visible_chars;
    TurnTiming want;
  };
  // est_tokens is the answer's characters divided by 4, rounded, and at least 1. The decode rate
  // uses visible_chars instead: 9 * 0.25 / 0.5 is 4.5 and becomes 5, and 5 * 0.25 / 0.5 is 2.5 and
  // becomes 3, where rounding to even would give 4 and 2. The accented case has 4 characters in 11
  // bytes. A decode time of exactly 0.05 s still counts as too short.
  const Case cases[] = {
      {"3 characters give one token", milliseconds(2000), milliseconds(250), "abc", 1.0, 3,
       {1.0, 2000, 0.5, 1, 3, 250}},  // 3 * 0.25 / 1 = 0.75, rounded to 1
      {"9 characters give two", milliseconds(1000), milliseconds(10), "abcdefghi", 0.5, 9, {5.0, 1000, 2.0, 2, 9, 10}},
      {"characters are scalar values", milliseconds(100), std::nullopt, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9",
       0.0, 0, {0.0, 100, 10.0, 1, 4, 100}},
      {"no visible piece: ttft is elapsed", milliseconds(700), std::nullopt, "", 0.0, 0, {0.0, 700, 1000.0 / 700, 1, 0, 700}},
      {"decode under 0.05 s counts 0", milliseconds(300), milliseconds(5), "hello world", 0.05, 11, {0.0, 300, 2 * 1000.0 / 300, 2, 11, 5}},
      {"halves round away from zero", milliseconds(400), milliseconds(5), "x", 0.5, 5, {3.0, 400, 2.5, 1, 1, 5}},
      {"zero elapsed", milliseconds(0), std::nullopt, "abcd", 0.0, 0, {0.0, 0, 0.0, 1, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Clock::time_point> first;
    if (c.first_visible) first = t0 + *c.first_visible;
    TurnTiming got = compute_timing({t0, t0 + c.end, first, c.answer, c.decode_seconds, c.visible_chars});
    EXPECT_EQ(got.elapsed_ms, c.want.elapsed_ms);
    EXPECT_EQ(got.ttft_ms, c.want.ttft_ms);
    EXPECT_EQ(got.output_chars, c.want.output_chars);
    EXPECT_EQ(got.est_tokens, c.want.est_tokens);
    // Both rates are optional and are dereferenced below, so an empty one has to end the test
    // here.
    ASSERT_TRUE(got.est_tok_per_s && got.decode_tok_per_s);
    EXPECT_DOUBLE_EQ(*got.est_tok_per_s, *c.want.est_tok_per_s);
    EXPECT_DOUBLE_EQ(*got.decode_tok_per_s, *c.want.decode_tok_per_s);
  }
  // Clock readings out of order give 0, never a wrapped-around count.
  TurnTiming backwards = compute_timing({t0 + milliseconds(50), t0, t0, "a", 0, 0});
  // The end lies 50 ms before the start; an unsigned subtraction would give a huge number.
  EXPECT_EQ(backwards.elapsed_ms, 0u);
  EXPECT_EQ(backwards.ttft_ms, 0u);
  // Sub-millisecond remainders are cut, not rounded.
  EXPECT_EQ(compute_timing({t0, t0 + std::chrono::microseconds(1999), std::nullopt, "a", 0, 0}).elapsed_ms, 1u);
}

// The server's own counts win over the estimate from characters, which
// ran 10-34 % above a real llama-server's figure.
TEST(TurnTimingRule, TheServersCountsBeatTheEstimate) {
  const Clock::time_point t0{};
  TimingInputs in{t0, t0 + milliseconds(2000), t0 + milliseconds(100), "abcdefgh", 1.0, 400};
  EXPECT_EQ(compute_timing(in).decode_tok_per_s, 100.0);  // 400 characters / 4 over 1 s
  in.server_tokens = 57;
  EXPECT_EQ(compute_timing(in).decode_tok_per_s, 57.0);  // "usage" tokens over the decode time
  in.server_decode_ms = 250.0;
  EXPECT_EQ(compute_timing(in).decode_tok_per_s, 228.0);  // "timings": 57 tokens in 250 ms
  // A decode time of zero cannot be divided by, so the rate falls back to the server's 57 tokens
  // over the measured second.
  in.server_decode_ms = 0.0;
  EXPECT_EQ(compute_timing(in).decode_tok_per_s, 57.0);
  in.decode_seconds = 0.01;  // streamed too briefly to measure
  in.server_decode_ms.reset();
  // The minimum decode time applies to the server's token count as well: 57 tokens in 0.01 s would
  // otherwise read as 5700 per second.
  EXPECT_EQ(compute_timing(in).decode_tok_per_s, 0.0);
  EXPECT_EQ(compute_timing(in).est_tokens, 2u);  // the estimate of the answer stays as it is named
}

// Names are matched exactly, so a capital letter or an empty name gives no event.
// embed_presentation gives none either, although the other three embed tools do.
TEST(ChangeEvents, DocumentToolsNotesAndTheRest) {
  for (const char* tool : {"create_document", "edit_document", "append_to_document", "delete_document",
                           "create_chart_document", "create_diagram_document", "embed_chart", "embed_diagram",
                           "embed_spreadsheet", "create_presentation", "edit_presentation", "delete_presentation"})
    EXPECT_EQ(change_event_for(tool), "documents-changed") << tool;
  EXPECT_EQ(change_event_for("create_note"), "notes-changed");
  for (const char* tool : {"embed_presentation", "read_document", "create_spreadsheet", "Create_note", ""})
    EXPECT_FALSE(change_event_for(tool)) << tool;
}

}  // namespace
}  // namespace lumra::chat::turn
