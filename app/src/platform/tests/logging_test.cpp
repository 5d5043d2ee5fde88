/*
 * Checks how filter text turns into levels per module, how environment variables choose colour and
 * level, and how an installed log formats, filters and shares its output. The filter and option
 * tests call their functions directly and need no installed log. The InstalledLog tests send
 * output to a string stream and search the text. Installing is process-wide and works once, so the
 * fixture resets the log before and after each test.
 */
#include "platform/logging.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "test_support/scoped_env.h"

namespace lumra::log {
namespace {

using lumra::testing::ScopedEnv;

TEST(LogFilter, DirectiveTable) {
  struct Case {
    const char* text;
    bool parses;
    Level default_level;
  };
  // A part that names a module leaves the default level alone, so "lumra::mlx=debug" by itself
  // still gives info. One bad part rejects the whole text: "debug,=info" fails although "debug"
  // alone parses. The level in the rows that do not parse is never compared.
  const Case cases[] = {
      {"info", true, Level::info},       {"debug", true, Level::debug},
      {"TRACE", true, Level::trace},     {"warn", true, Level::warn},
      {"error", true, Level::err},       {"off", true, Level::off},
      {"lumra::mlx=debug,warn", true, Level::warn},
      {"lumra::mlx=debug", true, Level::info},
      {"", false, Level::info},          {"loud", false, Level::info},
      {"debug,=info", false, Level::info}, {"lumra::mlx=noisy", false, Level::info},
  };
  for (const auto& c : cases) {
    auto filter = parse_filter(c.text);
    ASSERT_EQ(filter.has_value(), c.parses) << c.text;
    if (filter) {
      EXPECT_EQ(filter->default_level, c.default_level) << c.text;
    }
  }
}

TEST(LogFilter, LongestModulePrefixWins) {
  auto filter = parse_filter("warn,lumra=info,lumra::mlx=debug");
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->level_for("lumra::mlx"), Level::debug);
  // Both "lumra" and "lumra::mlx" are prefixes of this module; the longer one decides, so the
  // level is debug and not info.
  EXPECT_EQ(filter->level_for("lumra::mlx::llama"), Level::debug);
  EXPECT_EQ(filter->level_for("lumra::state"), Level::info);
  EXPECT_EQ(filter->level_for("lumra_other"), Level::warn);  // not a path prefix
  EXPECT_EQ(filter->level_for("httplib"), Level::warn);
}

TEST(LogOptions, FromEnvironment) {
  struct Case {
    std::optional<std::string> no_color, level;
    bool colour;
    Level default_level;
  };
  // The last row shows that a level text that does not parse is no error here: the options fall
  // back to info.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, Level::info},
      {"1", std::nullopt, false, Level::info},
      {"", std::nullopt, true, Level::info},  // present but empty leaves colours on
      {std::nullopt, "debug", true, Level::debug},
      {std::nullopt, "not a filter", true, Level::info},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("NO_COLOR", c.no_color);
    env.set("SPDLOG_LEVEL", c.level);
    auto options = options_from_env();
    EXPECT_EQ(options.colour, c.colour);
    EXPECT_EQ(options.filter.default_level, c.default_level);
  }
}

class InstalledLog : public ::testing::Test {
 protected:
  void SetUp() override { reset_for_tests(); }
  void TearDown() override { reset_for_tests(); }
  std::ostringstream out;
  // The text must parse, because the result is dereferenced without a check. The sink keeps a
  // reference to out, which is a fixture member and so still exists when TearDown resets the log.
  Status install_with(const char* filter_text) {
    Options options;
    options.colour = false;
    options.filter = *parse_filter(filter_text);
    return install(options, std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
  }
};

TEST_F(InstalledLog, LineLayoutAndFilter) {
  ASSERT_TRUE(install_with("info"));
  get("lumra::lib")->info("LUMRA AI started");
  get("lumra::lib")->debug("hidden");
  std::string text = out.str();
  // The match begins at the Z before the level, so whatever the line holds before that is not
  // checked.
  EXPECT_NE(text.find("Z info lumra::lib: LUMRA AI started"), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST_F(InstalledLog, SecondInstallFails) {
  ASSERT_TRUE(install_with("info"));
  auto second = install_with("info");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Unable to install global subscriber");
}

TEST_F(InstalledLog, PlainInterfacePassesTheSameFilter) {
  ASSERT_TRUE(install_with("warn"));
  // These calls go through spdlog's default logger and not through get(), so install must have put
  // the filter and sink there too.
  spdlog::info("plain info");
  spdlog::warn("plain warning");
  EXPECT_EQ(out.str().find("plain info"), std::string::npos);
  EXPECT_NE(out.str().find("plain warning"), std::string::npos);
}

TEST_F(InstalledLog, LoggersThatLibrariesRegisterShareTheFacility) {
  // Registered before the facility is installed: moved over at install.
  auto early = std::make_shared<spdlog::logger>("early_lib");
  // This logger is built without a sink, so its line can reach out only if install gives it one.
  spdlog::register_logger(early);
  ASSERT_TRUE(install_with("info"));
  early->info("from early");
  // A clone of the default logger made later shares its sink and format.
  auto late = spdlog::default_logger()->clone("late_lib");
  spdlog::register_logger(late);
  late->info("from late");
  EXPECT_NE(out.str().find("info early_lib: from early"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("info late_lib: from late"), std::string::npos) << out.str();
}

TEST_F(InstalledLog, ChildLinesCarryTheirPrefixAndLevel) {
  ASSERT_TRUE(install_with("info"));
  child_line(Child::ModelServer, "loading model");
  child_line(Child::Relay, "relay chatter");
  EXPECT_NE(out.str().find("info lumra::mlx::llama: llama-server: loading model"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("sdar-server"), std::string::npos);  // debug, filtered out

  // Without this reset the next install would be refused as a second one.
  reset_for_tests();
  // Emptying the stream makes sure the search below finds a line written under the debug filter.
  out.str("");
  ASSERT_TRUE(install_with("debug"));
  child_line(Child::Relay, "relay chatter");
  EXPECT_NE(out.str().find("debug lumra::mlx::relay: sdar-server: relay chatter"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace lumra::log
