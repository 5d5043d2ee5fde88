#pragma once
// Captures the log lines written while a test runs.
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumra::testing {

struct LogLine {
  spdlog::level::level_enum level;
  std::string text;  // the message alone
  std::string line;  // as the installed pattern writes it (level, module, message)
};

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LogLine> lines();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::vector<LogLine> lines_;
};

// Installs the logging facility with a capturing sink for the lifetime of
// the object; `filter` is a directive list as SPDLOG_LEVEL takes it.
class LogCapture {
 public:
  explicit LogCapture(const char* filter = "trace");
  ~LogCapture();
  std::vector<LogLine> lines() const { return sink_->lines(); }
  std::vector<std::string> texts() const;
  // Every line as written, each ended by a newline.
  std::string text() const;
  // True when a message equals `text`.
  bool contains(const std::string& text) const;
  // True when `needle` occurs anywhere in text() (level and module included).
  bool mentions(const std::string& needle) const;
  // Waits (polling the captured lines) until a line equals `text`.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until a line starts with `prefix`.
  bool wait_for_prefix(const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Index of the first line starting with `prefix` at or after `from`, or -1.
  int find(const std::string& prefix, int from = 0) const;

 private:
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace lumra::testing
