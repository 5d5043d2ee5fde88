/*
 * A background thread holds one GET on /events open and appends each chunk to unparsed_, from
 * which split() cuts complete frames into frames_. Both buffers are guarded by mutex_. Tests look
 * at copies through frames() and chat(), and wait_for_done() polls those copies until enough
 * "done" events have come for a tab.
 */
#include "test_support/app_events.h"

#include <httplib.h>

#include <future>
#include <sstream>

#include "test_support/wait_until.h"

namespace lumra::testing {

using std::chrono::seconds;

EventStream::EventStream(uint16_t port, const std::string& token)
    : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  // Holds the constructor until the server's connected comment arrives, so that events a test
  // causes afterwards find the stream already open. The wait ends after 10 s at the latest.
  std::promise<void> connected;
  auto live = connected.get_future();
  // A quiet stream is normal, so the read limit is far longer than a pause between events.
  client_->set_read_timeout(seconds(600));
  thread_ = std::thread([this, token, connected = std::move(connected)]() mutable {
    bool signalled = false;
    client_->Get(
        "/events", {{"Authorization", "Bearer " + token}}, [](const httplib::Response& res) { return res.status == 200; },
        [&](const char* data, size_t len) {
          std::lock_guard guard(mutex_);
          unparsed_.append(data, len);
          if (!signalled && unparsed_.find(": connected\n\n") != std::string::npos) {
            signalled = true;
            connected.set_value();
          }
          split();
          return !stop_;
        });
    // A refused or broken request never brings the marker; this releases the constructor at once.
    if (!signalled) connected.set_value();
  });
  live.wait_for(seconds(10));
}

EventStream::~EventStream() {
  // The reading thread writes into this object: it has to end first.
  stop_ = true;
  // Stopping the client ends a blocked read; without it join() could wait for the next event.
  client_->stop();
  thread_.join();
}

std::vector<Frame> EventStream::frames() {
  std::lock_guard guard(mutex_);
  return frames_;
}

std::vector<nlohmann::json> EventStream::chat(const std::string& tab) {
  std::vector<nlohmann::json> out;
  for (auto& f : frames())
    if (f.name == "chat-event") {
      nlohmann::json p = nlohmann::json::parse(f.data);
      if (p["tab_id"] == tab) out.push_back(p);
    }
  return out;
}

bool EventStream::wait_for_done(const std::string& tab, size_t count, std::chrono::milliseconds limit) {
  return wait_until(
      [&] {
        size_t n = 0;
        for (auto& p : chat(tab)) n += p["event_type"] == "done";
        return n >= count;
      },
      limit);
}

// Runs with mutex_ held by the reading thread. A frame ends at a blank line, and an unfinished
// tail stays for the next chunk: "data: 1\n\ndata: 2" gives one frame and keeps "data: 2".
void EventStream::split() {
  const auto now = std::chrono::steady_clock::now();
  for (size_t end; (end = unparsed_.find("\n\n")) != std::string::npos;) {
    std::istringstream lines(unparsed_.substr(0, end));
    unparsed_.erase(0, end + 2);
    Frame frame;
    frame.received = now;
    bool comment_only = true;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(":")) continue;
      comment_only = false;
      if (line.starts_with("event: ")) frame.name = line.substr(7);
      if (line.starts_with("data: ")) frame.data += line.substr(6);
    }
    // Blocks made up of comment lines, such as the connected marker, are not events and are
    // dropped.
    if (!comment_only) frames_.push_back(std::move(frame));
  }
}

}  // namespace lumra::testing
