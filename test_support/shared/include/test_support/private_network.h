#pragma once
// For test programs linked with lumra_test_private_network, whose main
// moves the process into a network namespace of its own (only a loopback
// interface) before any test runs.

namespace lumra::testing {
// True when this test process runs in a network namespace of its own.
extern bool g_private_network;
}  // namespace lumra::testing
