// The kill loop's checks; see durability_checks.h.
#include "durability_checks.h"

#include <cstdio>
#include <vector>

#include "chunks/text_chunks.h"
#include "store/local_store.h"
#include "store/rows.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/write_stamp.h"

namespace lumra::store::durability {

using nlohmann::json;

namespace {

int g_printed = 0;  // problems printed so far

// A failure comes back as text in angle brackets, so a caller comparing with an expected word sees
// a mismatch and can print the reason.
std::string one_text(sqlite3* db, const std::string& sql) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return "<" + st.error() + ">";
  if (auto r = st->first_row(); !r) return "<" + r.error() + ">";
  auto v = st->text(0);
  return v ? *v : "<" + v.error() + ">";
}

// A failed query gives -1, which no COUNT can return, so callers that test for anything but 0
// report it as a fault too.
std::int64_t one_count(sqlite3* db, const std::string& sql) {
  auto n = query_count(db, sql);
  return n ? *n : -1;
}

// integrity_check, then each full-text table: FTS5's own check of its
// index, and one row per source row holding the source's current text.
void check_file(sqlite3* db, int trial, const char* when, bool& integrity_bad, bool& fts_bad) {
  // Only the first result row is read: a sound file gives the single row "ok", a damaged one its
  // first complaint.
  std::string ic = one_text(db, "PRAGMA integrity_check");
  if (ic != "ok") {
    integrity_bad = true;
    problem(trial, std::string(when) + " integrity_check: " + ic);
  }
  for (const auto& t : schema::fts_tables()) {
    std::string name(t.name), src(t.source), idc(t.id_column);
    // Inserting into the column named after the table is an FTS5 command and adds no row; the
    // statement itself fails when the index is inconsistent.
    if (auto s = exec(db, "INSERT INTO " + name + "(" + name + ") VALUES('integrity-check')"); !s) {
      fts_bad = true;
      problem(trial, std::string(when) + " " + name + " integrity-check: " + s.error());
    }
    // The left join keeps source rows that have no index row. IS NOT also compares NULLs: a NULL
    // title against a text one counts as different, where <> would yield NULL and miss it.
    auto stale = one_count(db, "SELECT COUNT(*) FROM " + src + " s LEFT JOIN " + name +
                                   " f ON f.rowid = s.rowid WHERE f.rowid IS NULL OR f.title IS NOT s.title OR "
                                   "f.content IS NOT s.content OR f." + idc + " IS NOT s.id");
    // The opposite direction, which the join above cannot see: index rows whose source row is
    // gone.
    auto orphans = one_count(db, "SELECT COUNT(*) FROM " + name + " f WHERE NOT EXISTS (SELECT 1 FROM " + src +
                                     " s WHERE s.rowid = f.rowid)");
    if (stale != 0 || orphans != 0) {
      fts_bad = true;
      problem(trial, std::string(when) + " " + name + ": " + std::to_string(stale) + " rows out of step, " +
                         std::to_string(orphans) + " without a source row");
    }
  }
}

// The chunks of a note or document are those of its current body; a
// deleted one leaves none.
bool check_chunks(sqlite3* db, const Model& stored, int trial) {
  bool ok = true;
  // The loop below visits only records that exist, so chunks left behind by a deleted one have to
  // be found separately.
  auto orphans = one_count(db,
                           "SELECT COUNT(*) FROM content_chunks c WHERE (c.source_type = 'note' AND NOT EXISTS "
                           "(SELECT 1 FROM notes n WHERE n.id = c.source_id)) OR (c.source_type = 'document' AND NOT "
                           "EXISTS (SELECT 1 FROM documents d WHERE d.id = c.source_id))");
  if (orphans != 0) {
    ok = false;
    problem(trial, std::to_string(orphans) + " chunks of deleted sources");
  }
  auto st = Stmt::prepare(db,
                          "SELECT chunk_index, content FROM content_chunks WHERE source_id = ?1 AND "
                          "source_type = ?2 ORDER BY chunk_index");
  if (!st) {
    problem(trial, "cannot read chunks: " + st.error());
    return false;
  }
  for (const auto& [id, r] : stored) {
    if (r.kind == Kind::Spreadsheet) continue;
    // SQLite refuses new bindings on a statement that is still in the middle of its rows, so the
    // reset must come before the binds.
    st->reset();
    st->bind(1, id).bind(2, kind_name(r.kind));
    std::vector<std::string> got;
    bool ordered = true;
    while (true) {
      auto row = st->step();
      if (!row || !*row) break;
      // The size before the push is the index this row must have. With chunks 0 and 2, the second
      // row brings 2 while the size is 1, so a gap is caught even if the texts match.
      if (*st->i64(0) != static_cast<std::int64_t>(got.size())) ordered = false;
      got.push_back(*st->text(1));
    }
    // The expected chunks are computed afresh from the stored body, so this checks the store
    // against itself; whether the body is the right one is for check_records to decide.
    if (!ordered || got != split_chunks(r.content)) {
      ok = false;
      problem(trial, std::string(kind_name(r.kind)) + " " + id + ": " + std::to_string(got.size()) +
                         " chunks that are not those of its body");
    }
  }
  return ok;
}

// Calls `read` with each row of `sql`; a statement that fails is reported.
template <class F>
void each_row(sqlite3* db, const std::string& sql, int trial, F&& read) {
  // When a step fails part way, the rows already passed to the callback stay with the caller, so
  // the records not reached can be reported as missing as well.
  auto st = Stmt::prepare(db, sql);
  if (!st) return problem(trial, "cannot read: " + st.error());
  while (true) {
    auto more = st->step();
    if (!more) return problem(trial, "cannot read: " + more.error());
    if (!*more) return;
    Row r(*st);
    read(r);
  }
}

// All three tables share one map keyed by id, so ids must differ between tables; a later table
// would replace an earlier entry.
Model read_records(sqlite3* db, int trial) {
  Model out;
  each_row(db, "SELECT id, title, content, updated_at FROM notes", trial, [&](Row& r) {
    std::string id = r.text(0);
    out[id] = Record{Kind::Note, r.text(1), r.text(2), "", nullptr, {}, {}, r.text(3)};
  });
  each_row(db, "SELECT id, title, content, status, updated_at FROM documents", trial, [&](Row& r) {
    std::string id = r.text(0);
    out[id] = Record{Kind::Document, r.text(1), r.text(2), r.text(3), nullptr, {}, {}, r.text(4)};
  });
  each_row(db, "SELECT id, title, data, linked_doc_id, linked_doc_title, updated_at FROM spreadsheets", trial,
           [&](Row& r) {
             std::string id = r.text(0), title = r.text(1);
             // With exceptions turned off, bad JSON yields a discarded value. The text put in its
             // place keeps the row in the comparison instead of ending the run.
             json data = json::parse(r.text(2), nullptr, false);
             if (data.is_discarded()) data = "<not JSON>";
             auto link_id = r.opt_text(3), link_title = r.opt_text(4);
             out[id] = Record{Kind::Spreadsheet, title, "", "", data, link_id, link_title, r.text(5)};
           });
  return out;
}

// False when either stamp does not parse, and also when the two are equal.
bool newer(const std::string& later, const std::string& earlier) {
  auto a = parse_time_text(later), b = parse_time_text(earlier);
  return a && b && *a > *b;
}

// Compares what the store holds with the reported writes and the one in
// flight; answers what the store holds, the next trial's starting point.
Model check_records(const Model& stored, const Model& model, const std::optional<Op>& in_flight,
                    const std::set<std::string>& deleted, int trial, Totals& totals) {
  // The value the record would have if the unreported write landed, worked out from its last
  // reported state. It stays empty for a delete, which leaves no value to compare.
  std::optional<Record> flight_value;
  if (in_flight && !is_delete(in_flight->type)) {
    auto before = model.find(in_flight->target);
    flight_value = value_after(*in_flight, before == model.end() ? nullptr : &before->second);
  }
  bool applied = false;
  for (const auto& [id, want] : model) {
    bool targeted = in_flight && in_flight->target == id;
    auto got = stored.find(id);
    if (got == stored.end()) {
      // A missing row is accepted only when the delete in flight names that very record.
      if (targeted && is_delete(in_flight->type)) {
        applied = true;
        continue;
      }
      ++totals.lost;
      problem(trial, std::string("reported ") + kind_name(want.kind) + " " + id + " is missing");
      continue;
    }
    const Record& r = got->second;
    // Tested before the write in flight, so a record still at its reported value and stamp is not
    // counted as applied. If that write repeats the same value, the stamp alone tells the two
    // states apart.
    if (same_value(r, want) && r.stamp == want.stamp) continue;
    if (targeted && flight_value && same_value(r, *flight_value) && newer(r.stamp, want.stamp)) {
      applied = true;
      continue;
    }
    ++totals.lost;
    problem(trial, std::string(kind_name(want.kind)) + " " + id + " does not hold its last reported write (stamp " +
                       r.stamp + ", reported " + want.stamp + (targeted ? ", a write to it was in flight" : "") + ")");
  }
  // The loop above starts from the reported records; this one finds rows that the model does not
  // know.
  for (const auto& [id, r] : stored) {
    if (model.count(id)) continue;
    // The new row is matched by its value, not its id. Since applied is set on the first match, a
    // second row with the same value counts as stray. A create is not a delete, so flight_value is
    // filled here.
    if (in_flight && is_create(in_flight->type) && !applied && same_value(r, *flight_value)) {
      applied = true;
      continue;
    }
    // A deleted record that is back means a reported write was lost, so it does not count as
    // stray.
    if (deleted.count(id)) {
      ++totals.lost;
      problem(trial, std::string("reported delete of ") + kind_name(r.kind) + " " + id + " undone");
    } else {
      ++totals.stray;
      problem(trial, std::string("stray ") + kind_name(r.kind) + " " + id + " no write accounts for");
    }
  }
  if (in_flight) ++totals.in_flight;
  if (applied) ++totals.in_flight_applied;
  // Returning what was found, not what was expected, means that a fault is counted in the trial
  // where it appears and not again in each later one.
  return stored;
}

}  // namespace

void problem(int trial, const std::string& what) {
  // The counter covers the whole run, not one trial: the 40th problem is printed, the 41st is not.
  // The totals are kept by the callers and go on counting.
  if (++g_printed <= 40) std::fprintf(stderr, "trial %d: %s\n", trial, what.c_str());
}

void check_after_kill(const std::filesystem::path& path, Model& model, const std::optional<Op>& in_flight,
                      const std::set<std::string>& deleted, int trial, Totals& totals) {
  // If the library cannot be opened, the model stays as it was and no record is compared.
  auto s = open_at(path);
  if (!s) {
    ++totals.integrity;
    problem(trial, "reopen failed: " + s.error());
    return;
  }
  bool integrity_bad = false, fts_bad = false;
  // Checked once as the kill left it too: migrate rebuilds a full-text
  // table it finds out of step, which would hide the damage.
  with_lock(*s, [&](sqlite3* db) { check_file(db, trial, "before migrate:", integrity_bad, fts_bad); });
  // A failed migrate does not end the checks; the file is still examined in the state it was left
  // in.
  if (auto m = migrate(*s); !m) {
    integrity_bad = true;
    problem(trial, "migrate failed: " + m.error());
  }
  with_lock(*s, [&](sqlite3* db) {
    check_file(db, trial, "after migrate:", integrity_bad, fts_bad);
    Model stored = read_records(db, trial);
    if (!check_chunks(db, stored, trial)) ++totals.chunks;
    // The old model is needed for the comparison and is replaced only once that has returned.
    model = check_records(stored, model, in_flight, deleted, trial, totals);
  });
  // Both passes of check_file share these flags, so a trial adds at most 1 to each total however
  // many faults it printed. Lost and stray, by contrast, count single records.
  totals.integrity += integrity_bad;
  totals.fts += fts_bad;
}

void print_totals(const Totals& t, const Model& model, double secs) {
  std::size_t counts[3] = {0, 0, 0};
  // Kind serves as the array index, so its values must run 0, 1, 2 in the order the summary
  // prints: notes, documents, spreadsheets.
  for (const auto& [id, r] : model) ++counts[static_cast<int>(r.kind)];
  std::printf("trials %d\nacknowledged writes %ld\nkills with a write in flight %d (store held it: %d)\n", t.trials,
              t.acked, t.in_flight, t.in_flight_applied);
  std::printf("lost writes %d\nstray rows %d\nintegrity failures %d\nFTS failures %d\nchunk failures %d\n", t.lost,
              t.stray, t.integrity, t.fts, t.chunks);
  std::printf("writer failures %d\nrecords at the end: %zu notes, %zu documents, %zu spreadsheets\ntime %.1f s\n",
              t.writer, counts[0], counts[1], counts[2], secs);
}

// The in-flight counts are left out because either outcome of an unreported write is allowed. The
// kill loop takes its exit code from this result and keeps the library's directory when it is
// true.
bool failed(const Totals& t) { return t.lost || t.stray || t.integrity || t.fts || t.chunks || t.writer; }

}  // namespace lumra::store::durability
