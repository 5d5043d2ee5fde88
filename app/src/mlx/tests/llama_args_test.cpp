/*
 * Checks the argument list built for llama-server from the model path, the environment and the
 * available memory. The fixture clears the variables involved and passes a memory probe that
 * counts its calls; the tests then change one setting at a time. Most compare a single position,
 * so they rely on the order of the list.
 */
#include "mlx/llama_args.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::mlx {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using Args = std::vector<std::string>;

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

class LlamaArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LUMRA_LLAMA_PORT", "LUMRA_CTX_SIZE", "LUMRA_GPU_LAYERS", "LUMRA_LOAD_MODE",
                             "LUMRA_PARALLEL", "LUMRA_REASONING"})
      env.unset(name);
    // The ten bytes matter: the file size enters the memory rule for the GPU layers.
    model = dir.write("models/lumra-Q4_K_M.gguf", "0123456789").string();
  }
  Args args(std::optional<uint64_t> memory = 64 * kGiB) {
    return llama_server_args(model, [&] {
      ++probes;
      return memory;
    });
  }
  // Values sit at fixed positions used by the other tests: port 3, context size 5, GPU layers 7,
  // load mode 11, parallel 13.
  Args expected_default() const {
    return {"--model", model, "--port", "8090", "--ctx-size", "8192", "--n-gpu-layers", "99",
            "--flash-attn", "on", "--load-mode", "mmap", "--parallel", "1", "--cache-reuse", "256",
            "--cont-batching", "--reasoning", "off"};
  }
  ScopedEnv env;
  TempDir dir;
  std::string model;
  int probes = 0;
};

TEST_F(LlamaArgs, DefaultsGiveTheExactList) { EXPECT_EQ(args(), expected_default()); }

TEST_F(LlamaArgs, ProjectorBesideTheModelIsPassedAfterTheLayers) {
  auto projector = dir.write("models/mmproj.gguf").string();
  Args want = expected_default();
  // Position 8 is just after the layer count at 7, so everything from --flash-attn on moves by
  // two.
  want.insert(want.begin() + 8, {"--mmproj", projector});
  EXPECT_EQ(args(), want);
}

TEST_F(LlamaArgs, GpuLayersFromMemoryRule) {
  // The need is the file size plus 3 GiB, here 3 GiB + 10 bytes. One byte less gives 0 layers, not
  // a smaller share.
  EXPECT_EQ(args(3 * kGiB + 10)[7], "99");  // exactly enough
  EXPECT_EQ(args(3 * kGiB + 9)[7], "0");
  EXPECT_EQ(args(std::nullopt)[7], "99");  // unknown memory counts as unlimited
  EXPECT_EQ(gpu_layers_for(dir.path() / "missing.gguf", 512 * kGiB), 0);  // unknown size: unlimited need
  EXPECT_EQ(gpu_layers_for(dir.path() / "missing.gguf", std::nullopt), 99);
}

TEST_F(LlamaArgs, GpuLayersVariableSkipsTheProbe) {
  env.set("LUMRA_GPU_LAYERS", "20");
  EXPECT_EQ(args()[7], "20");
  EXPECT_EQ(probes, 0);
  env.set("LUMRA_GPU_LAYERS", "-1");
  EXPECT_EQ(args()[7], "-1");
  env.set("LUMRA_GPU_LAYERS", "many");
  EXPECT_EQ(args(1)[7], "0");
  // The counter runs through the whole test: the two readable values left it at 0, and only "many"
  // falls back to the probe, where 1 byte of memory gives 0 layers.
  EXPECT_EQ(probes, 1);
}

TEST_F(LlamaArgs, NumericSettings) {
  struct Case {
    const char* name;
    const char* value;
    size_t index;
    const char* want;
  };
  // A minus sign is refused for the context size but kept for the parallel count. The plus in
  // "+4096" is not passed on.
  const Case cases[] = {
      {"LUMRA_CTX_SIZE", "+4096", 5, "4096"}, {"LUMRA_CTX_SIZE", "4096abc", 5, "8192"},
      {"LUMRA_CTX_SIZE", "-4096", 5, "8192"}, {"LUMRA_PARALLEL", "4", 13, "4"},
      {"LUMRA_PARALLEL", "-2", 13, "-2"},     {"LUMRA_PARALLEL", "0x4", 13, "1"},
      {"LUMRA_LLAMA_PORT", "8100", 3, "8100"},
  };
  for (const auto& c : cases) {
    ScopedEnv local;
    local.set(c.name, c.value);
    EXPECT_EQ(args()[c.index], c.want) << c.name << "=" << c.value;
  }
}

TEST_F(LlamaArgs, LoadModeIsPassedAsSetEvenWhenEmpty) {
  env.set("LUMRA_LOAD_MODE", "");
  EXPECT_EQ(args()[11], "");
  // The value stays one argument despite its space.
  env.set("LUMRA_LOAD_MODE", "no mmap");
  EXPECT_EQ(args()[11], "no mmap");
}

TEST_F(LlamaArgs, ReasoningOffOnlyWhenUnsetOrOff) {
  const std::pair<const char*, bool> cases[] = {{"off", true}, {"OFF", true}, {"oFf", true}, {"on", false},
                                                {"0", false},  {"", false},   {"off ", false}};
  for (const auto& [value, passed] : cases) {
    ScopedEnv local;
    local.set("LUMRA_REASONING", value);
    Args got = args();
    // The comparison ignores case but not a trailing space. When the pair is left out,
    // --cont-batching is last.
    EXPECT_EQ(got.back() == "off" && got[got.size() - 2] == "--reasoning", passed) << value;
    if (!passed) {
      EXPECT_EQ(got.back(), "--cont-batching");
    }
  }
}

}  // namespace
}  // namespace lumra::mlx
