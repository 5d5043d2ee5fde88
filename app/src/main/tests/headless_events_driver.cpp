// `lumra-ai --headless` with a way in for backend events: runs the
// application's own `run` and, once setup has run, opens a named pipe
// `emit-events` in the data folder. Each line written to it is one JSON
// object {"name": ..., "payload": ...}, emitted through the application's
// state from a thread of its own, as the backend's tasks do, in the order
// of the lines. headless_events_test writes the lines once its /events
// streams are open, so no event can be sent before anyone listens.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "main/run.h"

namespace {

void emit_lines_from(const std::filesystem::path& pipe, lumra::state::AppHandle app) {
  for (;;) {
    // Opening blocks until a writer comes; its end of the lines is the
    // end of the file, then the next writer is awaited.
    std::ifstream in(pipe);
    for (std::string line; std::getline(in, line);) {
      auto event = nlohmann::ordered_json::parse(line, nullptr, false);
      if (event.is_discarded() || !event.contains("name") || !event["name"].is_string()) {
        std::fprintf(stderr, "headless-events: not an event line: %s\n", line.c_str());
        continue;
      }
      app.state->emit(event["name"].get<std::string>(), event.value("payload", nlohmann::ordered_json()));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return lumra::main::run(argc, argv, [](lumra::state::AppHandle app) {
    auto pipe = app.state->data_dir / "emit-events";
    // Made before the bridge announces itself, so it is there as soon as
    // the test has the address.
    if (mkfifo(pipe.c_str(), 0600) != 0) {
      std::perror("headless-events: mkfifo");
      return;
    }
    std::thread(emit_lines_from, pipe, std::move(app)).detach();
  });
}
