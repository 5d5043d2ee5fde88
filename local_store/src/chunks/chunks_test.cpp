/*
 * Checks the chunking rules and the library searches, first as pure text functions and then
 * against a temporary store. The tables for split_chunks and extract_snippet sit on the exact byte
 * limits, so moving a limit by one byte breaks a named case. The ChunkStore tests write through
 * ingest_chunks or directly into the record tables, then read back by search, by SQL counts and by
 * stored(). Snippet expectations in the store tests are computed with extract_snippet itself,
 * which ties the searches to the function tested before them.
 */
#include <gtest/gtest.h>

#include "chunks/chunks.h"
#include "chunks/text_chunks.h"
#include "common/text.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

// One unbroken line of n bytes, which split_chunks therefore takes as a single paragraph of known
// size.
std::string para(std::size_t n, char c = 'x') { return std::string(n, c); }

TEST(SplitChunks, Table) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::size_t> sizes;  // byte size of each chunk
  };
  std::string ten;
  // Each paragraph has its own letter. Three join to 300 + 2 + 300 + 2 + 300 = 904 bytes; a fourth
  // would make 1206, above 1200, so ten paragraphs give three such chunks and one of 300.
  for (int i = 0; i < 10; ++i) ten += para(300, static_cast<char>('a' + i)) + "\n";
  // Sizes count the two line feeds between joined paragraphs: 400 + 2 + 6 = 408 for the heading
  // that stays in its chunk. A buffer of exactly 400 bytes is not yet full, so it also takes the
  // 2000-byte paragraph and ends at 2402.
  const Case cases[] = {
      {"blank lines vanish", "a\n\n  \nb", {4}},
      {"ten 300-byte paragraphs", ten, {904, 904, 904, 300}},
      {"heading after 401 bytes", para(401) + "\n# Head", {401, 6}},
      {"heading after exactly 400 bytes", para(400) + "\n# Head", {408}},
      {"one long paragraph", para(5000), {5000}},
      {"joined length of exactly 1200 fits", para(401) + "\n" + para(797), {1200}},
      {"joined length of 1201 flushes", para(401) + "\n" + para(798), {401, 798}},
      {"small buffer takes a long paragraph", para(400) + "\n" + para(2000), {2402}},
      {"only white space", " \n\t\n\u3000", {}},
  };
  for (const auto& c : cases) {
    auto chunks = split_chunks(c.content);
    std::vector<std::size_t> sizes;
    for (auto& ch : chunks) sizes.push_back(ch.size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
  // The size table cannot see the separator or the trimming, so these two compare the text itself;
  // the second also shows that a carriage return before the line feed is trimmed away.
  EXPECT_EQ(split_chunks("a\n\n  \nb"), std::vector<std::string>{"a\n\nb"});
  EXPECT_EQ(split_chunks("  one  \r\ntwo")[0], "one\n\ntwo");
}

TEST(ExtractSnippet, Table) {
  // A match at byte 100 starts the cut 60 bytes earlier, at 40, and 280 bytes from there end at
  // 320, so both ends get dots. In the next string the match at 10 is too near the front to move
  // the start.
  std::string body = para(100, 'a') + "budget" + para(894, 'b');  // 1000 bytes, match at 100
  std::string early = para(10, 'a') + "budget" + para(984, 'b');
  struct Case {
    const char* name;
    std::string content, query, expected;
  };
  // Words are tried in query order, and the first one found anywhere in the body sets the
  // position. Without a match, or without words, the cut starts at 0; dots appear only at an end
  // where content was left out.
  const Case cases[] = {
      {"match at 100", body, "budget", "..." + body.substr(40, 280) + "..."},
      {"match at 10", early, "budget", early.substr(0, 280) + "..."},
      {"no match", body, "zebra", body.substr(0, 280) + "..."},
      {"capitals in the query", body, "Budget", "..." + body.substr(40, 280) + "..."},
      {"capitals in the body", "The BUDGET plan", "budget", "The BUDGET plan"},
      {"later word when the first is missing", body, "zebra budget", "..." + body.substr(40, 280) + "..."},
      {"short body", "  short  ", "x", "short"},
      {"empty query", "abc", "   ", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extract_snippet(c.content, c.query, 280), c.expected) << c.name;
  }
  // 2-byte characters: an end at an odd offset moves back one byte.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(extract_snippet(accents, "zz", 11), accents.substr(0, 10) + "...");
  // A start inside a character moves back to its first byte.
  std::string shifted = accents + "zneedle";  // needle at byte 401, so the start 341 falls inside a character
  EXPECT_EQ(extract_snippet(shifted, "needle", 100), "..." + shifted.substr(340));
}

TEST(ExtractSnippet, CutsStayOnCharacterBoundaries) {
  // U+0130 lowers to 3 bytes, so offsets in the lowered copy run ahead of
  // the content; every cut must still land on a character.
  std::string body;
  for (int i = 0; i < 100; ++i) body += "\xc4\xb0";
  // The needle sits at byte 200 here but at 300 in the lowered copy. The start of 300 - 60 = 240
  // falls inside a 3-byte character and moves back to 239.
  body += "needle";
  for (int i = 0; i < 300; ++i) body += "\xe2\x82\xac";
  // Limits of 1 and 2 bytes cannot hold a 3-byte character, so the end moves back onto the start
  // and the excerpt between the dots is empty.
  for (std::size_t max : {1u, 2u, 3u, 50u, 281u}) {
    auto s = extract_snippet(body, "needle", max);
    auto inner = s;
    if (inner.starts_with("...")) inner = inner.substr(3);
    if (inner.ends_with("...")) inner = inner.substr(0, inner.size() - 3);
    EXPECT_EQ(body.find(inner) != std::string::npos, true) << max;
    EXPECT_LE(inner.size(), max);
    // Valid UTF-8 throughout: round-trips through lower-casing unchanged in length class.
    for (std::size_t i = 0; i < inner.size();) {
      const text::DecodedChar c = text::decode_at(inner, i);
      EXPECT_TRUE(c.valid) << max << " at " << i;
      i += c.size;
    }
  }
}

// The expected strings are FTS5 syntax: a quote inside a term is doubled, a trailing * stays
// outside the quotes to remain a prefix mark, and a blank query becomes an empty quoted term
// instead of an empty expression.
TEST(QuoteTerms, MakesLiteralTerms) {
  EXPECT_EQ(fts5_quote_terms("what's up"), "\"what's\" \"up\"");
  EXPECT_EQ(fts5_quote_terms("Q3-report*"), "\"Q3-report\"*");
  EXPECT_EQ(fts5_quote_terms("say \"hi\""), "\"say\" \"\"\"hi\"\"\"");
  EXPECT_EQ(fts5_quote_terms("  "), "\"\"");
}

class ChunkStore : public testing::TempStore {
 protected:
  // Selects by source id alone, so chunks of a note and a document that share an id come back
  // together.
  std::vector<std::string> stored(const std::string& source) {
    return with_lock(store, [&](sqlite3* db) {
      std::vector<std::string> out;
      auto st = Stmt::prepare(db, "SELECT content FROM content_chunks WHERE source_id = ?1 ORDER BY chunk_index");
      st->bind(1, source);
      while (*st->step()) out.push_back(*st->text(0));
      return out;
    });
  }
};

TEST_F(ChunkStore, IngestReplacesTheSourcesChunks) {
  auto first = ingest_chunks(store, "n1", "note", "Title", "alpha\n\nbeta");
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].chunk_index, 0);
  EXPECT_EQ((*first)[0].title, "Title");
  EXPECT_EQ((*first)[0].content, "alpha\n\nbeta");
  EXPECT_EQ((*first)[0].id.size(), 36u);
  // The same id under another source type: the next note ingest must replace only the note's chunk
  // and leave this one.
  ASSERT_TRUE(ingest_chunks(store, "n1", "document", "Other kind", "same id, other kind"));

  // The 500-byte paragraph is over 400, so the heading flushes it; the heading and the last line
  // then share the second chunk.
  std::string body = para(500, 'a') + "\n# Two\n" + para(10, 'c');
  auto second = ingest_chunks(store, "n1", "note", "Title", body);
  ASSERT_TRUE(second);
  EXPECT_EQ(stored("n1").size(), 3u);  // two note chunks + the document chunk
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_type = 'note'"), 2);
  // The full-text index must lose the replaced text too, or searches would still match it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks_fts WHERE content_chunks_fts MATCH 'alpha'"), 0);

  // Blank content leaves the chunks alone.
  auto blank = ingest_chunks(store, "n1", "note", "Title", " \n\n ");
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_type = 'note'"), 2);
}

TEST_F(ChunkStore, FailedIngestKeepsTheOldChunks) {
  ASSERT_TRUE(ingest_chunks(store, "n1", "note", "t", "old passage"));
  // Index 2 is the third chunk, so the old chunk is already deleted and two new ones are inserted
  // when the error comes. ABORT undoes only the failing statement; the old passage returns only if
  // the whole ingest is rolled back.
  sql("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON content_chunks WHEN new.chunk_index = 2 "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  std::string body = para(500, 'a') + "\n# b\n" + para(500, 'b') + "\n# c\nc";
  auto r = ingest_chunks(store, "n1", "note", "t", body);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "disk is full");
  EXPECT_EQ(stored("n1"), std::vector<std::string>{"old passage"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks_fts WHERE content_chunks_fts MATCH 'passage'"), 1);
}

TEST_F(ChunkStore, ChunkSearchRanksAndLimits) {
  ASSERT_TRUE(ingest_chunks(store, "a", "note", "Budget", "budget budget budget plan"));
  ASSERT_TRUE(ingest_chunks(store, "b", "document", "Other", "a plan with one budget line and many other words"));
  ASSERT_TRUE(ingest_chunks(store, "c", "note", "Unrelated", "nothing here"));
  // The capitals show that matching ignores case. The note with the repeated word in a short text
  // must rank ahead of the longer document.
  auto hits = chunk_search(store, "BUDGET", 10);
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].source_id, "a");
  EXPECT_EQ((*hits)[1].source_type, "document");
  auto one = chunk_search(store, "plan", 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  // A limit of 0 is a valid request that answers an empty list, not an error.
  auto none = chunk_search(store, "plan", 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(ChunkStore, SearchTextIsBoundNotSpliced) {
  ASSERT_TRUE(ingest_chunks(store, "a", "note", "t", "what's the plan"));
  struct Case {
    std::string query, error;
  };
  // Raw text reaches the FTS5 parser as an expression, so punctuation and empty input come back as
  // its syntax errors, while the SQL statement itself stays unchanged.
  const Case cases[] = {
      {"what's", "fts5: syntax error near \"'\""},
      {"\"unbalanced", "unterminated string"},
      {"'); DROP TABLE notes; --", "fts5: syntax error near \"'\""},
      {"", "fts5: syntax error near \"\""},
  };
  for (const auto& c : cases) {
    auto r = chunk_search(store, c.query, 5);
    ASSERT_FALSE(r) << c.query;
    EXPECT_EQ(r.error(), c.error) << c.query;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'notes'"), 1);
  auto quoted = chunk_search(store, fts5_quote_terms("what's"), 5);
  ASSERT_TRUE(quoted) << quoted.error();
  EXPECT_EQ(quoted->size(), 1u);
}

TEST_F(ChunkStore, RagSearchesAnswerSnippets) {
  std::string body = para(100, 'a') + " budget " + para(400, 'b');
  // The rows go straight into notes and documents without any ingest, so these two searches must
  // find records that have no chunks.
  with_lock(store, [&](sqlite3* db) {
    auto st = Stmt::prepare(db, "INSERT INTO notes(id, title, content, updated_at) VALUES ('n', 'Plan', ?1, 't')");
    st->bind(1, body);
    EXPECT_TRUE(st->run());
    auto d = Stmt::prepare(db,
                           "INSERT INTO documents(id, title, doc_type, content, updated_at) VALUES "
                           "('d', 'Report', 'report', ?1, 'u')");
    d->bind(1, body);
    EXPECT_TRUE(d->run());
    return 0;
  });
  auto notes = note_search_rag(store, "Budget");
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ((*notes)[0].snippet, extract_snippet(body, "Budget", 280));
  EXPECT_EQ(to_json((*notes)[0]).dump(),
            nlohmann::ordered_json({{"id", "n"}, {"title", "Plan"}, {"snippet", (*notes)[0].snippet},
                                    {"updated_at", "t"}})
                .dump());
  // The word is missing from the body, so the hit comes from the title and the snippet falls back
  // to the first 280 bytes.
  auto docs = doc_search_rag(store, "report");  // title only
  ASSERT_TRUE(docs) << docs.error();
  ASSERT_EQ(docs->size(), 1u);
  EXPECT_EQ((*docs)[0].doc_type, "report");
  EXPECT_EQ((*docs)[0].snippet, body.substr(0, 280) + "...");
  // FTS5 reads the colon as a column filter, and there is no column a to filter on.
  EXPECT_FALSE(doc_search_rag(store, "a:b"));

  // A quoted match still centres the snippet on the raw words; centring on
  // the quoted text would find no word and cut from the start.
  const std::string match = fts5_quote_terms("budget");
  // The word starts at byte 101, so the centred snippet begins at 41, while the quoted form is not
  // found in the body and would begin at 0. That difference is what the second expectation checks.
  for (const std::string& snippet : {note_search_rag(store, match, "budget").value().at(0).snippet,
                                     doc_search_rag(store, match, "budget").value().at(0).snippet}) {
    EXPECT_EQ(snippet, extract_snippet(body, "budget", 280));
    EXPECT_NE(snippet, extract_snippet(body, match, 280));
  }
}

}  // namespace
}  // namespace lumra::store
