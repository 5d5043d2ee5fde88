// What a run of the real `lumra-ai --headless` maps into its memory: the
// window toolkit never, the image and PDF engines and libcurl only once a
// command needs them (read from /proc/<pid>/maps of the running process).
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/app_process.h"

namespace lumra::main {
namespace {

using lumra::testing::AppProcess;
using nlohmann::json;

// The file names of every object mapped into process `pid`.
std::vector<std::string> mapped_objects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> objects;
  std::string line;
  while (std::getline(maps, line)) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    auto name = path.substr(path.rfind('/') + 1);
    if (objects.empty() || objects.back() != name) objects.push_back(name);
  }
  return objects;
}

// The mapped objects whose names contain one of `parts`, for the message.
std::string matching(const std::vector<std::string>& objects, const std::vector<std::string>& parts) {
  std::string found;
  for (const auto& object : objects)
    for (const auto& part : parts)
      if (object.find(part) != std::string::npos) found += object + " ";
  return found;
}

const std::vector<std::string> kWindow = {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk",
                                          "libnotify", "memfd:lumra-window"};
const std::vector<std::string> kImages = {"libvips", "memfd:lumra-images"};
const std::vector<std::string> kPdf = {"libpoppler", "libcairo", "libpango", "memfd:lumra-pdf"};
// libcurl and the TLS, Kerberos and LDAP libraries only it brings.
const std::vector<std::string> kNet = {"libcurl", "libgnutls", "libkrb5", "libldap", "libssh2"};

json ipc(AppProcess& app, const std::string& command, const json& args) {
  httplib::Client client("127.0.0.1", app.port());
  client.set_read_timeout(30, 0);
  auto res = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + app.token()}}, args.dump(),
                         "application/json");
  if (!res) return json{{"transport", "no answer"}};
  return json::parse(res->body, nullptr, false);
}

TEST(LoadedLibraries, AHeadlessRunLoadsTheWindowNeverAndTheEnginesOnFirstUse) {
  // Searches go to a closed port on this machine: the request fails, after
  // libcurl was opened for it.
  AppProcess app({.env = {{"LUMRA_SEARCH_URL", "http://127.0.0.1:9/html/"}}});
  // Setup has run once a library command answers.
  ASSERT_EQ(ipc(app, "get_notes", json::object())["ok"], true);
  auto objects = mapped_objects(app.pid());
  ASSERT_NE(matching(objects, {"libsqlite3"}), "") << "the maps of the process were not read";
  EXPECT_EQ(matching(objects, kWindow), "");
  EXPECT_EQ(matching(objects, kImages), "");
  EXPECT_EQ(matching(objects, kPdf), "");
  EXPECT_EQ(matching(objects, kNet), "");

  json searched = ipc(app, "web_search", {{"query", "lichen"}});
  ASSERT_EQ(searched["ok"], false) << searched;
  EXPECT_TRUE(searched["error"].get<std::string>().starts_with("Search request failed: ")) << searched;
  EXPECT_NE(matching(mapped_objects(app.pid()), {"libcurl"}), "");

  // A file named .pdf that is none: read with poppler, refused by it.
  std::filesystem::create_directories(app.data_home() / "Documents");
  std::ofstream(app.data_home() / "Documents" / "not.pdf") << "plain text";
  json read = ipc(app, "read_file", {{"path", "~/Documents/not.pdf"}});
  ASSERT_EQ(read["ok"], false) << read;
  EXPECT_NE(read["error"].get<std::string>().find("the file is not a readable PDF document"), std::string::npos)
      << read;
  objects = mapped_objects(app.pid());
  EXPECT_NE(matching(objects, {"memfd:lumra-pdf"}), "");
  EXPECT_NE(matching(objects, {"libpoppler"}), "");
  EXPECT_EQ(matching(objects, kImages), "");

  // A 1 x 1 PNG through an empty list of edits: decoded and encoded again.
  // (libvips brings its own PDF readers, so the PDF step comes first.)
  json edited = ipc(app, "apply_image_edits",
                    {{"imageBase64", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="},
                     {"operations", json::array()}});
  ASSERT_EQ(edited["ok"], true) << edited;
  EXPECT_TRUE(edited["value"].get<std::string>().starts_with("data:image/png;base64,"));
  objects = mapped_objects(app.pid());
  EXPECT_NE(matching(objects, {"memfd:lumra-images"}), "");
  EXPECT_NE(matching(objects, {"libvips"}), "");
  EXPECT_EQ(matching(objects, kWindow), "");
}

// The usage text ends the process before any module could be opened: the
// loader's own trace (kept in a file, whatever its size) names every object
// it mapped.
TEST(LoadedLibraries, TheUsageTextMapsNoneOfTheModules) {
  const std::filesystem::path trace = std::filesystem::path(::testing::TempDir()) / "usage-loader";
  AppProcess app({.env = {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", trace.string()}},
                  .args = {"--bogus"},
                  .wait_for_bridge = false});
  ASSERT_TRUE(app.wait(std::chrono::seconds(20)).has_value());
  const std::filesystem::path file = trace.string() + "." + std::to_string(app.pid());
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::filesystem::remove(file);
  ASSERT_NE(text.str().find("libsqlite3"), std::string::npos) << "the loader's trace was not read from " << file;
  std::vector<std::string> all = kWindow;
  all.insert(all.end(), kImages.begin(), kImages.end());
  all.insert(all.end(), kPdf.begin(), kPdf.end());
  all.insert(all.end(), kNet.begin(), kNet.end());
  for (const auto& part : all) EXPECT_EQ(text.str().find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace lumra::main
