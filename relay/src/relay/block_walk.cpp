/*
 * Walks through a finished text in blocks of words, at a set pace. run_block_walk splits the text,
 * and for each block fills a masked buffer a few words per step, sleeping out the rest of each
 * step's time through the given Sleeper. It returns counts, timings and a few buffer snapshots,
 * which metadata_json writes out. Random numbers come from the session, so adding or moving a draw
 * changes those that follow.
 */
#include "relay/block_walk.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/text.h"

namespace lumra::relay {
namespace {

constexpr double kPauseDeviationMs = 3.0;  // of the prefill pause and the block gap
// Snapshots come from the first steps of the walk; later ones are not kept.
constexpr std::size_t kSampleStates = 8;

// White space as Unicode-aware regular expressions see it; the size of the
// character at `at` goes to `length`.
bool is_space_at(std::string_view words, std::size_t at, std::size_t& length) {
  const text::DecodedChar c = text::decode_at(words, at);
  length = c.size;
  return text::is_regex_space(c.code);
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A random deviation or an overrun step can make the time negative, in which case there is no
// sleep.
void pause(const Sleeper& sleep, double milliseconds) {
  if (milliseconds > 0) sleep(milliseconds);
}

}  // namespace

// Each word keeps the white space after it, and leading white space is dropped: "  hi there "
// gives "hi " and "there ". Empty or blank text gives no words.
std::vector<std::string> split_into_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // Set by each is_space_at call, so `at += length` steps over the character just tested, whether
  // it was a space or not.
  std::size_t length = 0;
  while (at < text.size()) {
    if (is_space_at(text, at, length)) {
      at += length;
      continue;
    }
    std::size_t start = at;
    while (at < text.size() && !is_space_at(text, at, length)) at += length;
    while (at < text.size() && is_space_at(text, at, length)) at += length;
    words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// Starts with every position masked and a random order of the positions 0 to size - 1, each
// occurring once.
BlockBuffer make_block_buffer(int size, SessionRng& rng) {
  BlockBuffer buffer;
  buffer.block_size = size;
  buffer.tokens.assign(size, kMaskToken);
  buffer.confidences.assign(size, 0.0);
  buffer.revealed.assign(size, false);
  buffer.reveal_order.resize(size);
  for (int i = 0; i < size; ++i) buffer.reveal_order[i] = i;
  rng.shuffle(buffer.reveal_order);
  return buffer;
}

void reveal_position(BlockBuffer& buffer, int reveal_index, const std::string& token,
                     double confidence) {
  // The index counts reveals, not positions: with the order {2, 0, 1}, index 0 fills position 2.
  // An index outside the block throws.
  int position = buffer.reveal_order.at(reveal_index);
  buffer.tokens[position] = token;
  buffer.confidences[position] = confidence;
  buffer.revealed[position] = true;
}

BlockState get_state(const BlockBuffer& buffer) {
  BlockState state;
  state.block = buffer.tokens;
  state.confidences = buffer.confidences;
  state.mask_count = static_cast<int>(std::count(buffer.tokens.begin(), buffer.tokens.end(), kMaskToken));
  state.step = buffer.step;
  state.total_steps = buffer.total_steps;
  return state;
}

// Leaves the buffer as it was: noise, repeating every eight positions, overwrites the confidences,
// and then the saved copy is moved back.
void execute_denoising_step(BlockBuffer& buffer, ScratchArrays& scratch) {
  auto noise = scratch.write_step_noise();
  auto before = buffer.confidences;
  for (std::size_t i = 0; i < buffer.confidences.size(); ++i) buffer.confidences[i] = noise[i % 8];
  buffer.confidences = std::move(before);
}

void sleep_milliseconds(double milliseconds) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

// Blocks the calling thread for as long as `sleep` does. Empty text still waits out the prefill
// pause and reports zero blocks.
WalkMetadata run_block_walk(std::string_view text, RelaySession& session,
                            const PacingSettings& pacing, const Sleeper& sleep) {
  const auto words = split_into_words(text);
  const auto start = std::chrono::steady_clock::now();
  WalkMetadata metadata;

  pause(sleep, pacing.prefill_ms + session.rng.normal(0.0, kPauseDeviationMs));

  for (std::size_t first = 0; first < words.size(); first += kBlockLength) {
    int size = static_cast<int>(std::min<std::size_t>(kBlockLength, words.size() - first));
    BlockBuffer buffer = make_block_buffer(size, session.rng);
    int reveal_index = 0;
    for (int step = 1; step <= kDenoisingSteps; ++step) {
      const auto step_start = std::chrono::steady_clock::now();
      buffer.step = step;
      execute_denoising_step(buffer, session.scratch);
      // Falls to 0 once the block is used up, so a short last block still goes through every step
      // at the same pace.
      int reveal = std::min(kTokensPerStep, size - reveal_index);
      for (int i = 0; i < reveal; ++i, ++reveal_index) {
        double confidence = 0.7 + 0.25 * session.rng.uniform();
        reveal_position(buffer, reveal_index, words[first + reveal_index], confidence);
      }
      // Taken after the reveals, so a snapshot shows the block as the step left it.
      if (metadata.block_states_sample.size() < kSampleStates)
        metadata.block_states_sample.push_back(get_state(buffer));
      // The time the step has already used is deducted: a 20 ms target after 3 ms of work sleeps
      // 17 ms.
      double target = pacing.step_ms + session.rng.normal(0.0, pacing.step_variance_ms);
      pause(sleep, target - elapsed_ms(step_start));
    }
    pause(sleep, pacing.block_gap_ms + session.rng.normal(0.0, kPauseDeviationMs));
    ++metadata.blocks_processed;
  }

  // Includes the prefill pause and the block gaps, so the rate below is words over the whole walk:
  // 100 words in 2000 ms give 50.
  metadata.total_time_ms = elapsed_ms(start);
  double seconds = metadata.total_time_ms / 1000.0;
  metadata.effective_tok_per_sec = seconds > 0 ? static_cast<double>(words.size()) / seconds : 0.0;
  return metadata;
}

// The ordered type keeps keys as inserted, so the order of these lines is the order in the output.
nlohmann::ordered_json state_json(const BlockState& state) {
  nlohmann::ordered_json json;
  json["block"] = state.block;
  json["confidences"] = state.confidences;
  json["mask_count"] = state.mask_count;
  json["step"] = state.step;
  json["total_steps"] = state.total_steps;
  return json;
}

nlohmann::ordered_json metadata_json(const WalkMetadata& metadata) {
  // Made an array from the start, so that no snapshots are written as [] and not null.
  nlohmann::ordered_json states = nlohmann::ordered_json::array();
  for (const auto& state : metadata.block_states_sample) states.push_back(state_json(state));
  nlohmann::ordered_json json;
  json["blocks_processed"] = metadata.blocks_processed;
  json["denoising_steps_per_block"] = kDenoisingSteps;
  json["total_time_ms"] = metadata.total_time_ms;
  json["effective_tok_per_sec"] = metadata.effective_tok_per_sec;
  json["timing_profile"] = kTimingProfile;
  json["block_states_sample"] = std::move(states);
  return json;
}

}  // namespace lumra::relay
