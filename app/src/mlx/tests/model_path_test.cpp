/*
 * Checks where locate_model finds the model: the path in LUMRA_MODEL_PATH comes first, then the
 * file in the models folder of the data directory. A path that does not exist is passed over
 * without a log line, and if neither place has a model the result is an error. Each test arranges
 * the two places with temporary directories and scoped variables.
 */
#include "mlx/model_path.h"

#include <gtest/gtest.h>

#include "test_support/log_capture.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::mlx {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempDir;

// data plays the data directory; other is a place outside it for explicit paths and for HOME.
class ModelLocation : public ::testing::Test {
 protected:
  void SetUp() override { env.unset("LUMRA_MODEL_PATH"); }
  ScopedEnv env;
  TempDir data;
  TempDir other;
};

TEST_F(ModelLocation, ExplicitPathWinsOverTheModelsFolder) {
  data.write("models/lumra-Q4_K_M.gguf");
  auto chosen = other.write("custom.gguf");
  env.set("LUMRA_MODEL_PATH", chosen.string());
  EXPECT_EQ(locate_model(data.path()), chosen.string());
}

TEST_F(ModelLocation, MissingExplicitPathFallsBackSilently) {
  LogCapture log;
  auto in_models = data.write("models/lumra-Q4_K_M.gguf");
  env.set("LUMRA_MODEL_PATH", (other.path() / "missing.gguf").string());
  EXPECT_EQ(locate_model(data.path()), in_models.string());
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(ModelLocation, TildeSlashExpandsWithHome) {
  other.write("models/m.gguf");
  env.set("HOME", other.path().string());
  env.set("LUMRA_MODEL_PATH", "~/models/m.gguf");
  EXPECT_EQ(locate_model(data.path()), other.path().string() + "/models/m.gguf");
}

TEST_F(ModelLocation, OtherTildeFormsAreNotExpanded) {
  env.set("HOME", other.path().string());
  other.write("m.gguf");
  // The file m.gguf does exist in HOME, so expanding ~m.gguf would find it. The models folder is
  // empty, so there is nothing to fall back on.
  for (const char* value : {"~", "~m.gguf", "a~/m.gguf"}) {
    env.set("LUMRA_MODEL_PATH", value);
    EXPECT_FALSE(locate_model(data.path())) << value;
  }
  // Without HOME even the accepted form cannot be expanded.
  env.unset("HOME");
  env.set("LUMRA_MODEL_PATH", "~/m.gguf");
  EXPECT_FALSE(locate_model(data.path()));
}

TEST_F(ModelLocation, DirectoryCountsAsExisting) {
  env.set("LUMRA_MODEL_PATH", other.path().string());
  EXPECT_EQ(locate_model(data.path()), other.path().string());
}

TEST_F(ModelLocation, NoModelNamesTheModelsFolderInQuotes) {
  auto result = locate_model(data.path());
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("\"" + (data.path() / "models").string() + "\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "models"));  // nothing created
}

}  // namespace
}  // namespace lumra::mlx
