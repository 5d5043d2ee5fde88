#pragma once
// The chat tabs' state in memory: each tab's history and the cancel flag
// of the turn it runs. Each record holds its own lock and is only reached
// through its functions, so no caller holds it while doing anything else.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "state/records.h"

namespace lumra::state {

class ChatSessions {
 public:
  // A copy of the tab's history; empty for a tab without one.
  std::vector<SessionMessage> history(const std::string& tab_id) const;
  bool has_history(const std::string& tab_id) const;
  void append(const std::string& tab_id, SessionMessage message);
  // Makes `messages` the tab's history unless it got one meanwhile.
  void seed(const std::string& tab_id, std::vector<SessionMessage> messages);
  // Runs `body` on the tab's history under the lock; not at all for a tab
  // without a history. `body` must not reach the state again.
  template <class F>
  void edit(const std::string& tab_id, F&& body) {
    std::lock_guard guard(mutex_);
    if (auto it = sessions_.find(tab_id); it != sessions_.end()) body(it->second);
  }
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<SessionMessage>> sessions_;
};

// One flag per tab whose turn may be cancelled; a tab's next turn replaces it.
class CancelFlags {
 public:
  void set(const std::string& tab_id, std::shared_ptr<std::atomic<bool>> flag);
  void remove(const std::string& tab_id);
  // Raises the tab's flag; false when the tab has none.
  bool cancel(const std::string& tab_id);
  bool contains(const std::string& tab_id) const;
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> flags_;
};

}  // namespace lumra::state
