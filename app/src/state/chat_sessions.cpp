/*
 * Keeps each tab's messages and cancel flag in two maps, each behind its own mutex. Every function
 * locks for its whole body, and readers get copies or plain answers, so no reference into a map
 * outlives the lock here. Cancelling only raises a shared flag; the turn that holds the same flag
 * has to look at it.
 */
#include "state/chat_sessions.h"

namespace lumra::state {

std::vector<SessionMessage> ChatSessions::history(const std::string& tab_id) const {
  std::lock_guard guard(mutex_);
  auto it = sessions_.find(tab_id);
  return it == sessions_.end() ? std::vector<SessionMessage>{} : it->second;
}

bool ChatSessions::has_history(const std::string& tab_id) const {
  std::lock_guard guard(mutex_);
  auto it = sessions_.find(tab_id);
  return it != sessions_.end() && !it->second.empty();
}

void ChatSessions::append(const std::string& tab_id, SessionMessage message) {
  std::lock_guard guard(mutex_);
  sessions_[tab_id].push_back(std::move(message));
}

// The emptiness test and the assignment share one lock, so a message appended in between cannot be
// overwritten. Seeding an unknown tab with no messages still creates its entry: empty() then turns
// false while has_history() stays false.
void ChatSessions::seed(const std::string& tab_id, std::vector<SessionMessage> messages) {
  std::lock_guard guard(mutex_);
  auto& list = sessions_[tab_id];
  if (list.empty()) list = std::move(messages);
}

bool ChatSessions::empty() const {
  std::lock_guard guard(mutex_);
  return sessions_.empty();
}

void CancelFlags::set(const std::string& tab_id, std::shared_ptr<std::atomic<bool>> flag) {
  std::lock_guard guard(mutex_);
  flags_[tab_id] = std::move(flag);
}

void CancelFlags::remove(const std::string& tab_id) {
  std::lock_guard guard(mutex_);
  flags_.erase(tab_id);
}

bool CancelFlags::cancel(const std::string& tab_id) {
  std::lock_guard guard(mutex_);
  auto it = flags_.find(tab_id);
  if (it == flags_.end()) return false;
  // The entry stays in the map after being raised, so a second cancel also answers true until
  // remove() or set() changes it.
  it->second->store(true);
  return true;
}

bool CancelFlags::contains(const std::string& tab_id) const {
  std::lock_guard guard(mutex_);
  return flags_.contains(tab_id);
}

bool CancelFlags::empty() const {
  std::lock_guard guard(mutex_);
  return flags_.empty();
}

}  // namespace lumra::state
