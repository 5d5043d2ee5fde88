// Word splitting and the paced block walk, driven with a recording sleeper.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "relay/block_walk.h"

namespace lumra::relay {
namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> words;
};

TEST(SplitIntoWords, MatchesRunsOfNonSpaceWithTheirTrailingSpace) {
  // White space before the first word belongs to no word and is dropped, so text of nothing but
  // blanks gives no words. The run after a word stays with it whole: "  Hello   world\n" gives
  // "Hello   " and "world\n".
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   \n", {}},
      {"one", {"one"}},
      {"  Hello   world\n", {"Hello   ", "world\n"}},
      {"a b\tc\r\nd", {"a ", "b\t", "c\r\n", "d"}},
      {"caf\xC3\xA9 na\xC3\xAFve", {"caf\xC3\xA9 ", "na\xC3\xAFve"}},
      // No-break space, ideographic space and the information separators are
      // white space too; a zero-width space is not.
      {"x\xC2\xA0y\xE3\x80\x80z\x1Fw", {"x\xC2\xA0", "y\xE3\x80\x80", "z\x1F", "w"}},
      {"x\xE2\x80\x8By", {"x\xE2\x80\x8By"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_into_words(c.text), c.words) << c.text;
}

// Seeds differ in their first byte alone, so equal arguments give equal sessions.
SessionSeed fixed_seed(unsigned char first) {
  SessionSeed seed{};
  seed[0] = first;
  return seed;
}

// Stands in for real sleeping, so the tests take no paced time. The sleeper holds a pointer to its
// recorder, which therefore has to outlive the walk.
struct Recorder {
  std::vector<double> pauses;
  Sleeper sleeper() {
    return [this](double ms) { pauses.push_back(ms); };
  }
};

std::string words_text(int count) {
  std::string text;
  // Each word ends in a space, the last one included, so the text splits into exactly count words.
  for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + " ";
  return text;
}

int masked(const BlockState& state) {
  // Counts by text, so a real word that reads like the mask token is counted too.
  return static_cast<int>(std::count(state.block.begin(), state.block.end(), std::string(kMaskToken)));
}

// Checks one recorded state against the words its block holds.
void expect_consistent(const BlockState& state, const std::vector<std::string>& block_words, int step) {
  // Ends the check here if the sizes differ, because the revealed words are taken by index below.
  ASSERT_EQ(state.block.size(), block_words.size());
  EXPECT_EQ(state.step, step);
  EXPECT_EQ(state.total_steps, 4);
  // Two words are revealed a step: a block of 8 shows 2, 4, 6, 8, and a block of 3 shows 2, 3, 3,
  // 3.
  int revealed = std::min<int>(block_words.size(), 2 * step);
  EXPECT_EQ(state.mask_count, static_cast<int>(block_words.size()) - revealed);
  EXPECT_EQ(masked(state), state.mask_count);
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < state.block.size(); ++i) {
    // A hidden position has confidence 0, a revealed one lies from 0.7 up to but not including
    // 0.95. This reading fails for a block that holds the mask token as a real word.
    if (state.block[i] == kMaskToken) {
      EXPECT_EQ(state.confidences[i], 0.0);
      continue;
    }
    shown.push_back(state.block[i]);
    EXPECT_GE(state.confidences[i], 0.7);
    EXPECT_LT(state.confidences[i], 0.95);
  }
  // The words revealed so far are the block's first ones, at any positions.
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected(block_words.begin(), block_words.begin() + revealed);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

TEST(BlockWalk, ThreeWordsMakeOneBlockOfFourStates) {
  RelaySession session(fixed_seed(1));
  Recorder recorder;
  auto metadata = run_block_walk("alpha beta gamma", session, PacingSettings{}, recorder.sleeper());
  EXPECT_EQ(metadata.blocks_processed, 1);
  ASSERT_EQ(metadata.block_states_sample.size(), 4u);
  std::vector<std::string> words = {"alpha ", "beta ", "gamma"};
  // All three words are out after step 2, yet steps 3 and 4 still record a state each.
  for (int step = 1; step <= 4; ++step) expect_consistent(metadata.block_states_sample[step - 1], words, step);
  EXPECT_EQ(metadata.block_states_sample.back().mask_count, 0);
}

TEST(BlockWalk, SeventeenWordsMakeThreeBlocksAndSampleTheFirstEightStates) {
  RelaySession session(fixed_seed(2));
  Recorder recorder;
  // A step pauses for what is left of its time after the step's own work: long
  // enough here that a busy machine's step never uses it all (the pauses are
  // only recorded, not slept).
  PacingSettings pacing{.step_ms = 200, .step_variance_ms = 0, .block_gap_ms = 1000, .prefill_ms = 1000};
  auto text = words_text(17);
  auto metadata = run_block_walk(text, session, pacing, recorder.sleeper());
  EXPECT_EQ(metadata.blocks_processed, 3);
  ASSERT_EQ(metadata.block_states_sample.size(), 8u);
  auto words = split_into_words(text);
  for (int i = 0; i < 8; ++i) {
    // Eight words a block and four states a block: i = 5 is block 1, words 8 to 15, at step 2. The
    // 17 words give blocks of 8, 8 and 1, hence 12 states, of which the sample keeps the first 8.
    std::vector<std::string> block(words.begin() + (i / 4) * 8, words.begin() + (i / 4) * 8 + 8);
    expect_consistent(metadata.block_states_sample[i], block, i % 4 + 1);
  }
  // Prefill, four steps per block and a gap after each block.
  ASSERT_EQ(recorder.pauses.size(), 1u + 3 * 4 + 3);
  EXPECT_NEAR(recorder.pauses.front(), 1000, 20);
  for (int block = 0; block < 3; ++block) {
    // Pause 0 is the prefill and each block then takes five, four steps and a gap, so the gap of
    // block 1 is pause 1 + 5 + 4 = 10. Step pauses have an upper bound only, as the step's own
    // work is taken off.
    for (int step = 0; step < 4; ++step) EXPECT_LE(recorder.pauses[1 + block * 5 + step], 200.0);
    EXPECT_NEAR(recorder.pauses[1 + block * 5 + 4], 1000, 20);
  }
  EXPECT_GT(metadata.effective_tok_per_sec, 0);
}

TEST(BlockWalk, AnEmptyReplyStillPausesForPrefillButHasNoBlocks) {
  RelaySession session(fixed_seed(3));
  Recorder recorder;
  auto metadata = run_block_walk("", session, PacingSettings{.prefill_ms = 500}, recorder.sleeper());
  EXPECT_EQ(metadata.blocks_processed, 0);
  EXPECT_TRUE(metadata.block_states_sample.empty());
  // Without words the rate is a plain 0.
  EXPECT_EQ(metadata.effective_tok_per_sec, 0);
  // With no blocks there are no steps or gaps, which leaves the prefill pause alone.
  ASSERT_EQ(recorder.pauses.size(), 1u);
  EXPECT_NEAR(recorder.pauses[0], 500, 20);
}

TEST(BlockWalk, NegativePausesAreSkipped) {
  RelaySession session(fixed_seed(4));
  Recorder recorder;
  // Positive times would give 16 pauses for these 20 words. Here the sleeper must not be called at
  // all, not even with zero.
  PacingSettings never{.step_ms = -100, .step_variance_ms = 0, .block_gap_ms = -100, .prefill_ms = -100};
  run_block_walk(words_text(20), session, never, recorder.sleeper());
  EXPECT_TRUE(recorder.pauses.empty());
}

TEST(BlockWalk, AWordThatIsTheMaskTokenCountsAsMasked) {
  RelaySession session(fixed_seed(5));
  Recorder recorder;
  auto metadata = run_block_walk("[MASK]", session, PacingSettings{}, recorder.sleeper());
  ASSERT_EQ(metadata.block_states_sample.size(), 4u);
  EXPECT_EQ(metadata.block_states_sample[0].block, std::vector<std::string>{"[MASK]"});
  // The word is already revealed at step 1, as its confidence shows, but the count goes by text
  // and still says 1. That is why expect_consistent is not used here.
  EXPECT_EQ(metadata.block_states_sample[0].mask_count, 1);
  EXPECT_GE(metadata.block_states_sample[0].confidences[0], 0.7);
}

TEST(BlockWalk, TheSameSeedWalksTheSameWay) {
  // Each walk gets its own session, because a walk draws from its session's random numbers and a
  // second one on the same session would go on from a later point.
  RelaySession first(fixed_seed(6)), second(fixed_seed(6)), other(fixed_seed(7));
  Recorder recorder;
  auto a = run_block_walk(words_text(8), first, PacingSettings{}, recorder.sleeper());
  auto b = run_block_walk(words_text(8), second, PacingSettings{}, recorder.sleeper());
  auto c = run_block_walk(words_text(8), other, PacingSettings{}, recorder.sleeper());
  EXPECT_EQ(a.block_states_sample[0].block, b.block_states_sample[0].block);
  EXPECT_EQ(a.block_states_sample[0].confidences, b.block_states_sample[0].confidences);
  // Compares the last state of the block, where all eight words have their confidences and two
  // seeds have the most values to differ in.
  EXPECT_NE(a.block_states_sample[3].confidences, c.block_states_sample[3].confidences);
}

TEST(BlockWalk, DenoisingStepLeavesTheBufferAsItWas) {
  RelaySession session(fixed_seed(8));
  BlockBuffer buffer = make_block_buffer(5, session.rng);
  // Reveals one position first, so the comparison covers a word and its confidence as well as
  // masks.
  reveal_position(buffer, 0, "word ", 0.8);
  BlockState before = get_state(buffer);
  execute_denoising_step(buffer, session.scratch);
  BlockState after = get_state(buffer);
  EXPECT_EQ(after.block, before.block);
  EXPECT_EQ(after.confidences, before.confidences);
  // Sorting a copy shows that the reveal order holds each of the five positions once, which a walk
  // needs to show every word.
  std::vector<int> order = buffer.reveal_order;
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BlockWalk, MetadataKeepsItsKeyOrder) {
  WalkMetadata metadata;
  metadata.blocks_processed = 1;
  metadata.block_states_sample.push_back(BlockState{{"a "}, {0.75}, 0, 1, 4});
  // Compares the dumped text because parsed JSON would not show the key order, nor that the zero
  // times are written as 0.0.
  EXPECT_EQ(metadata_json(metadata).dump(),
            R"({"blocks_processed":1,"denoising_steps_per_block":4,"total_time_ms":0.0,)"
            R"("effective_tok_per_sec":0.0,"timing_profile":"sdar_block8_steps4",)"
            R"("block_states_sample":[{"block":["a "],"confidences":[0.75],"mask_count":0,"step":1,"total_steps":4}]})");
}

// Two walks pause at the same time: each one's first pause waits until the
// other is pausing too. Walks that shut each other out would never meet.
TEST(BlockWalk, PausesOfTwoWalksOverlap) {
  // Both walks share this session on purpose: if a walk kept it locked while pausing, the other
  // could not reach its own first pause.
  RelaySession session(fixed_seed(9));
  std::mutex mutex;
  std::condition_variable changed;
  int pausing = 0;
  // Written under the mutex, which matters because vector<bool> may pack both flags into the same
  // byte.
  std::vector<bool> met(2, false);
  auto meeting_sleeper = [&](int walker) {
    return [&, walker, first = true](double) mutable {
      // Later pauses return at once. If they counted too, pausing could pass 2 before a waiting
      // walk looked, and its test for exactly 2 would fail.
      if (!first) return;
      first = false;
      std::unique_lock lock(mutex);
      ++pausing;
      changed.notify_all();
      // The wait lets go of the mutex, so the other walk can come in and count itself. It gives
      // false after ten seconds, so walks that shut each other out fail the test instead of
      // hanging it.
      met[walker] = changed.wait_for(lock, std::chrono::seconds(10), [&] { return pausing == 2; });
    };
  };
  // A positive prefill makes sure the sleeper is called before the first block.
  PacingSettings pacing{.prefill_ms = 100};
  std::thread a([&] { run_block_walk(words_text(10), session, pacing, meeting_sleeper(0)); });
  std::thread b([&] { run_block_walk(words_text(10), session, pacing, meeting_sleeper(1)); });
  // Both threads are joined before met is read, so reading it below needs no lock.
  a.join();
  b.join();
  EXPECT_TRUE(met[0]);
  EXPECT_TRUE(met[1]);
}

}  // namespace
}  // namespace lumra::relay
