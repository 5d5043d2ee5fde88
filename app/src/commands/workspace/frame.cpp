/*
 * Recurses through arrays and objects, keeping array order and rebuilding each object from its
 * sorted members.
 */
#include "commands/workspace/frame.h"

#include <algorithm>
#include <vector>

namespace lumra::workspace {

nlohmann::ordered_json sorted_keys(nlohmann::ordered_json value) {
  if (value.is_array()) {
    for (auto& element : value) element = sorted_keys(std::move(element));
    return value;
  }
  if (!value.is_object()) return value;
  auto& members = value.get_ref<nlohmann::ordered_json::object_t&>();
  // Pointers are sorted because the keys inside the members are const and cannot be swapped. They
  // stay valid only while members is not resized, so nothing may be added to it before the loop
  // ends.
  std::vector<nlohmann::ordered_json::object_t::value_type*> order;
  order.reserve(members.size());
  for (auto& member : members) order.push_back(&member);
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  auto& sorted = out.get_ref<nlohmann::ordered_json::object_t&>();
  sorted.reserve(members.size());
  for (auto* member : order) sorted.emplace(member->first, sorted_keys(std::move(member->second)));
  return out;
}

}  // namespace lumra::workspace
