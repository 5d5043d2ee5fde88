#pragma once
// A test over an AppState whose data lives in a fresh temporary folder,
// with or without a migrated library there; the folder goes with the test.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "state/app_state.h"
#include "store/local_store.h"

namespace lumra::test_support {

enum class Library { migrated, none };

class TempAppTest : public ::testing::Test {
 protected:
  // Makes the folder from `templ` ("/tmp/name-XXXXXX") and the state over it.
  // Call it under ASSERT_NO_FATAL_FAILURE so SetUp stops where it fails.
  void make_app(std::string templ, Library library) {
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    state::AppStateOptions options;
    options.data_dir = dir / "lumra-ai";
    if (library == Library::migrated) {
      const std::filesystem::path db = dir / "LUMRA" / "lumra.db";
      options.open_store = [db] { return store::open_at(db); };
    } else {
      options.open_store = []() -> Result<store::LocalStore> { return fail("no library in these tests"); };
    }
    auto built = state::create_app_state(options);
    ASSERT_TRUE(built) << built.error();
    app = *built;
  }

  void TearDown() override {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Empties the store slot, as when the library could not be opened.
  void close_store() {
    std::lock_guard guard(app->store->mutex);
    app->store->store.reset();
  }

  const store::LocalStore& store() { return *app->store->store; }

  void sql(const std::string& text) {
    store::with_lock(store(), [&](sqlite3* db) {
      char* message = nullptr;
      int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
      EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
      sqlite3_free(message);
    });
  }

  std::filesystem::path dir;
  std::shared_ptr<state::AppState> app;
};

}  // namespace lumra::test_support
