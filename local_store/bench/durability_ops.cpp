// The kill loop's records and writes; see durability_ops.h.
#include "durability_ops.h"

#include "library_fixture.h"

namespace lumra::store::durability {

using nlohmann::json;

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Note: return "note";
    case Kind::Document: return "document";
    case Kind::Spreadsheet: return "spreadsheet";
  }
  // Reached only when k holds a value outside the three enumerators, which a cast can produce.
  return "?";
}

// The stamp is left out because value_after predicts everything about a record except that, so a
// predicted record can still be compared with a stored one.
bool same_value(const Record& a, const Record& b) {
  return a.kind == b.kind && a.title == b.title && a.content == b.content && a.status == b.status && a.data == b.data &&
         a.linked_doc_id == b.linked_doc_id && a.linked_doc_title == b.linked_doc_title;
}

bool is_create(char t) { return t == kNoteCreate || t == kDocCreate || t == kSheetCreate; }
bool is_delete(char t) { return t == kNoteDelete || t == kDocDelete || t == kSheetDelete; }

// Unsigned arithmetic wraps, and each step (adding, xor-shifting, multiplying by an odd number)
// can be undone, so two different inputs never give the same output.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::string token(std::uint64_t tag) { return "k" + std::to_string(tag); }

// The token near the end ties each body that isn't blank to its tag. A length draw of 0 still
// leaves the "entry" line, and the accented tail puts multi-byte UTF-8 through every such write.
std::string note_body(std::uint64_t tag) {
  auto h = mix(tag);
  // Whitespace rather than an empty string: it is stored as a real body yet trims to nothing,
  // which is the test the chunking code makes.
  if (h % 13 == 0) return " \n\t ";
  return bench::body_text(static_cast<unsigned>(h), h % 4000) + "\n\nentry " + token(tag) +
         " caf\u00e9 \u2713 na\u00efve";
}

std::string doc_body(std::uint64_t tag) {
  auto h = mix(tag);
  // One tag in ten gets 20000 to 39999 bytes of text, the others 500 to 6499, before the markup is
  // added.
  std::size_t bytes = h % 10 == 0 ? 20000 + h % 20000 : 500 + h % 6000;
  return "<h1>Doc " + token(tag) + "</h1>\n<p>" + bench::body_text(static_cast<unsigned>(h >> 7), bytes) +
         "</p>\n<p>\u00e9t\u00e9 \u65e5\u672c</p>";
}

namespace {

// Ten columns, A to J, filled row by row: 0 is A1, 9 is J1, 10 is A2 and 304 is E31. Different
// indexes give different keys, so a workbook gets exactly as many cells as it draws.
std::string cell_key(std::uint64_t i) {
  return std::string(1, static_cast<char>('A' + i % 10)) + std::to_string(1 + i / 10);
}

json cell_value(std::uint64_t tag, std::uint64_t i) {
  if ((tag + i) % 3 == 0) return {{"v", static_cast<std::int64_t>(mix(tag + i) % 100000)}};
  return {{"v", "c" + std::to_string(tag) + "-" + std::to_string(i)}};
}

}  // namespace

json workbook(std::uint64_t tag) {
  json sheets = json::array();
  for (int s = 0; s < 2; ++s) {
    json cells = json::object();
    // tag * 2 + s differs for each sheet, so the two sheets draw separate sizes. Cell values
    // depend on tag and i alone, so a key found on both sheets holds the same value.
    std::uint64_t n = 5 + mix(tag * 2 + s) % 300;
    for (std::uint64_t i = 0; i < n; ++i) cells[cell_key(i)] = cell_value(tag, i);
    std::string number = std::to_string(s + 1);
    sheets.push_back({{"id", "s" + number}, {"name", "Sheet " + number}, {"cells", cells}});
  }
  return {{"sheets", sheets}, {"active", static_cast<int>(tag % 2)}};
}

NoteEdit note_edit(std::uint64_t tag) {
  // 0 sends the title, 1 the body, 2 and 3 both, so no edit is empty.
  int v = static_cast<int>(tag % 4);  // title only, body only, both
  NoteEdit e;
  if (v != 1) e.title = "Note " + token(tag) + " edited";
  if (v != 0) e.content = note_body(tag);
  return e;
}

DocEdit doc_edit(std::uint64_t tag) {
  int v = static_cast<int>(tag % 5);  // title, body, status, title and body
  DocEdit e;
  if (v == 0 || v >= 3) e.title = "Doc " + token(tag) + " edited";
  if (v == 1 || v >= 3) e.content = doc_body(tag);
  // Tag 7 gives v 2 and is odd, so "final"; tag 12 also gives v 2 but is even, so "review".
  if (v == 2) e.status = tag % 2 ? "final" : "review";
  return e;
}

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

// `stored` must have the two-sheet shape workbook() makes, since the tag's parity picks the sheet.
// Keys are drawn from A1 to J40, so a patch both overwrites cells and adds new ones; a key drawn
// twice keeps the later value.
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
  // Null marks a removal. It must be set before the erase below, because `cells` refers into the
  // sheet that is about to lose them.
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

std::optional<Record> value_after(const Op& op, const Record* before) {
  Record r;
  // Updates start from a copy, so fields the edit leaves empty keep their old values. Creates
  // ignore it and return a fresh record with an empty stamp.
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
      // The writer builds its patch with the same call on the same stored data, so the expected
      // workbook matches what was sent.
      r.data = cell_patch(op.tag, before->data).after;
      return r;
    default:
      return std::nullopt;
  }
}

void apply_ack(Model& model, const Op& op, const Ack& ack) {
  if (is_delete(op.type)) {
    model.erase(op.target);
    return;
  }
  // A create has an empty target and finds nothing here; its id is known only from the ack, which
  // is why the record is stored under ack.id.
  auto found = model.find(op.target);
  auto r = value_after(op, found == model.end() ? nullptr : &found->second);
  r->stamp = ack.stamp;
  model[ack.id] = std::move(*r);
}

}  // namespace lumra::store::durability
