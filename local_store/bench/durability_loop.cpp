// Kill loop for the store: a forked writer mixes the writes the pages make
// (notes, documents, spreadsheets whole and by cell patch, deletes) and
// reports each one done only after the store call returned; the parent
// SIGKILLs it after a random number of those reports and a random delay,
// reopens the library and checks that it is whole and holds every reported
// write. One library is carried through all trials, so each trial also
// starts from a file that was itself recovered after a kill.
//
//   durability_loop [trials] [seed]
//
// What a kill may leave: the writer sends "begin" before a call and "done"
// after it, one call at a time, so at most one write is in flight (begun,
// not reported). Every record must hold exactly its last reported value and
// stamp. The one record the write in flight touches may instead hold that
// write's value, whole (never some fields of it), with a newer stamp; a
// create in flight may leave that one unreported row, a delete in flight
// may have removed the row. Anything else is a lost write or a stray row.
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chunks/text_chunks.h"
#include "library_fixture.h"
#include "store/rows.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "store/write_stamp.h"

namespace lumra::store::durability {
namespace {

using nlohmann::json;

// ---- The records as the writer left them -------------------------------

enum class Kind { Note, Document, Spreadsheet };

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Note: return "note";
    case Kind::Document: return "document";
    case Kind::Spreadsheet: return "spreadsheet";
  }
  return "?";
}

struct Record {
  Kind kind = Kind::Note;
  std::string title;
  std::string content;  // notes and documents
  std::string status;   // documents
  json data;            // spreadsheets
  std::optional<std::string> linked_doc_id, linked_doc_title;
  std::string stamp;  // updated_at
};

bool same_value(const Record& a, const Record& b) {
  return a.kind == b.kind && a.title == b.title && a.content == b.content && a.status == b.status && a.data == b.data &&
         a.linked_doc_id == b.linked_doc_id && a.linked_doc_title == b.linked_doc_title;
}

using Model = std::map<std::string, Record>;

// ---- The writes, each a pure function of its tag -----------------------

enum Type : char {
  kNoteCreate = 'n',
  kNoteUpdate = 'N',
  kNoteDelete = 'x',
  kDocCreate = 'd',
  kDocUpdate = 'D',
  kDocDelete = 'X',
  kSheetCreate = 's',
  kSheetUpdate = 'S',
  kSheetCells = 'C',
  kSheetDelete = 'Y',
};

struct Op {
  int no = 0;
  char type = kNoteCreate;
  bool stamped = false;  // sends the expected updated_at
  std::uint64_t tag = 0;  // unique over the whole run: every value differs
  std::string target;    // the record updated or deleted
};

bool is_create(char t) { return t == kNoteCreate || t == kDocCreate || t == kSheetCreate; }
bool is_delete(char t) { return t == kNoteDelete || t == kDocDelete || t == kSheetDelete; }

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::string token(std::uint64_t tag) { return "k" + std::to_string(tag); }

// Bodies of 0 to 4 KB; some blank, which drops the note's chunks.
std::string note_body(std::uint64_t tag) {
  auto h = mix(tag);
  if (h % 13 == 0) return " \n\t ";
  return bench::body_text(static_cast<unsigned>(h), h % 4000) + "\n\nentry " + token(tag) +
         " caf\u00e9 \u2713 na\u00efve";
}

// Editor HTML of 0.5 to 6 KB, one in ten of 20 to 40 KB (overflow pages).
std::string doc_body(std::uint64_t tag) {
  auto h = mix(tag);
  std::size_t bytes = h % 10 == 0 ? 20000 + h % 20000 : 500 + h % 6000;
  return "<h1>Doc " + token(tag) + "</h1>\n<p>" + bench::body_text(static_cast<unsigned>(h >> 7), bytes) +
         "</p>\n<p>\u00e9t\u00e9 \u65e5\u672c</p>";
}

std::string cell_key(std::uint64_t i) {
  return std::string(1, static_cast<char>('A' + i % 10)) + std::to_string(1 + i / 10);
}

json cell_value(std::uint64_t tag, std::uint64_t i) {
  if ((tag + i) % 3 == 0) return {{"v", static_cast<std::int64_t>(mix(tag + i) % 100000)}};
  return {{"v", "c" + std::to_string(tag) + "-" + std::to_string(i)}};
}

json workbook(std::uint64_t tag) {
  json sheets = json::array();
  for (int s = 0; s < 2; ++s) {
    json cells = json::object();
    std::uint64_t n = 5 + mix(tag * 2 + s) % 300;
    for (std::uint64_t i = 0; i < n; ++i) cells[cell_key(i)] = cell_value(tag, i);
    std::string number = std::to_string(s + 1);
    sheets.push_back({{"id", "s" + number}, {"name", "Sheet " + number}, {"cells", cells}});
  }
  return {{"sheets", sheets}, {"active", static_cast<int>(tag % 2)}};
}

struct NoteEdit {
  std::optional<std::string> title, content;
};
NoteEdit note_edit(std::uint64_t tag) {
  int v = static_cast<int>(tag % 4);  // title only, body only, both
  NoteEdit e;
  if (v != 1) e.title = "Note " + token(tag) + " edited";
  if (v != 0) e.content = note_body(tag);
  return e;
}

struct DocEdit {
  std::optional<std::string> title, content, status;
};
DocEdit doc_edit(std::uint64_t tag) {
  int v = static_cast<int>(tag % 5);  // title, body, status, title and body
  DocEdit e;
  if (v == 0 || v >= 3) e.title = "Doc " + token(tag) + " edited";
  if (v == 1 || v >= 3) e.content = doc_body(tag);
  if (v == 2) e.status = tag % 2 ? "final" : "review";
  return e;
}

struct SheetEdit {
  std::optional<std::string> title;
  json data;
  std::optional<std::string> linked_doc_id, linked_doc_title;
};
SheetEdit sheet_edit(std::uint64_t tag) {
  SheetEdit e;
  if (tag % 3 == 0) e.title = "Sheet " + token(tag) + " edited";
  e.data = workbook(tag);
  if (tag % 5 == 0) {
    e.linked_doc_id = "doc-" + token(tag);
    e.linked_doc_title = "Linked " + token(tag);
  }
  return e;
}

// The page's cell-patch save: one sheet sent without its cells, a few cells
// written and, now and then, one removed; `after` is the workbook expected.
struct CellPatch {
  json data, changes, after;
};
CellPatch cell_patch(std::uint64_t tag, const json& stored) {
  CellPatch p{stored, json::object(), stored};
  auto& sheet = p.data["sheets"][tag % 2];
  std::string sheet_id = sheet["id"];
  json written = json::object();
  std::uint64_t n = 1 + mix(tag) % 8;
  for (std::uint64_t j = 0; j < n; ++j) {
    written[cell_key(mix(tag + j) % 400)] = {{"v", "p" + std::to_string(tag) + "-" + std::to_string(j)}};
  }
  const auto& cells = sheet["cells"];
  if (tag % 3 == 0 && !cells.empty()) written[cells.begin().key()] = nullptr;
  sheet.erase("cells");
  p.changes[sheet_id] = written;
  auto& expected = p.after["sheets"][tag % 2]["cells"];
  for (auto it = written.begin(); it != written.end(); ++it) {
    if (it->is_null()) expected.erase(it.key());
    else expected[it.key()] = *it;
  }
  return p;
}

// What the op leaves of the record (`before` for updates); nothing for a delete.
std::optional<Record> value_after(const Op& op, const Record* before) {
  Record r;
  if (before) r = *before;
  switch (op.type) {
    case kNoteCreate:
      return Record{Kind::Note, "Note " + token(op.tag), note_body(op.tag), "", nullptr, {}, {}, ""};
    case kNoteUpdate: {
      auto e = note_edit(op.tag);
      if (e.title) r.title = *e.title;
      if (e.content) r.content = *e.content;
      return r;
    }
    case kDocCreate:
      return Record{Kind::Document, "Doc " + token(op.tag), doc_body(op.tag), "draft", nullptr, {}, {}, ""};
    case kDocUpdate: {
      auto e = doc_edit(op.tag);
      if (e.title) r.title = *e.title;
      if (e.content) r.content = *e.content;
      if (e.status) r.status = *e.status;
      return r;
    }
    case kSheetCreate:
      return Record{Kind::Spreadsheet, "Sheet " + token(op.tag), "", "", workbook(op.tag), {}, {}, ""};
    case kSheetUpdate: {
      auto e = sheet_edit(op.tag);
      if (e.title) r.title = *e.title;
      r.data = e.data;
      if (e.linked_doc_id) {
        r.linked_doc_id = e.linked_doc_id;
        r.linked_doc_title = e.linked_doc_title;
      }
      return r;
    }
    case kSheetCells:
      r.data = cell_patch(op.tag, before->data).after;
      return r;
    default:
      return std::nullopt;
  }
}

struct Ack {
  std::string id, stamp;
};

void apply_ack(Model& model, const Op& op, const Ack& ack) {
  if (is_delete(op.type)) {
    model.erase(op.target);
    return;
  }
  auto found = model.find(op.target);
  auto r = value_after(op, found == model.end() ? nullptr : &found->second);
  r->stamp = ack.stamp;
  model[ack.id] = std::move(*r);
}

// ---- The writer (the child) --------------------------------------------

// Keeps each family near 30 records: creates while few, deletes while many.
Op choose_op(std::mt19937_64& rng, const Model& model, std::uint64_t tag) {
  static constexpr char kTypes[3][4] = {{kNoteCreate, kNoteUpdate, kNoteUpdate, kNoteDelete},
                                        {kDocCreate, kDocUpdate, kDocUpdate, kDocDelete},
                                        {kSheetCreate, kSheetUpdate, kSheetCells, kSheetDelete}};
  int family = static_cast<int>(rng() % 3);
  std::vector<const std::string*> ids;
  for (const auto& [id, r] : model) {
    if (static_cast<int>(r.kind) == family) ids.push_back(&id);
  }
  Op op;
  op.tag = tag;
  int pick = static_cast<int>(rng() % 100);
  int creates = ids.size() < 30 ? 25 : 10, deletes = ids.size() < 30 ? 8 : 25;
  if (ids.empty() || pick < creates) {
    op.type = kTypes[family][0];
    return op;
  }
  op.target = *ids[rng() % ids.size()];
  if (pick < creates + deletes) op.type = kTypes[family][3];
  else if (family == 2) op.type = rng() % 5 < 3 ? kSheetCells : kSheetUpdate;
  else op.type = kTypes[family][1];
  // Documents and cell patches always name their stamp, as their pages
  // do; notes and whole workbooks go with and without one.
  if (op.type == kDocUpdate || op.type == kSheetCells) op.stamped = true;
  else if (!is_delete(op.type)) op.stamped = rng() % 2 == 0;
  return op;
}

template <class T>
Result<Ack> acked(const Result<T>& r) {
  if (!r) return fail(r.error());
  return Ack{r->id, r->updated_at};
}

Result<Ack> acked_delete(const Status& s, const std::string& id) {
  if (!s) return fail(s.error());
  return Ack{id, "-"};
}

Result<Ack> perform(const LocalStore& s, const Op& op, const Model& model) {
  std::optional<std::string> stamp;
  if (op.stamped) stamp = model.at(op.target).stamp;
  switch (op.type) {
    case kNoteCreate: return acked(note_create(s, "Note " + token(op.tag), note_body(op.tag), std::nullopt));
    case kNoteUpdate: {
      auto e = note_edit(op.tag);
      return acked(note_update(s, op.target, e.title, e.content, stamp));
    }
    case kNoteDelete: return acked_delete(note_delete(s, op.target), op.target);
    case kDocCreate: return acked(doc_create(s, "Doc " + token(op.tag), "text", doc_body(op.tag), std::nullopt));
    case kDocUpdate: {
      auto e = doc_edit(op.tag);
      return acked(doc_update(s, op.target, e.title, e.content, e.status, stamp));
    }
    case kDocDelete: return acked_delete(doc_delete(s, op.target), op.target);
    case kSheetCreate: return acked(spreadsheet_create(s, "Sheet " + token(op.tag), workbook(op.tag), std::nullopt));
    case kSheetUpdate: {
      auto e = sheet_edit(op.tag);
      return acked(spreadsheet_update(s, op.target, e.title, e.data, e.linked_doc_id, e.linked_doc_title, stamp));
    }
    case kSheetCells: {
      auto p = cell_patch(op.tag, model.at(op.target).data);
      return acked(spreadsheet_update_cells(s, op.target, std::nullopt, p.data, p.changes, std::nullopt, std::nullopt,
                                            stamp));
    }
    case kSheetDelete: return acked_delete(spreadsheet_delete(s, op.target), op.target);
  }
  return fail("unknown write");
}

// One line per report, short enough to reach the pipe whole (PIPE_BUF).
void send(int fd, const std::string& line) {
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

std::string begin_line(const Op& op) {
  return "B " + std::to_string(op.no) + " " + op.type + " " + (op.stamped ? "1" : "0") + " " + std::to_string(op.tag) +
         " " + (op.target.empty() ? "-" : op.target) + "\n";
}

[[noreturn]] void run_writer(const std::filesystem::path& path, Model model, std::uint64_t seed, int trial, int fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto s = open_at(path);
  if (!s) {
    send(fd, "E -1 " + s.error().substr(0, 200) + "\n");
    _exit(2);
  }
  std::mt19937_64 rng(mix(seed * 1000003 + static_cast<std::uint64_t>(trial)));
  for (int no = 0;; ++no) {
    Op op = choose_op(rng, model, static_cast<std::uint64_t>(trial) * 1000000 + static_cast<std::uint64_t>(no));
    op.no = no;
    send(fd, begin_line(op));
    auto done = perform(*s, op, model);
    if (!done) {
      std::string why = done.error().substr(0, 200);
      for (char& c : why) c = c == '\n' ? ' ' : c;
      send(fd, "E " + std::to_string(no) + " " + why + "\n");
      _exit(3);
    }
    send(fd, "A " + std::to_string(no) + " " + done->id + " " + done->stamp + "\n");
    apply_ack(model, op, *done);
  }
}

// ---- The checks after a kill -------------------------------------------

struct Totals {
  int trials = 0;
  long acked = 0;
  int in_flight = 0;          // kills that caught a write begun and not reported
  int in_flight_applied = 0;  // ... of which the store holds the write
  int lost = 0;               // reported writes not found as reported
  int stray = 0;              // rows no write accounts for
  int integrity = 0;
  int fts = 0;
  int chunks = 0;
  int writer = 0;  // the writer failed a call or ended before the kill
};

int g_printed = 0;
void problem(int trial, const std::string& what) {
  if (++g_printed <= 40) std::fprintf(stderr, "trial %d: %s\n", trial, what.c_str());
}

std::string one_text(sqlite3* db, const std::string& sql) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return "<" + st.error() + ">";
  if (auto r = st->first_row(); !r) return "<" + r.error() + ">";
  auto v = st->text(0);
  return v ? *v : "<" + v.error() + ">";
}

std::int64_t one_count(sqlite3* db, const std::string& sql) {
  auto n = query_count(db, sql);
  return n ? *n : -1;
}

// integrity_check, then each full-text table: FTS5's own check of its
// index, and one row per source row holding the source's current text.
void check_file(sqlite3* db, int trial, const char* when, bool& integrity_bad, bool& fts_bad) {
  std::string ic = one_text(db, "PRAGMA integrity_check");
  if (ic != "ok") {
    integrity_bad = true;
    problem(trial, std::string(when) + " integrity_check: " + ic);
  }
  for (const auto& t : schema::fts_tables()) {
    std::string name(t.name), src(t.source), idc(t.id_column);
    if (auto s = exec(db, "INSERT INTO " + name + "(" + name + ") VALUES('integrity-check')"); !s) {
      fts_bad = true;
      problem(trial, std::string(when) + " " + name + " integrity-check: " + s.error());
    }
    auto stale = one_count(db, "SELECT COUNT(*) FROM " + src + " s LEFT JOIN " + name +
                                   " f ON f.rowid = s.rowid WHERE f.rowid IS NULL OR f.title IS NOT s.title OR "
                                   "f.content IS NOT s.content OR f." + idc + " IS NOT s.id");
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
    st->reset();
    st->bind(1, id).bind(2, kind_name(r.kind));
    std::vector<std::string> got;
    bool ordered = true;
    while (true) {
      auto row = st->step();
      if (!row || !*row) break;
      if (*st->i64(0) != static_cast<std::int64_t>(got.size())) ordered = false;
      got.push_back(*st->text(1));
    }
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
             json data = json::parse(r.text(2), nullptr, false);
             if (data.is_discarded()) data = "<not JSON>";
             auto link_id = r.opt_text(3), link_title = r.opt_text(4);
             out[id] = Record{Kind::Spreadsheet, title, "", "", data, link_id, link_title, r.text(5)};
           });
  return out;
}

bool newer(const std::string& later, const std::string& earlier) {
  auto a = parse_time_text(later), b = parse_time_text(earlier);
  return a && b && *a > *b;
}

// Compares what the store holds with the reported writes and the one in
// flight; answers what the store holds, the next trial's starting point.
Model check_records(const Model& stored, const Model& model, const std::optional<Op>& in_flight,
                    const std::set<std::string>& deleted, int trial, Totals& totals) {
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
      if (targeted && is_delete(in_flight->type)) {
        applied = true;
        continue;
      }
      ++totals.lost;
      problem(trial, std::string("reported ") + kind_name(want.kind) + " " + id + " is missing");
      continue;
    }
    const Record& r = got->second;
    if (same_value(r, want) && r.stamp == want.stamp) continue;
    if (targeted && flight_value && same_value(r, *flight_value) && newer(r.stamp, want.stamp)) {
      applied = true;
      continue;
    }
    ++totals.lost;
    problem(trial, std::string(kind_name(want.kind)) + " " + id + " does not hold its last reported write (stamp " +
                       r.stamp + ", reported " + want.stamp + (targeted ? ", a write to it was in flight" : "") + ")");
  }
  for (const auto& [id, r] : stored) {
    if (model.count(id)) continue;
    if (in_flight && is_create(in_flight->type) && !applied && same_value(r, *flight_value)) {
      applied = true;
      continue;
    }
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
  return stored;
}

void check_after_kill(const std::filesystem::path& path, Model& model, const std::optional<Op>& in_flight,
                      const std::set<std::string>& deleted, int trial, Totals& totals) {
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
  if (auto m = migrate(*s); !m) {
    integrity_bad = true;
    problem(trial, "migrate failed: " + m.error());
  }
  with_lock(*s, [&](sqlite3* db) {
    check_file(db, trial, "after migrate:", integrity_bad, fts_bad);
    Model stored = read_records(db, trial);
    if (!check_chunks(db, stored, trial)) ++totals.chunks;
    model = check_records(stored, model, in_flight, deleted, trial, totals);
  });
  totals.integrity += integrity_bad;
  totals.fts += fts_bad;
}

// ---- One trial ---------------------------------------------------------

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool next(std::string& line) {
    while (true) {
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return true;
      }
      char chunk[4096];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buf_;
};

Op parse_begin(const std::string& line) {
  std::istringstream in(line.substr(2));
  Op op;
  std::string stamped, target;
  in >> op.no >> op.type >> stamped >> op.tag >> target;
  op.stamped = stamped == "1";
  op.target = target == "-" ? "" : target;
  return op;
}

void run_trial(const std::filesystem::path& path, Model& model, std::set<std::string>& deleted, std::uint64_t seed,
               int trial, std::mt19937_64& rng, Totals& totals) {
  // Kill points from before the first write to a few hundred in, each
  // after a delay that lands it anywhere inside a write.
  int kill_after = rng() % 4 == 0 ? static_cast<int>(rng() % 6) : static_cast<int>(rng() % 250);
  auto delay = std::chrono::microseconds(rng() % 3000);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(fds[0]);
    run_writer(path, model, seed, trial, fds[1]);
  }
  close(fds[1]);
  auto kill_writer = [&] {
    usleep(static_cast<useconds_t>(delay.count()));
    kill(child, SIGKILL);
  };
  if (kill_after == 0) kill_writer();
  LineReader reader(fds[0]);
  std::optional<Op> pending;
  std::string line, writer_error;
  int acks = 0;
  // Reports already in the pipe when the kill lands were also written
  // after their calls returned: read to the end.
  while (reader.next(line)) {
    if (line.starts_with("B ")) {
      pending = parse_begin(line);
    } else if (line.starts_with("A ") && pending) {
      std::istringstream in(line.substr(2));
      int no = 0;
      Ack ack;
      in >> no >> ack.id >> ack.stamp;
      if (no != pending->no) throw std::runtime_error("report out of order: " + line);
      apply_ack(model, *pending, ack);
      if (is_delete(pending->type)) deleted.insert(pending->target);
      pending.reset();
      ++totals.acked;
      if (++acks == kill_after) kill_writer();
    } else if (line.starts_with("E ")) {
      writer_error = line.substr(2);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL || !writer_error.empty()) {
    ++totals.writer;
    problem(trial, "writer ended before the kill (status " + std::to_string(status) + "): " + writer_error);
  }
  check_after_kill(path, model, pending, deleted, trial, totals);
  ++totals.trials;
}

int run(int trials, std::uint64_t seed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumra-durability-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  std::filesystem::path dir = pattern, path = dir / "lumra.db";
  {
    auto s = open_at(path);
    if (!s || !migrate(*s)) throw std::runtime_error("cannot create the library");
  }
  std::printf("durability_loop: %d trials, seed %llu, library %s\n", trials, static_cast<unsigned long long>(seed),
              path.c_str());
  std::fflush(stdout);  // not to be copied into each writer's buffer
  std::mt19937_64 rng(mix(seed));
  Model model;
  std::set<std::string> deleted;
  Totals t;
  auto start = std::chrono::steady_clock::now();
  for (int trial = 0; trial < trials; ++trial) {
    run_trial(path, model, deleted, seed, trial, rng, t);
    if ((trial + 1) % 50 == 0) std::printf("  %d trials, %ld writes reported\n", trial + 1, t.acked);
    std::fflush(stdout);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::size_t counts[3] = {0, 0, 0};
  for (const auto& [id, r] : model) ++counts[static_cast<int>(r.kind)];
  std::printf("trials %d\nacknowledged writes %ld\nkills with a write in flight %d (store held it: %d)\n", t.trials,
              t.acked, t.in_flight, t.in_flight_applied);
  std::printf("lost writes %d\nstray rows %d\nintegrity failures %d\nFTS failures %d\nchunk failures %d\n", t.lost,
              t.stray, t.integrity, t.fts, t.chunks);
  std::printf("writer failures %d\nrecords at the end: %zu notes, %zu documents, %zu spreadsheets\ntime %.1f s\n",
              t.writer, counts[0], counts[1], counts[2], secs);
  bool bad = t.lost || t.stray || t.integrity || t.fts || t.chunks || t.writer;
  std::error_code ec;
  if (bad) std::printf("library kept for inspection: %s\n", dir.c_str());
  else std::filesystem::remove_all(dir, ec);
  return bad ? 1 : 0;
}

}  // namespace
}  // namespace lumra::store::durability

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::atoi(argv[1]) : 300;
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : static_cast<std::uint64_t>(now);
  if (trials <= 0) {
    std::fprintf(stderr, "usage: durability_loop [trials] [seed]\n");
    return 2;
  }
  spdlog::set_level(spdlog::level::warn);  // one "store opened" line per trial otherwise
  try {
    return lumra::store::durability::run(trials, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "durability_loop: %s\n", e.what());
    return 2;
  }
}
