/*
 * Turns SQLite return codes into Result and Status values. A statement is prepared, bound, stepped
 * and then read column by column; a bind failure waits in the statement until the next step, which
 * is what lets binds be chained. Typed reads refuse a value of another storage type instead of
 * letting SQLite convert it, except that f64 also takes integers. Transaction and Savepoint use
 * their connection pointer as an open flag: while it is set, the destructor undoes the work.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace lumra::store {

std::string errmsg(sqlite3* db) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg ? msg : "unknown database error";
}

Status exec(sqlite3* db, std::string_view sql) {
  // sqlite3_exec needs zero-terminated text, which a string_view does not promise, hence the copy.
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The engine's message is copied before it is freed; when none was allocated, the connection's
    // last error stands in.
    std::string msg = err ? err : errmsg(db);
    sqlite3_free(err);
    return fail(msg);
  }
  return {};
}

// Compiles only the first statement in `sql`, since no tail pointer is requested; batches go
// through exec().
Result<Stmt> Stmt::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(errmsg(db));
  }
  return Stmt(db, stmt);
}

Stmt::Stmt(Stmt&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), bind_error_(std::move(other.bind_error_)) {
  // Finalizing a null statement does nothing, so the emptied source can be destroyed without
  // touching the handle that moved.
  other.stmt_ = nullptr;
}

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    bind_error_ = std::move(other.bind_error_);
    other.stmt_ = nullptr;
  }
  return *this;
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

// Keeps the first failure only. The message has to be read at once, because the next call on the
// connection can replace it.
void Stmt::note_bind(int rc) {
  if (rc != SQLITE_OK && bind_error_.empty()) bind_error_ = errmsg(db_);
}

Stmt& Stmt::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be gone by the time
  // the statement is stepped.
  note_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Stmt& Stmt::bind(int index, const std::optional<std::string>& value) {
  if (!value) return bind_null(index);
  return bind(index, std::string_view(*value));
}

Stmt& Stmt::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Stmt& Stmt::bind(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Stmt& Stmt::bind_null(int index) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

// SQLite refuses new bindings on a statement that has been stepped and not reset. Clearing them
// also means a parameter left unbound in the next run is NULL, not the previous run's value.
void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_.clear();
}

Result<bool> Stmt::step() {
  if (!bind_error_.empty()) return fail(bind_error_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(errmsg(db_));
}

// Takes a single step, which completes an INSERT, UPDATE or DELETE without a RETURNING clause. A
// row, if one comes back, is ignored and still counts as success.
Status Stmt::run() {
  auto r = step();
  if (!r) return fail(r.error());
  return {};
}

Status Stmt::first_row() {
  auto r = step();
  if (!r) return fail(r.error());
  if (!*r) return fail("Query returned no rows");
  return {};
}

Result<std::int64_t> query_count(sqlite3* db, std::string_view sql) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return fail(st.error());
  if (auto s = st->first_row(); !s) return fail(s.error());
  return st->i64(0);
}

namespace {
const char* type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}
}  // namespace

std::string Stmt::type_error(int col) const {
  const char* name = sqlite3_column_name(stmt_, col);
  return fmt::format("Invalid column type {} at index: {}, name: {}",
                     type_name(sqlite3_column_type(stmt_, col)), col, name ? name : "");
}

bool Stmt::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

Result<std::string> Stmt::text(int col) const {
  // The type is checked before the value is fetched, because sqlite3_column_text converts numbers
  // to text and would hide the mismatch.
  if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return fail(type_error(col));
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  // Asked for after the text, so that it is the length of the UTF-8 form; building the string from
  // it keeps embedded zero bytes.
  int n = sqlite3_column_bytes(stmt_, col);
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

Result<std::optional<std::string>> Stmt::opt_text(int col) const {
  // NULL is handled first because text() reports it as a type error; the other optional reads
  // follow the same pattern.
  if (is_null(col)) return std::optional<std::string>();
  auto t = text(col);
  if (!t) return fail(t.error());
  return std::optional<std::string>(std::move(*t));
}

Result<std::int64_t> Stmt::i64(int col) const {
  if (sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) return fail(type_error(col));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<std::optional<std::int64_t>> Stmt::opt_i64(int col) const {
  if (is_null(col)) return std::optional<std::int64_t>();
  auto v = i64(col);
  if (!v) return fail(v.error());
  return std::optional<std::int64_t>(*v);
}

Result<std::int32_t> Stmt::i32(int col) const {
  auto v = i64(col);
  if (!v) return fail(v.error());
  // SQLite integers have 64 bits, so 2147483648 is stored without trouble but fails here instead
  // of wrapping to a negative number.
  if (*v < INT32_MIN || *v > INT32_MAX) {
    return fail(fmt::format("Integral value out of range at index {}: {}", col, *v));
  }
  return static_cast<std::int32_t>(*v);
}

Result<std::optional<std::int32_t>> Stmt::opt_i32(int col) const {
  if (is_null(col)) return std::optional<std::int32_t>();
  auto v = i32(col);
  if (!v) return fail(v.error());
  return std::optional<std::int32_t>(*v);
}

Result<bool> Stmt::flag(int col) const {
  auto v = i64(col);
  if (!v) return fail(v.error());
  return *v != 0;
}

Result<double> Stmt::f64(int col) const {
  int t = sqlite3_column_type(stmt_, col);
  if (t == SQLITE_FLOAT) return sqlite3_column_double(stmt_, col);
  if (t == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, col));
  return fail(type_error(col));
}

std::int64_t Stmt::bytes(int col) const { return sqlite3_column_bytes(stmt_, col); }

// IMMEDIATE takes the write lock at the start, so a competing writer makes this call fail rather
// than a later statement halfway through. SQLite does not nest BEGIN; use Savepoint inside an open
// transaction.
Result<Transaction> Transaction::begin(sqlite3* db) {
  if (auto s = exec(db, "BEGIN IMMEDIATE"); !s) return fail(s.error());
  return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

Transaction::~Transaction() {
  if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
  if (auto s = exec(db_, "COMMIT"); !s) return s;  // the destructor rolls back
  db_ = nullptr;
  return {};
}

Result<Savepoint> Savepoint::begin(sqlite3* db) {
  if (auto s = exec(db, "SAVEPOINT part"); !s) return fail(s.error());
  return Savepoint(db);
}

Savepoint::Savepoint(Savepoint&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

Savepoint::~Savepoint() {
  if (db_) {
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow to
    // remove it. With nested savepoints of the same name, SQLite picks the innermost.
    sqlite3_exec(db_, "ROLLBACK TO part", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE part", nullptr, nullptr, nullptr);
  }
}

Status Savepoint::release() {
  if (auto s = exec(db_, "RELEASE part"); !s) return s;
  db_ = nullptr;
  return {};
}

// The SQL must number its parameters in this order. An id that matches no row still returns
// success, because the count of changed rows is not looked at.
Status update_field(sqlite3* db, std::string_view sql, std::string_view value, std::string_view now,
                    std::string_view id) {
  auto st = Stmt::prepare(db, sql);
  if (!st) return fail(st.error());
  st->bind(1, value).bind(2, now).bind(3, id);
  return st->run();
}

}  // namespace lumra::store
