/*
 * Tests the import of spreadsheets from an old graphics.json file into the store. The fixture
 * writes the file into a temporary folder and replaces the store by two callbacks over a set and a
 * list, so the tests can see which sheets were handed over. After an import the file must have
 * been renamed to a backup, and when nothing was imported it must stay where it is.
 */
#include "state/legacy_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "test_support/log_capture.h"

namespace lumra::state {
namespace {

// The arguments of one import call, in the fixture's own order: the data comes last, unlike in the
// callback.
struct Imported {
  std::string id, title, created, updated;
  nlohmann::json data;
};

class LegacyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/lumra-legacy-XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the template must be a writable
    // array and not a literal.
    dir = mkdtemp(templ);
    ops.is_stored = [this](const std::string& id) { return stored.contains(id); };
    ops.import = [this](const std::string& id, const std::string& title, const nlohmann::json& data,
                        const std::string& created, const std::string& updated) -> Status {
      // This id forces a failure; it is recorded neither as imported nor as stored.
      if (id == "fails") return fail("Insert spreadsheet");
      imported.push_back({id, title, created, updated, data});
      stored.insert(id);
      return {};
    };
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(dir / "graphics.json") << text; }
  bool has_backup() {
    // Only the start of the name is compared, as the part after "migrated-" differs from run to
    // run.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("graphics.json.migrated-")) return true;
    return false;
  }

  std::filesystem::path dir;
  LegacySpreadsheetOps ops;
  std::set<std::string> stored;
  std::vector<Imported> imported;
};

TEST_F(LegacyImport, ImportsOnlyElementsWithATextId) {
  lumra::testing::LogCapture log;
  // Of the three elements only the first counts: the second has no id and the third has a number
  // for one.
  write(R"([{"id":"s1","title":"Budget","sheets":[]},{"title":"no id"},{"id":7,"title":"number id"}])");
  EXPECT_EQ(import_legacy_graphics(dir, ops), 1u);
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(imported[0].id, "s1");
  EXPECT_EQ(imported[0].title, "Budget");
  // With no dates in the element, both fall back to one and the same time.
  EXPECT_EQ(imported[0].created, imported[0].updated);
  EXPECT_EQ(imported[0].data, nlohmann::json::parse(R"({"id":"s1","title":"Budget","sheets":[]})"));
  EXPECT_FALSE(std::filesystem::exists(dir / "graphics.json"));
  EXPECT_TRUE(has_backup());
  EXPECT_TRUE(log.mentions("Migrated 1 spreadsheets from graphics.json to SQLite (backup: \"" + dir.string() +
                           "/graphics.json.migrated-"))
      << log.text();
}

TEST_F(LegacyImport, TitleAndTimesDefaults) {
  // Covers a value that is present but empty and one of the wrong type: the title "" stays, while
  // the title 5 becomes "Untitled".
  write(R"([{"id":"a","title":"","createdAt":"","updatedAt":"2024-01-02T00:00:00Z"},{"id":"b","title":5}])");
  EXPECT_EQ(import_legacy_graphics(dir, ops), 2u);
  EXPECT_EQ(imported[0].title, "");  // an empty title is kept
  EXPECT_NE(imported[0].created, "");  // an empty date becomes now
  EXPECT_EQ(imported[0].updated, "2024-01-02T00:00:00Z");
  EXPECT_EQ(imported[1].title, "Untitled");
}

TEST_F(LegacyImport, StoredIdsAndFailuresAreNotCountedAndTheFileStays) {
  stored.insert("s1");
  // One sheet is already stored and the other fails, so the count is 0 and the file must not be
  // moved away.
  write(R"([{"id":"s1"},{"id":"fails"}])");
  lumra::testing::LogCapture log;
  EXPECT_EQ(import_legacy_graphics(dir, ops), 0u);
  EXPECT_TRUE(imported.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "graphics.json"));
  EXPECT_FALSE(has_backup());
  EXPECT_FALSE(log.mentions("Migrated"));
}

TEST_F(LegacyImport, UnusableFilesImportNothing) {
  // In turn: an empty file, an object in place of the list, a list cut short, plain text, and
  // bytes that are not UTF-8.
  for (const char* text : {"", "{\"id\":\"x\"}", "[", "not json", "\xff\xfe[]"}) {
    write(text);
    EXPECT_EQ(import_legacy_graphics(dir, ops), 0u) << text;
    EXPECT_TRUE(std::filesystem::exists(dir / "graphics.json"));
  }
  // A usable sheet in a file nested deeper than outside JSON may be.
  write("[{\"id\":\"x\",\"deep\":" + std::string(600, '[') + std::string(600, ']') + "}]");
  // If the file were read, the sheet "x" would be imported and the count would be 1.
  EXPECT_EQ(import_legacy_graphics(dir, ops), 0u);
  std::filesystem::remove(dir / "graphics.json");
  // A missing file counts as nothing to import, not as an error.
  EXPECT_EQ(import_legacy_graphics(dir, ops), 0u);
}

}  // namespace
}  // namespace lumra::state
