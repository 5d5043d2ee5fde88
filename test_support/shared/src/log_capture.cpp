/*
 * Collects log messages in memory by installing a sink that stores both the bare message and the
 * formatted line. LogCapture resets the logging facility before installing and again when it ends,
 * and its queries work on a copy of the lines, so other threads can keep logging meanwhile.
 */
#include "test_support/log_capture.h"

#include "platform/logging.h"
#include "test_support/wait_until.h"

namespace lumra::testing {

std::vector<LogLine> CaptureSink::lines() {
  std::lock_guard<std::mutex> guard(mutex_);
  return lines_;
}

// spdlog's base_sink calls this with mutex_ already held, so locking here would deadlock. The
// payload is a view of memory owned by the caller and has to be copied.
void CaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size()),
                    std::string(formatted.data(), formatted.size())});
}

LogCapture::LogCapture(const char* filter) : sink_(std::make_shared<CaptureSink>()) {
  lumra::log::reset_for_tests();
  lumra::log::Options options;
  options.colour = false;
  auto parsed = lumra::log::parse_filter(filter);
  if (parsed) options.filter = *parsed;
  else options.filter.default_level = spdlog::level::trace;
  (void)lumra::log::install(options, sink_);
}

LogCapture::~LogCapture() { lumra::log::reset_for_tests(); }

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (const auto& line : sink_->lines()) out.push_back(line.text);
  return out;
}

std::string LogCapture::text() const {
  std::string out;
  for (const auto& line : sink_->lines()) out += line.line;
  return out;
}

bool LogCapture::mentions(const std::string& needle) const { return text().find(needle) != std::string::npos; }

bool LogCapture::contains(const std::string& text) const {
  for (const auto& line : sink_->lines())
    if (line.text == text) return true;
  return false;
}

bool LogCapture::wait_for(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_until([&] { return contains(text); }, limit);
}

bool LogCapture::wait_for_prefix(const std::string& prefix, std::chrono::milliseconds limit) const {
  return wait_until([&] { return find(prefix) >= 0; }, limit);
}

// Lines are only ever appended, so an index stays valid and passing the last result plus one finds
// the next match.
int LogCapture::find(const std::string& prefix, int from) const {
  auto all = sink_->lines();
  for (int i = from; i < static_cast<int>(all.size()); ++i)
    if (all[i].text.starts_with(prefix)) return i;
  return -1;
}

}  // namespace lumra::testing
