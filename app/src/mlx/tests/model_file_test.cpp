// The model file commands on sparse files of the sizes that matter.
#include "mlx/model_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include "dispatch/dispatcher.h"
#include "mlx/runtime_commands.h"
#include "state/app_state.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"
#include "byte_sizes.h"

namespace lumra::mlx {
namespace {

using testing::ScopedEnv;
using testing::TempDir;


// ftruncate sets the length without writing data, so even a file of over 1 GiB takes almost no
// disk space. An existing file is emptied first and then given the new size.
void sparse_file(const std::filesystem::path& path, uint64_t size) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// Ties go to the even neighbour: 1.5 and 2.5 MiB both give 2 MB and 3.5 gives 4 MB, while one byte
// over 2.5 gives 3 MB. In tenths, 1.25 GiB becomes 1.2 and 1.75 becomes 1.8. Exactly 1 GiB is
// still shown as 1024 MB; the next byte switches to GB. Zero bytes give a dash, not a number.
TEST(ModelSizeText, MebibytesWithoutDecimalsUpToAGibibyteThenTenthsHalvesToEven) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "\u2014"},           {1, "0 MB"},
      {MiB - 1, "1 MB"},       {MiB, "1 MB"},
      {MiB + MiB / 2, "2 MB"}, {2 * MiB + MiB / 2, "2 MB"},
      {3 * MiB + MiB / 2, "4 MB"}, {2 * MiB + MiB / 2 + 1, "3 MB"},
      {512 * MiB, "512 MB"},   {GiB, "1024 MB"},
      {GiB + 1, "1.0 GB"},     {GiB + GiB / 4, "1.2 GB"},
      {GiB + 3 * GiB / 4, "1.8 GB"}, {2 * GiB + 4 * GiB / 10, "2.4 GB"},
      {UINT64_MAX, "17179869184.0 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(model_size_text(bytes), text) << bytes;
}

// The data directory starts without a models folder; tests create the model file at the size they
// need.
class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override { env.unset("LUMRA_MODEL_PATH"); }
  std::filesystem::path model() const { return model_file_path(data.path()); }
  ScopedEnv env;
  TempDir data;
};

TEST_F(ModelFile, ExistsFromOneMebibyteWhileTheInformationCountsAnyBytes) {
  struct Case {
    uint64_t size;
    bool exists;
    std::string memory;
  };
  // The first case shows the difference: one byte under 1 MiB does not count as existing, yet its
  // size is still shown, rounded up to 1 MB.
  const std::vector<Case> cases = {
      {MiB - 1, false, "1 MB"},
      {MiB, true, "1 MB"},
      {2 * MiB + MiB / 2, true, "2 MB"},
      {GiB, true, "1024 MB"},
      {GiB + 1, true, "1.0 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    sparse_file(model(), c.size);
    nlohmann::ordered_json expected;
    expected["exists"] = c.exists;
    // Below the limit the answer has an empty path and a null size, not the real values of the
    // small file.
    expected["path"] = c.exists ? model().string() : "";
    expected["size_bytes"] = c.exists ? nlohmann::ordered_json(c.size) : nlohmann::ordered_json(nullptr);
    EXPECT_EQ(check_model_exists(data.path()).dump(), expected.dump());

    // The flag says whether the model is loaded. It changes the status and the speed, which is a
    // dash until then; the memory text follows the file size alone.
    auto loading = get_model_info(data.path(), false);
    EXPECT_EQ(loading["memory"], c.memory);
    EXPECT_EQ(loading["status"], "loading");
    EXPECT_EQ(loading["speed"], "\u2014");
    auto loaded = get_model_info(data.path(), true);
    EXPECT_EQ(loaded["status"], "loaded");
    EXPECT_EQ(loaded["speed"], "~16 tok/s");
  }
  // Still the file of the last case, GiB + 1 bytes, hence 1.0 GB.
  EXPECT_EQ(get_model_info(data.path(), true).dump(),
            R"j({"backend":"LUMRA Engine (Metal)","memory":"1.0 GB","name":"LUMRA VX","parameters":"Vorn 4B (Qwen3.5)",)j"
            R"j("quantization":"Q4_K_M","speed":"~16 tok/s","status":"loaded"})j");
}

TEST_F(ModelFile, AMissingOrEmptyFileIsMissingWhateverTheModelPathSays) {
  // The override names a usable model elsewhere; these commands look only
  // at the models folder.
  const auto elsewhere = data.path() / "elsewhere.gguf";
  sparse_file(elsewhere, 2 * MiB);
  env.set("LUMRA_MODEL_PATH", elsewhere.string());
  EXPECT_EQ(check_model_exists(data.path()).dump(), R"({"exists":false,"path":"","size_bytes":null})");
  EXPECT_EQ(get_model_info(data.path(), true)["status"], "missing");
  EXPECT_EQ(get_model_info(data.path(), true)["memory"], "\u2014");
  // An empty file is present on disk but is reported just like an absent one.
  sparse_file(model(), 0);
  EXPECT_EQ(get_model_info(data.path(), true)["status"], "missing");
}

TEST_F(ModelFile, APathThatIsNotUtf8IsShownWithReplacementCharacters) {
  // The byte 0xff never occurs in valid UTF-8, so this name cannot go into JSON text unchanged.
  const std::filesystem::path odd = data.path() / "caf\xff";
  sparse_file(model_file_path(odd), MiB);
  EXPECT_EQ(check_model_exists(odd)["path"], data.path().string() + "/caf\uFFFD/models/lumra-Q4_K_M.gguf");
}

TEST_F(ModelFile, DeleteRemovesAPresentFileIgnoresAnAbsentOneAndReportsAFailure) {
  // Deleting is a success when there is nothing to delete, so it can be repeated.
  EXPECT_TRUE(delete_model_file(data.path()));  // absent
  sparse_file(model(), 2 * MiB);
  ASSERT_TRUE(delete_model_file(data.path()));
  EXPECT_FALSE(std::filesystem::exists(model()));
  // Something in its place that cannot be removed as a file.
  std::filesystem::create_directories(model() / "inside");
  auto refused = delete_model_file(data.path());
  ASSERT_FALSE(refused);
  // The text and number are those Linux gives for unlinking a directory; the content inside stays
  // as well.
  EXPECT_EQ(refused.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::exists(model()));
}

TEST_F(ModelFile, TheCommandsAnswerThroughTheDispatcher) {
  state::AppStateOptions options;
  options.data_dir = data.path() / "lumra-ai";
  options.open_store = []() -> Result<store::LocalStore> { return fail("no store"); };
  auto app = *state::create_app_state(options);
  dispatch::CommandTable table;
  register_runtime_commands(table);
  state::Runtime runtime;
  // The commands are registered before this, because the table is moved into the dispatcher. The
  // runtime is declared earlier and so outlives it.
  dispatch::Dispatcher dispatcher(std::move(table), runtime);
  dispatcher.manage(app);
  auto call = [&](const std::string& name) {
    std::optional<dispatch::Answer> answer;
    // The answer is read right after invoke(), so these commands have to answer before it returns.
    dispatcher.invoke(name, dispatch::Payload{}, [&](dispatch::Answer a) { answer = std::move(a); });
    EXPECT_TRUE(answer && *answer) << name;
    // Two things can be missing, the answer itself or its value. Either one gives an empty string,
    // so the comparison fails without dereferencing nothing.
    return answer && *answer ? (**answer).dump() : std::string();
  };
  sparse_file(model_file_path(app->data_dir), 3 * MiB);
  EXPECT_EQ(call("check_model_exists"),
            R"({"exists":true,"path":")" + model_file_path(app->data_dir).string() + R"(","size_bytes":3145728})");
  // No model has been loaded in this state, so the status is loading although the file is there.
  EXPECT_EQ(call("get_model_info"),
            R"j({"backend":"LUMRA Engine (Metal)","memory":"3 MB","name":"LUMRA VX","parameters":"Vorn 4B (Qwen3.5)",)j"
            R"j("quantization":"Q4_K_M","speed":"—","status":"loading"})j");
  EXPECT_EQ(call("delete_model_file"), "null");
  EXPECT_EQ(call("get_download_progress"),
            R"({"downloaded_bytes":0,"in_progress":false,"percent":0,"speed_bytes_per_sec":0,"status":"Idle","total_bytes":0})");
  // Without a running download a cancel does nothing and is no failure.
  EXPECT_EQ(call("cancel_model_download"), "null");
}

}  // namespace
}  // namespace lumra::mlx
