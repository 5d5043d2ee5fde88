#pragma once
// Reading result rows into records: a Row keeps the first column error so
// a record can be filled in one expression and checked once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/sqlite.h"

namespace lumra::store {

class Row {
 public:
  explicit Row(const Stmt& stmt) : stmt_(stmt) {}

  std::string text(int col) { return take(stmt_.text(col), std::string()); }
  std::optional<std::string> opt_text(int col) { return take(stmt_.opt_text(col), std::optional<std::string>()); }
  std::int64_t i64(int col) { return take(stmt_.i64(col), std::int64_t{0}); }
  std::int32_t i32(int col) { return take(stmt_.i32(col), std::int32_t{0}); }
  std::optional<std::int32_t> opt_i32(int col) { return take(stmt_.opt_i32(col), std::optional<std::int32_t>()); }
  bool flag(int col) { return take(stmt_.flag(col), false); }
  double f64(int col) { return take(stmt_.f64(col), 0.0); }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  template <class T>
  T take(Result<T>&& r, T fallback) {
    if (r) return std::move(*r);
    if (error_.empty()) error_ = r.error();
    return fallback;
  }

  const Stmt& stmt_;
  std::string error_;
};

// Steps through every row, mapping each with `read` (which answers a
// Result<T>); the first failure fails the whole list.
template <class T, class F>
Result<std::vector<T>> collect(Stmt& stmt, F&& read) {
  std::vector<T> out;
  while (true) {
    auto more = stmt.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    Result<T> item = read(stmt);
    if (!item) return fail(item.error());
    out.push_back(std::move(*item));
  }
}

// Runs `read` on the first row; no row fails with "Query returned no rows".
template <class T, class F>
Result<T> first(Stmt& stmt, F&& read) {
  if (auto s = stmt.first_row(); !s) return fail(s.error());
  return read(stmt);
}

}  // namespace lumra::store
