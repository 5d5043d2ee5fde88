#pragma once
// The paced block reveal: a walk over the model server's reply in blocks of
// 8 words, 4 steps per block, with short pauses. It only produces timing
// figures and block states for `_rly_metadata`; the reply's text is never
// changed by it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/session.h"
#include "relay/settings.h"

namespace lumra::relay {

inline constexpr int kBlockLength = 8;
inline constexpr int kDenoisingSteps = 4;
inline constexpr int kTokensPerStep = kBlockLength / kDenoisingSteps;
inline constexpr const char* kMaskToken = "[MASK]";
inline constexpr const char* kTimingProfile = "sdar_block8_steps4";

// Every maximal run of non-white-space characters with the white space after
// it ("\S+\s*"); leading white space of the text belongs to no word.
std::vector<std::string> split_into_words(std::string_view text);

struct BlockState {
  std::vector<std::string> block;
  std::vector<double> confidences;
  int mask_count = 0;
  int step = 0;
  int total_steps = kDenoisingSteps;
};

struct BlockBuffer {
  int block_size = 0;
  std::vector<std::string> tokens;
  std::vector<double> confidences;
  std::vector<bool> revealed;
  int step = 0;
  int total_steps = kDenoisingSteps;
  std::vector<int> reveal_order;
};

// A fully masked block of `size` words (1 to 8) whose reveal order is
// shuffled by the session generator.
BlockBuffer make_block_buffer(int size, SessionRng& rng);
void reveal_position(BlockBuffer& buffer, int reveal_index, const std::string& token,
                     double confidence);
BlockState get_state(const BlockBuffer& buffer);

// Writes step noise into the scratch arrays and passes it through the
// block's confidences; the buffer is unchanged afterwards.
void execute_denoising_step(BlockBuffer& buffer, ScratchArrays& scratch);

struct WalkMetadata {
  int blocks_processed = 0;
  double total_time_ms = 0;
  double effective_tok_per_sec = 0;
  std::vector<BlockState> block_states_sample;  // the first 8 states
};

// Waits the given milliseconds; the relay sleeps its own thread, tests
// record or coordinate instead.
using Sleeper = std::function<void(double milliseconds)>;
void sleep_milliseconds(double milliseconds);

WalkMetadata run_block_walk(std::string_view text, RelaySession& session,
                            const PacingSettings& pacing, const Sleeper& sleep);

nlohmann::ordered_json state_json(const BlockState& state);
nlohmann::ordered_json metadata_json(const WalkMetadata& metadata);

}  // namespace lumra::relay
