#pragma once
// The application's identity as the interface shows it.
#include <nlohmann/json.hpp>
#include <string>

namespace lumra::app_shell {

// The version of the application's manifest: "0.1.17", with "-pre" and
// "+build" parts when it has them.
std::string version_text();

// {"copyright","name","platform","third_party","version"} in that (sorted)
// order; the two notices are settings of the build.
nlohmann::ordered_json app_info();

}  // namespace lumra::app_shell
