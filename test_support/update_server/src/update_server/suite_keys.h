#pragma once
// Two minisign keys made once for a test suite: `keys` signs what is
// offered, `other` is a stranger's. Both stay empty without minisign, so
// tests skip rather than fail there.
#include <gtest/gtest.h>

#include <memory>

#include "update_server/minisign_keys.h"

namespace lumra::update_server {

template <class Base = ::testing::Test>
class WithSuiteKeys : public Base {
 protected:
  static void SetUpTestSuite() {
    if (!MinisignKeys::available()) return;
    keys = std::make_unique<MinisignKeys>();
    other = std::make_unique<MinisignKeys>();
  }
  static void TearDownTestSuite() {
    keys.reset();
    other.reset();
  }

  static inline std::unique_ptr<MinisignKeys> keys, other;
};

}  // namespace lumra::update_server
