#pragma once
// The handle of the library database: one SQLite connection behind one
// lock. Every record operation takes the lock for its whole statement
// sequence, so two operations never interleave.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"

struct sqlite3;

namespace lumra::store {

// One connection and the lock that guards it. The engine runs without its
// own mutex, so no call on `db` may be made without holding `mutex`.
struct Connection {
  std::mutex mutex;
  sqlite3* db = nullptr;
  ~Connection();
};

struct LocalStore {
  std::filesystem::path path;
  std::shared_ptr<Connection> conn;
};

// <data home>/LUMRA/lumra.db, the data home being $XDG_DATA_HOME or
// <home>/.local/share.
// Empty when neither is known (no home directory), which `open` refuses
// rather than guessing a folder.
std::filesystem::path db_path();

// The rule of db_path() as a pure function: an absolute `xdg_data_home`
// wins, else <home>/.local/share; empty when neither is usable.
std::filesystem::path db_path_for(const std::string& xdg_data_home, const std::string& home);

// Opens (creating the folder and file when missing) and sets the
// connection options. `open` uses db_path(); tests use `open_at`.
Result<LocalStore> open();
Result<LocalStore> open_at(const std::filesystem::path& path);

// Brings the schema up to date; safe to run on every start.
Status migrate(LocalStore& store);

// Runs `body` with the lock held. The body's result is handed back.
template <class F>
auto with_lock(const LocalStore& store, F&& body) -> decltype(body(static_cast<sqlite3*>(nullptr))) {
  std::shared_ptr<Connection> conn = store.conn;
  std::lock_guard<std::mutex> guard(conn->mutex);
  return body(conn->db);
}

}  // namespace lumra::store
