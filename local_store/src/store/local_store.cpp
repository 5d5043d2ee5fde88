/*
 * Works out where the library database lives, makes its folder and opens one SQLite connection to
 * it. `open` gets the path from `db_path`, which applies the rule of `db_path_for`, and passes it
 * to `open_at`. Copies of the resulting LocalStore share one Connection, whose handle closes with
 * the last of them. No table is made here, so `migrate` has to run before records are used.
 */
#include "store/local_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "store/log.h"
#include "store/sqlite.h"

namespace lumra::store {

Connection::~Connection() {
  // The v2 close waits for statements not yet finalized, where plain sqlite3_close would refuse.
  if (db) sqlite3_close_v2(db);
}

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string home_dir() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  // No HOME (a service started without one): ask the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry also gives 0, but leaves `found` null. `pw_dir` points into `buf`, so
  // it must be copied into the returned string here.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return "";
}

}  // namespace

std::filesystem::path db_path_for(const std::string& xdg_data_home, const std::string& home) {
  std::filesystem::path base;
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (!xdg_data_home.empty() && std::filesystem::path(xdg_data_home).is_absolute()) {
    base = xdg_data_home;
  } else if (!home.empty()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "LUMRA" / "lumra.db";
}

std::filesystem::path db_path() { return db_path_for(env("XDG_DATA_HOME"), home_dir()); }

Result<LocalStore> open() {
  auto path = db_path();
  if (path.empty()) {
    return fail("Failed to create data dir: no home directory (set HOME or XDG_DATA_HOME)");
  }
  return open_at(path);
}

Result<LocalStore> open_at(const std::filesystem::path& path) {
  const std::string& native = path.native();
  // A bare file name has no folder to make, and a path with a NUL must not leave one behind before
  // it is refused below.
  if (path.has_parent_path() && native.find('\0') == std::string::npos) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail("Failed to create data dir: " + text::debug_quote(path.parent_path().native()));
  }
  // A NUL byte would silently cut the C string short and open another file.
  if (native.find('\0') != std::string::npos || native.empty()) {
    return fail("Failed to open local DB at " + text::debug_quote(native));
  }
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(native.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it still has to be closed.
    sqlite3_close_v2(db);
    return fail("Failed to open local DB at " + text::debug_quote(native));
  }
  // SQLite leaves foreign keys off unless a connection asks, and ignores the request inside a
  // transaction. Without it the ON DELETE rules of the schema do nothing.
  auto settings = exec(db,
                       "PRAGMA journal_mode=WAL;"
                       "PRAGMA synchronous=NORMAL;"
                       "PRAGMA busy_timeout=5000;"
                       "PRAGMA foreign_keys=ON;");
  if (!settings) {
    sqlite3_close_v2(db);
    return fail(settings.error());
  }
  store_log()->info("Local store opened path={}", text::debug_quote(native));
  auto conn = std::make_shared<Connection>();
  conn->db = db;
  return LocalStore{path, std::move(conn)};
}

}  // namespace lumra::store
