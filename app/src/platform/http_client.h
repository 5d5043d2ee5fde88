#pragma once
// The settings of an HTTP client: its time-outs. The runtime's requests
// take one (mlx/http.h), and the application state keeps the shared ones.
#include <chrono>

namespace lumra::platform {

struct HttpClient {
  // Whole exchange, connect to last body byte; zero means none.
  std::chrono::milliseconds timeout{0};
  // Connection only; zero means libcurl's own.
  std::chrono::milliseconds connect_timeout{0};
};

}  // namespace lumra::platform
