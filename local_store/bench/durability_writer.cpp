// The kill loop's writer; see durability_writer.h.
#include "durability_writer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "store/store.h"

namespace lumra::store::durability {
namespace {

// Keeps each family near 30 records: creates while few, deletes while many.
Op choose_op(std::mt19937_64& rng, const Model& model, std::uint64_t tag) {
  // Rows follow the order of Kind, because a record's kind is compared with the row number below.
  // Column 0 must stay the create and column 3 the delete.
  static constexpr char kTypes[3][4] = {{kNoteCreate, kNoteUpdate, kNoteUpdate, kNoteDelete},
                                        {kDocCreate, kDocUpdate, kDocUpdate, kDocDelete},
                                        {kSheetCreate, kSheetUpdate, kSheetCells, kSheetDelete}};
  int family = static_cast<int>(rng() % 3);
  // Pointers to the map's keys stay valid because the model isn't changed while choosing.
  std::vector<const std::string*> ids;
  for (const auto& [id, r] : model) {
    if (static_cast<int>(r.kind) == family) ids.push_back(&id);
  }
  Op op;
  op.tag = tag;
  int pick = static_cast<int>(rng() % 100);
  // Below 30 records, picks 0 to 24 create, 25 to 32 delete and the rest update; from 30 on, 0 to
  // 9 create and 10 to 34 delete.
  int creates = ids.size() < 30 ? 25 : 10, deletes = ids.size() < 30 ? 8 : 25;
  // An empty family must create: there is nothing to update or delete, and the modulo below would
  // divide by zero.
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

// A delete has no row to answer with. The "-" keeps the report line at its full number of fields,
// which parse_ack counts on.
Result<Ack> acked_delete(const Status& s, const std::string& id) {
  if (!s) return fail(s.error());
  return Ack{id, "-"};
}

Result<Ack> perform(const LocalStore& s, const Op& op, const Model& model) {
  std::optional<std::string> stamp;
  // Only updates are stamped, and their target was picked from this model, so at() finds it.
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
      // The patch is built from the model, not read back from the store, so the model must hold
      // exactly what the last write left.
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
  // A partial write counts as a failure too, since the reader would get a broken line. _exit skips
  // the exit handlers and buffered output inherited from the parent through fork. Codes 2, 3 and 4
  // tell a failed open, a failed write and a failed report apart.
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

std::string begin_line(const Op& op) {
  // An empty target would vanish when the line is split on whitespace, so "-" stands in its place.
  return "B " + std::to_string(op.no) + " " + op.type + " " + (op.stamped ? "1" : "0") + " " + std::to_string(op.tag) +
         " " + (op.target.empty() ? "-" : op.target) + "\n";
}

}  // namespace

[[noreturn]] void run_writer(const std::filesystem::path& path, Model model, std::uint64_t seed, int trial, int fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto s = open_at(path);
  if (!s) {
    send(fd, "E -1 " + s.error().substr(0, 200) + "\n");
    _exit(2);
  }
  // The same seed, trial and starting model give the same sequence of choices.
  std::mt19937_64 rng(mix(seed * 1000003 + static_cast<std::uint64_t>(trial)));
  for (int no = 0;; ++no) {
    // Trial 3, write 12 gets tag 3000012. Tags stay unique over the run as long as a trial makes
    // fewer than a million writes.
    Op op = choose_op(rng, model, static_cast<std::uint64_t>(trial) * 1000000 + static_cast<std::uint64_t>(no));
    op.no = no;
    send(fd, begin_line(op));
    auto done = perform(*s, op, model);
    if (!done) {
      std::string why = done.error().substr(0, 200);
      // A newline inside the error would split the report in two.
      for (char& c : why) c = c == '\n' ? ' ' : c;
      send(fd, "E " + std::to_string(no) + " " + why + "\n");
      _exit(3);
    }
    send(fd, "A " + std::to_string(no) + " " + done->id + " " + done->stamp + "\n");
    // This must happen before the next choice, which takes its targets, stamps and stored cells
    // from the model.
    apply_ack(model, op, *done);
  }
}

// Reverses begin_line: "B 12 N 1 3000012 abc" gives write 12, type N, stamped, tag 3000012, target
// abc. The line must hold at least its two-character prefix, or substr throws.
Op parse_begin(const std::string& line) {
  std::istringstream in(line.substr(2));
  Op op;
  std::string stamped, target;
  in >> op.no >> op.type >> stamped >> op.tag >> target;
  op.stamped = stamped == "1";
  op.target = target == "-" ? "" : target;
  return op;
}

AckLine parse_ack(const std::string& line) {
  // Fields are split on whitespace, so ids and stamps must not contain any.
  std::istringstream in(line.substr(2));
  AckLine a;
  in >> a.no >> a.ack.id >> a.ack.stamp;
  return a;
}

}  // namespace lumra::store::durability
