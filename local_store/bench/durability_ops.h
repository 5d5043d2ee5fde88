#pragma once
// The kill loop's model: the records as the writer left them, and the
// writes it makes, each a pure function of its tag, so the writer (making
// them) and the parent (checking them) derive the same values from the
// same report line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumra::store::durability {

enum class Kind { Note, Document, Spreadsheet };

// "note", "document" or "spreadsheet", as in content_chunks.source_type.
const char* kind_name(Kind k);

struct Record {
  Kind kind = Kind::Note;
  std::string title;
  std::string content;  // notes and documents
  std::string status;   // documents
  nlohmann::json data;  // spreadsheets
  std::optional<std::string> linked_doc_id, linked_doc_title;
  std::string stamp;  // updated_at
};

// Every field but the stamp is equal.
bool same_value(const Record& a, const Record& b);

// Records by id.
using Model = std::map<std::string, Record>;

// A write's type, one letter, as sent in the report lines.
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

bool is_create(char t);
bool is_delete(char t);

// A 64-bit mixing function (splitmix64's finaliser): seeds and tags to values.
std::uint64_t mix(std::uint64_t x);

// The tag as it appears in titles and bodies.
std::string token(std::uint64_t tag);

// The values a write with this tag sends. Bodies of notes run 0 to 4 KB,
// some blank (which drops the note's chunks); documents are editor HTML of
// 0.5 to 6 KB, one in ten 20 to 40 KB (overflow pages); workbooks hold two
// sheets of 5 to 304 cells.
std::string note_body(std::uint64_t tag);
std::string doc_body(std::uint64_t tag);
nlohmann::json workbook(std::uint64_t tag);

// The fields an update sends; the ones left empty are kept.
struct NoteEdit {
  std::optional<std::string> title, content;
};
NoteEdit note_edit(std::uint64_t tag);

struct DocEdit {
  std::optional<std::string> title, content, status;
};
DocEdit doc_edit(std::uint64_t tag);

struct SheetEdit {
  std::optional<std::string> title;
  nlohmann::json data;
  std::optional<std::string> linked_doc_id, linked_doc_title;
};
SheetEdit sheet_edit(std::uint64_t tag);

// The page's cell-patch save of `stored`: one sheet sent without its
// cells (`data`), a few cells written and, now and then, one removed
// (`changes`, by sheet id); `after` is the workbook expected.
struct CellPatch {
  nlohmann::json data, changes, after;
};
CellPatch cell_patch(std::uint64_t tag, const nlohmann::json& stored);

// What the op leaves of the record (`before` for updates, which must be
// given for a cell patch); nothing for a delete. The stamp is left as it
// was: only the store's answer knows the new one.
std::optional<Record> value_after(const Op& op, const Record* before);

// The store's answer to a write: the record's id and new updated_at ("-"
// for a delete).
struct Ack {
  std::string id, stamp;
};

// Records a reported write in `model`.
void apply_ack(Model& model, const Op& op, const Ack& ack);

}  // namespace lumra::store::durability
