#pragma once
// A thin layer over the SQLite C API: prepared statements with checked
// reads, batches and transactions, all reporting through Result values.
// Every call here must run with the store lock held.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumra::store {

// The engine's message for the last failed call on `db`.
std::string errmsg(sqlite3* db);

// Runs one or more statements separated by semicolons.
Status exec(sqlite3* db, std::string_view sql);

class Stmt {
 public:
  static Result<Stmt> prepare(sqlite3* db, std::string_view sql);
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Parameters are 1-based, as in the SQL text (?1, ?2 ...). A bind failure
  // is kept and reported by the next step().
  Stmt& bind(int index, std::string_view value);
  Stmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Stmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Stmt& bind(int index, const std::optional<std::string>& value);
  Stmt& bind(int index, std::int64_t value);
  Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Stmt& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Stmt& bind(int index, double value);
  Stmt& bind_null(int index);

  // Makes the statement ready to run again with new parameters.
  void reset();

  // true: a row is ready; false: the statement is done.
  Result<bool> step();
  // Runs a statement that returns no rows.
  Status run();
  // Steps to the first row; no row fails with "Query returned no rows".
  Status first_row();

  // Column reads (0-based) with strict types, as the records need them.
  Result<std::string> text(int col) const;
  Result<std::optional<std::string>> opt_text(int col) const;
  Result<std::int64_t> i64(int col) const;
  Result<std::optional<std::int64_t>> opt_i64(int col) const;
  Result<std::int32_t> i32(int col) const;
  Result<std::optional<std::int32_t>> opt_i32(int col) const;
  Result<bool> flag(int col) const;
  // REAL, or INTEGER converted.
  Result<double> f64(int col) const;
  // Byte length of a TEXT/BLOB value without copying it.
  std::int64_t bytes(int col) const;
  bool is_null(int col) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  Stmt(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  std::string type_error(int col) const;
  void note_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::string bind_error_;
};

// The first column of the first row of a counting query.
Result<std::int64_t> query_count(sqlite3* db, std::string_view sql);

// Runs an UPDATE that sets one field: ?1 is the new value, ?2 the update
// time and ?3 the row id.
Status update_field(sqlite3* db, std::string_view sql, std::string_view value, std::string_view now,
                    std::string_view id);

// BEGIN IMMEDIATE on construction; rolls back on destruction unless
// commit() succeeded. Keeps multi-statement writes all-or-nothing.
class Transaction {
 public:
  static Result<Transaction> begin(sqlite3* db);
  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A named savepoint: lets part of a transaction fail on its own.
class Savepoint {
 public:
  static Result<Savepoint> begin(sqlite3* db);
  Savepoint(Savepoint&& other) noexcept;
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint();
  Status release();

 private:
  explicit Savepoint(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace lumra::store
