// Storage and health figures through the dispatcher on a temporary library.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "commands/workspace/system_info.h"
#include "conversations/conversations.h"
#include "documents/documents.h"
#include "notes/notes.h"
#include "spreadsheets/spreadsheets.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

namespace fs = std::filesystem;

// The answer lists its keys alphabetically, so this order is part of what the tests check.
const std::vector<std::string> kStorageKeys = {"chunks",        "conversations", "db_file_size", "db_path",
                                               "db_size",       "db_size_human", "documents",    "notes",
                                               "shm_size",      "spreadsheets",  "wal_size"};
// Alphabetical as well; the same keys must be there with the library closed and with no speed
// measured.
const std::vector<std::string> kHealthKeys = {
    "inference_speed_tps", "memory_total_bytes",      "memory_total_gb",       "memory_used_bytes",
    "memory_used_gb",      "model_ready",             "tool_calls_hallucinated", "tool_calls_successful",
    "tool_calls_total",    "tool_success_rate"};

// A file of exactly `size` bytes (sparse, so gigabytes cost nothing).
void sized_file(const fs::path& path, uint64_t size) {
  // Truncating on open drops what an earlier case left, and ftruncate then sets the length without
  // writing any data.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A failed ASSERT returns from this helper only. The test goes on with the failure recorded.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// Gives 0 when the size cannot be read, for example for a missing side file, so the expected
// figure follows the same rule as the command.
uint64_t size_of(const fs::path& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

TEST_F(Workspace, StorageInfoMeasuresTheOpenDatabaseAndCountsItsRows) {
  ASSERT_TRUE(store::doc_create(store(), "Report", "essay", "some words to chunk", std::nullopt));
  ASSERT_TRUE(store::doc_create(store(), "Empty", "essay", "", std::nullopt));
  ASSERT_TRUE(store::note_create(store(), "Idea", "a thought worth keeping", std::nullopt));
  ASSERT_TRUE(store::conv_create(store(), std::string("Chat"), "general", false, std::nullopt));
  ASSERT_TRUE(store::spreadsheet_create(store(), "Budget", json::object(), std::nullopt));
  // How many chunks the texts make is left to the store, so the number is read from the table.
  // Requiring more than 0 keeps the later comparison from passing as zero against zero.
  const long long chunks = count("SELECT COUNT(*) FROM content_chunks");
  ASSERT_GT(chunks, 0);

  const std::string text = ok("get_storage_info");
  EXPECT_EQ(keys_in_order(text), kStorageKeys);
  json info = json::parse(text);
  const fs::path db = store().path;
  EXPECT_EQ(info["db_path"], fs::absolute(db).string());
  EXPECT_TRUE(fs::path(info["db_path"].get<std::string>()).is_absolute());
  // The files are measured again after the answer, so these comparisons hold only as long as
  // nothing writes to the database in between.
  EXPECT_EQ(info["db_file_size"], size_of(db));
  EXPECT_GT(info["db_file_size"].get<uint64_t>(), 0u);
  EXPECT_EQ(info["wal_size"], size_of(db.string() + "-wal"));
  EXPECT_EQ(info["shm_size"], size_of(db.string() + "-shm"));
  // The total covers the main file and both side files, not the main file alone.
  EXPECT_EQ(info["db_size"], info["db_file_size"].get<uint64_t>() + info["wal_size"].get<uint64_t>() +
                                 info["shm_size"].get<uint64_t>());
  EXPECT_EQ(info["documents"], 2);
  EXPECT_EQ(info["notes"], 1);
  EXPECT_EQ(info["chunks"], chunks);
  EXPECT_EQ(info["conversations"], 1);
  EXPECT_EQ(info["spreadsheets"], 1);
}

// The store's own path is measured, so pointing it at fixture files shows
// the size rules: missing side files count 0 and links are followed.
TEST_F(Workspace, StorageSizesAndTheirReadableForm) {
  const fs::path fixture = dir / "sized" / "library.db";
  fs::create_directories(fixture.parent_path());
  // Only the path is redirected, to a folder inside the test's directory, so the sizes can be
  // chosen freely.
  app->store->store->path = fixture;
  struct Case {
    uint64_t db, wal, shm;
    const char* human;
  };
  // The readable form is made from the sum: 1000 + 24 + 512 is 1536 bytes, or 1.5 KB. The unit
  // changes at exactly 1024, and plain bytes are shown without a decimal.
  const Case cases[] = {
      {0, 0, 0, "0 B"},
      {1023, 0, 0, "1023 B"},
      {1024, 0, 0, "1.0 KB"},
      {1280, 0, 0, "1.2 KB"},  // 1.25 rounds as printf does
      {1024, 512, 0, "1.5 KB"},
      {1000, 24, 512, "1.5 KB"},
      {1048576, 0, 0, "1.0 MB"},
      {3ull << 30, 0, 0, "3.0 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.human);
    sized_file(fixture, c.db);
    // Side files of the previous case must go first, because a size of 0 below stands for a file
    // that does not exist.
    fs::remove(fixture.string() + "-wal");
    fs::remove(fixture.string() + "-shm");
    if (c.wal) sized_file(fixture.string() + "-wal", c.wal);
    if (c.shm) sized_file(fixture.string() + "-shm", c.shm);
    json info = value("get_storage_info");
    EXPECT_EQ(info["db_file_size"], c.db);
    EXPECT_EQ(info["wal_size"], c.wal);
    EXPECT_EQ(info["shm_size"], c.shm);
    EXPECT_EQ(info["db_size"], c.db + c.wal + c.shm);
    EXPECT_EQ(info["db_size_human"], c.human);
  }

  // A side file that is a link counts the file it points to.
  sized_file(fixture, 100);
  // Chosen so that 100 + 1948 makes 2048 bytes, exactly 2.0 KB. Measuring the link itself would
  // give another figure.
  sized_file(dir / "sized" / "elsewhere", 1948);
  fs::remove(fixture.string() + "-wal");
  fs::create_symlink(dir / "sized" / "elsewhere", fixture.string() + "-wal");
  json linked = value("get_storage_info");
  EXPECT_EQ(linked["wal_size"], 1948);
  EXPECT_EQ(linked["db_size_human"], "2.0 KB");

  // A folder where the file should be, and no file at all, count 0.
  fs::remove(fixture);
  // A directory can have a size of its own on disk, but it is no database file and must count 0.
  fs::create_directory(fixture);
  EXPECT_EQ(value("get_storage_info")["db_file_size"], 0);
  fs::remove(fixture);
  EXPECT_EQ(value("get_storage_info")["db_file_size"], 0);
}

TEST_F(Workspace, StorageCountOfAMissingTableIsZero) {
  ASSERT_TRUE(store::note_create(store(), "Idea", "words", std::nullopt));
  ASSERT_TRUE(store::spreadsheet_create(store(), "Budget", json::object(), std::nullopt));
  // The sheet was stored before its table went away. Its count falls to 0 without failing the
  // call, and the other counts stay right.
  sql("DROP TABLE spreadsheets");
  json info = value("get_storage_info");
  EXPECT_EQ(info["spreadsheets"], 0);
  EXPECT_EQ(info["notes"], 1);
}

TEST_F(Workspace, StorageNeedsTheLibraryButHealthDoesNot) {
  // Storage figures come from the open library and fail without it; the health answer still has
  // its full set of keys.
  close_store();
  EXPECT_EQ(error("get_storage_info"), "Local store not initialized");
  EXPECT_EQ(keys_in_order(ok("get_system_health")), kHealthKeys);
}

TEST_F(Workspace, HealthRatesCountersAndReadyFlag) {
  struct Case {
    uint64_t total, successful;
    uint32_t rate;
  };
  // The percentage is the whole part of the exact ratio: 29 of 100 is 29
  // (a floating cut gives 28), and a reader that sees successful ahead of
  // total gets at most 100.
  const Case cases[] = {{0, 0, 100}, {3, 7, 100}, {7, 3, 42}, {100, 29, 29}, {100, 57, 57},
                        {4, 5, 100}, {1, 0, 0},   {0, 5, 100}};
  // With no calls at all the rate is 100, even if successes were counted. 3 of 7 is 42.86 percent
  // and is cut to 42, and 5 of 4 is held at 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.successful) + " of " + std::to_string(c.total));
    // The counters are set directly, so cases such as more successes than calls can be built.
    app->tool_metrics.tool_calls_total = c.total;
    app->tool_metrics.tool_calls_successful = c.successful;
    app->tool_metrics.tool_calls_hallucinated = 2;
    json health = value("get_system_health");
    EXPECT_EQ(health["tool_success_rate"], c.rate);
    EXPECT_EQ(health["tool_calls_total"], c.total);
    EXPECT_EQ(health["tool_calls_successful"], c.successful);
    EXPECT_EQ(health["tool_calls_hallucinated"], 2);
  }
  // Multiplying these counts by 100 would overflow 64 bits, so the percentage has to be worked out
  // in a way that survives the largest values.
  EXPECT_EQ(success_percent(UINT64_MAX, UINT64_MAX), 100u);
  // Halving the odd maximum rounds down, which leaves the ratio just under one half, and so 49 and
  // not 50.
  EXPECT_EQ(success_percent(UINT64_MAX / 2, UINT64_MAX), 49u);

  // The model counts as not ready until the flag is set, and the next answer must already show the
  // change.
  EXPECT_EQ(value("get_system_health")["model_ready"], false);
  app->server_ready.store(true);
  EXPECT_EQ(value("get_system_health")["model_ready"], true);
}

TEST_F(Workspace, HealthSpeedIsNullUntilAFiniteOneIsMeasured) {
  struct Case {
    std::optional<double> speed;
    const char* answered;
  };
  // JSON has no form for NaN or infinity, so those speeds must read as null, like a speed that was
  // never measured.
  const Case cases[] = {{std::nullopt, "null"},
                        {std::numeric_limits<double>::quiet_NaN(), "null"},
                        {std::numeric_limits<double>::infinity(), "null"},
                        {12.5, "12.5"},
                        {40.0, "40.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    // No speed is ever cleared: the case without one comes first.
    if (c.speed) app->inference.record_decode_speed(*c.speed);
    const std::string text = ok("get_system_health");
    EXPECT_EQ(keys_in_order(text), kHealthKeys);
    // The dumped text is compared, not the number, so 40.0 must keep its decimal.
    EXPECT_EQ(nlohmann::ordered_json::parse(text)["inference_speed_tps"].dump(), c.answered);
    // The comma after the value makes the match exact; without it, 12.5 would also match a longer
    // number such as 12.53.
    EXPECT_NE(text.find(std::string("\"inference_speed_tps\":") + c.answered + ","), std::string::npos) << text;
  }
}

// Needs no library: a meminfo text is parsed and the figures are turned into the answer directly.
TEST(SystemHealth, MemoryFiguresFromMeminfo) {
  struct Case {
    const char* name;
    const char* meminfo;
    uint64_t total, used;
    const char *total_gb, *used_gb;
  };
  // Used memory is the total less MemAvailable: 16 GiB - 4 GiB = 12 GiB. Counting from MemFree
  // would give 15. Without MemAvailable the used figure is 0 and is not estimated from MemFree.
  const Case cases[] = {
      {"normal", "MemTotal:       16777216 kB\nMemFree:         1048576 kB\nMemAvailable:    4194304 kB\n",
       16ull << 30, 12ull << 30, "16.0", "12.0"},
      {"without MemAvailable", "MemTotal:        8388608 kB\nMemFree:         1048576 kB\n", 8ull << 30, 0, "8.0",
       "0.0"},
      {"garbage", "MemTotal: plenty\nwhatever\n", 0, 0, "0.0", "0.0"},
      {"empty", "", 0, 0, "0.0", "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HealthFigures figures;
    // A text that yields no figures falls back to an empty MemoryInfo, which must show as zeros
    // and not as an error.
    figures.memory = platform::parse_meminfo(c.meminfo).value_or(platform::MemoryInfo{});
    json health = system_health_json(figures);
    EXPECT_EQ(health["memory_total_bytes"], c.total);
    EXPECT_EQ(health["memory_used_bytes"], c.used);
    EXPECT_EQ(health["memory_total_gb"], c.total_gb);
    EXPECT_EQ(health["memory_used_gb"], c.used_gb);
  }
  // 1610612736 bytes is one and a half times 1024 cubed. The next value is one byte short of 1 GiB
  // and rounds up to 1.0.
  EXPECT_EQ(gib_text(1610612736), "1.5");
  EXPECT_EQ(gib_text(1073741823), "1.0");
}

TEST_F(Workspace, HealthReadsThisMachinesMemory) {
  // The real figures differ from machine to machine, so only their bounds are checked: some memory
  // exists, and no more is used than there is.
  json health = value("get_system_health");
  EXPECT_GT(health["memory_total_bytes"].get<uint64_t>(), 0u);
  EXPECT_LE(health["memory_used_bytes"].get<uint64_t>(), health["memory_total_bytes"].get<uint64_t>());
}

}  // namespace
}  // namespace lumra::workspace::testing
