#pragma once
// The shared shape of a library command: arguments are read by key (the
// dispatcher has already checked them in declared order, so a bad one
// never reaches a body), one store operation runs while the store slot is
// held, and the result is turned into JSON only after the slot is free.
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "dispatch/dispatcher.h"
#include "state/app_state.h"
#include "store/local_store.h"
#include "common/result.h"

namespace lumra::workspace {

using dispatch::Answer;
using dispatch::CommandContext;

// Runs `body(store)` under the store slot of the managed state. Fails with
// the state error when no state is managed and with "Local store not
// initialized" when the slot is empty. The slot is released before this
// returns, so the caller serialises without holding it.
template <class F>
auto in_store(CommandContext& ctx, F&& body) -> decltype(body(std::declval<store::LocalStore&>())) {
  auto state = ctx.state();
  if (!state) return fail(state.error());
  return state::with_store(**state, std::forward<F>(body));
}

// A record in its own declared key order.
template <class Record>
nlohmann::ordered_json record_json(const Record& record) {
  return to_json(record);  // found beside the record type
}

template <class Record>
nlohmann::ordered_json list_json(const std::vector<Record>& records) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : records) out.push_back(to_json(r));
  return out;
}

// A dynamic value: nlohmann::json keeps object members sorted by key at
// every depth, and the ordered copy keeps that order.
inline nlohmann::ordered_json dynamic_json(const nlohmann::json& value) { return nlohmann::ordered_json(value); }

// The same value with the members of every object in byte order of their
// keys, moved rather than copied (long message texts stay where they are).
nlohmann::ordered_json sorted_keys(nlohmann::ordered_json value);

// A record sent with its keys in byte order rather than its writer's
// declared order (conversations, messages, research entries, reward and
// audit rows).
template <class Record>
nlohmann::ordered_json sorted_record_json(const Record& record) {
  return sorted_keys(to_json(record));
}

template <class Record>
nlohmann::ordered_json sorted_list_json(const std::vector<Record>& records) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : records) out.push_back(sorted_record_json(r));
  return out;
}

// Turns a store result into the command's answer: the error text as it
// stands, else the converted value.
template <class T, class Convert>
Answer answer(const Result<T>& result, Convert&& convert) {
  if (!result) return fail(result.error());
  return convert(*result);
}

inline Answer answer_null(const Status& status) {
  if (!status) return fail(status.error());
  return nullptr;
}

template <class Record>
Answer answer_record(const Result<Record>& result) {
  return answer(result, [](const Record& r) { return record_json(r); });
}

template <class Record>
Answer answer_list(const Result<std::vector<Record>>& result) {
  return answer(result, [](const std::vector<Record>& rs) { return list_json(rs); });
}

template <class Record>
Answer answer_sorted_record(const Result<Record>& result) {
  return answer(result, [](const Record& r) { return sorted_record_json(r); });
}

template <class Record>
Answer answer_sorted_list(const Result<std::vector<Record>>& result) {
  return answer(result, [](const std::vector<Record>& rs) { return sorted_list_json(rs); });
}

}  // namespace lumra::workspace
