/*
 * Checks that the context builder runs on a thread with the expected stack size, and that an
 * exception inside it ends the process.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "manifest/context_thread.h"

namespace lumra::manifest {
namespace {

TEST(ContextThread, BuildsOnAnEightMebibyteStack) {
  size_t seen = 0;
  auto context = build_on_context_thread([&] {
    seen = current_thread_stack_size();
    return build_app_context({}, UpdaterConfig{});
  });
  EXPECT_EQ(seen, kContextThreadStack);
  EXPECT_EQ(context.manifest.product_name, "LUMRA AI");
}

TEST(ContextThreadDeathTest, AFailingBuilderEndsTheProcessWith101) {
  // Runs the child process by starting the test binary afresh instead of only forking, which suits
  // code that uses threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_on_context_thread([]() -> AppContext { throw std::runtime_error("bad key"); }),
              ::testing::ExitedWithCode(101), "generated application context panicked during creation: bad key");
}

}  // namespace
}  // namespace lumra::manifest
