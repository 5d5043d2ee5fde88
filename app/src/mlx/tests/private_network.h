#pragma once

namespace lumra::mlx::testing {
// True when this test process runs in a network namespace of its own.
extern bool g_private_network;
}  // namespace lumra::mlx::testing
