#pragma once
// Task-list rules of the project tools, apart so they can be checked on
// their own.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumra::tools {

// "OVERDUE", "DUE TODAY" or "upcoming": the deadline compared with today's
// date ("%Y-%m-%d") byte by byte.
std::string task_due_status(std::string_view deadline, std::string_view today);

// Every item that is not an object whose `done` is JSON true.
std::size_t count_open_tasks(const nlohmann::json& tasks);

// The local date of `when` as "%Y-%m-%d".
std::string local_date(std::chrono::system_clock::time_point when);

}  // namespace lumra::tools
