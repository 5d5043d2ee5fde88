/*
 * Collects the log text written between construction and destruction, so a test can search it.
 */
#pragma once
// Installs the logging facility with an in-memory sink for one test.
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <string>

#include "platform/logging.h"

namespace lumra::testing {

class LogCapture {
 public:
  explicit LogCapture(const char* filter = "debug") {
    // Clears an earlier set-up before installing this one.
    log::reset_for_tests();
    log::Options options;
    options.colour = false;
    // The filter must be valid, as its parse result is opened unchecked.
    options.filter = *log::parse_filter(filter);
    (void)log::install(options, std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
  }
  // The sink refers to out_, so logging is reset here, while that stream still exists.
  ~LogCapture() { log::reset_for_tests(); }
  std::string text() const { return out_.str(); }
  bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

 private:
  std::ostringstream out_;
};

}  // namespace lumra::testing
