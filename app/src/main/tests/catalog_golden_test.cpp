// The catalogue and the answers to wrong arguments, compared with a file
// written down once: a change to a command's name, mode, declared
// arguments or to any argument error text the page can see shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "main/command_families.h"
#include "dispatch/dispatcher.h"

namespace lumra::dispatch {
namespace {

using nlohmann::json;

// These spellings are part of the golden file, so changing one changes the line of each command
// that declares such an argument.
const char* kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return "text";
    case ArgKind::OptText: return "text?";
    case ArgKind::Bool: return "bool";
    case ArgKind::OptBool: return "bool?";
    case ArgKind::OptU32: return "u32?";
    case ArgKind::OptU64: return "u64?";
    case ArgKind::Json: return "json";
    case ArgKind::OptJson: return "json?";
    case ArgKind::OptTexts: return "texts?";
    case ArgKind::Jsons: return "jsons";
    case ArgKind::Record: return "record";
  }
  // The switch has no default, which lets a compiler that checks enum switches point out a new
  // kind; until it gets a name it would print as this mark.
  return "?";
}

// A value each kind accepts, or nothing where leaving the key out is valid.
std::optional<json> valid_value(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return json("t");
    case ArgKind::Bool: return json(true);
    case ArgKind::Json:
    case ArgKind::Record: return json::object();
    case ArgKind::Jsons: return json::array();
    // The optional kinds end here, and their keys are simply left out of the payload.
    default: return std::nullopt;
  }
}

// What is sent in place of one argument; nullopt leaves the key out.
const std::pair<const char*, std::optional<json>> kProbes[] = {
    {"absent", std::nullopt},
    {"null", json(nullptr)},
    {"false", json(false)},
    {"7", json(7)},
    {"-1", json(-1)},
    {"4294967296", json(4294967296ull)},
    {"2.5", json(2.5)},
    {"\"s\"", json("s")},
    {"[]", json::array()},
    {"[1]", json::array({1})},
    {"[\"a\"]", json::array({"a"})},
    {"{}", json::object()},
};

// Would the catalogue's checks let this payload through to the body?
bool accepted(const CommandInfo& info, const Payload& payload) {
  // Runs the declared checks in order and stops at the first that refuses, without going through
  // the dispatcher.
  Args args(info.name, payload);
  for (const auto& decl : info.args)
    if (!args.check(decl)) return false;
  return true;
}

// Sends one call and waits for its answer. The prefix keeps three outcomes apart: `refused` for a
// name the dispatcher does not know, `error` for a failed call and `ok` for a result.
std::string answer_of(Dispatcher& dispatcher, const std::string& name, Payload payload) {
  std::promise<Answer> promise;
  auto future = promise.get_future();
  if (!dispatcher.invoke(name, std::move(payload), [&](Answer a) { promise.set_value(std::move(a)); }))
    return "refused: " + command_not_found(name);
  Answer answer = future.get();
  return answer ? "ok: " + answer->dump() : "error: " + answer.error();
}

// Only payloads the checks refuse are sent, so no body ever runs here.
std::string rejection(Dispatcher& dispatcher, const CommandInfo& info, Payload payload) {
  // This test must come before the call: an accepted payload would start the real command, with
  // whatever it does to files or the network.
  if (accepted(info, payload)) return "accepted";
  return answer_of(dispatcher, std::string(info.name), std::move(payload));
}

// Writes the catalogue first, one line for each command, then the probe results for each command
// with arguments, and last the answers to unknown names. The order follows the catalogue, so
// moving a command changes the text too.
std::string render(Dispatcher& dispatcher) {
  std::ostringstream out;
  for (const auto& info : command_catalog()) {
    out << info.name << ' ' << (info.mode == Mode::Now ? "now" : "task");
    for (const auto& decl : info.args) out << ' ' << decl.key << ':' << kind_name(decl.kind);
    out << '\n';
  }
  for (const auto& info : command_catalog()) {
    // With no declared argument there is no key to probe.
    if (info.args.empty()) continue;
    out << '\n' << info.name << '\n';
    for (std::size_t i = 0; i < info.args.size(); ++i) {
      // Earlier arguments get valid values so that the checks get as far as argument `i`; later
      // ones stay out. For texts `a` and `b` declared in that order, the probes of `b` carry `a`
      // as "t", while a good value for `a` shows the error for the missing `b`.
      json before = json::object();
      for (std::size_t j = 0; j < i; ++j)
        if (auto v = valid_value(info.args[j].kind)) before[std::string(info.args[j].key)] = *v;
      for (const auto& [label, probe] : kProbes) {
        // A fresh copy for each probe, so one value does not leak into the next.
        json payload = before;
        if (probe) payload[std::string(info.args[i].key)] = *probe;
        out << "  " << info.args[i].key << '=' << label << " -> "
            << rejection(dispatcher, info, Payload::json(std::move(payload))) << '\n';
      }
    }
    out << "  (bytes) -> " << rejection(dispatcher, info, Payload::bytes("raw")) << '\n';
    out << "  (array) -> " << rejection(dispatcher, info, Payload::json(json::array())) << '\n';
  }
  out << '\n';
  // Near misses of a real name, by a capital letter and by a trailing space, then the empty name
  // and a plugin-style one. The dump puts quotes around them, so the space and the empty name can
  // be seen in the file.
  for (const char* name : {"get_Notes", "get_notes ", "", "plugin:event|listen"})
    out << json(name).dump() << " -> " << answer_of(dispatcher, name, Payload::json(json::object())) << '\n';
  return out.str();
}

TEST(CatalogGolden, CommandsAndArgumentErrorsAreUnchanged) {
  state::Runtime runtime;
  Dispatcher dispatcher(main::build_command_table(), runtime);
  const std::string actual = render(dispatcher);

  const char* source = std::getenv("LUMRA_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const auto golden_path = std::filesystem::path(source) / "app/src/main/tests/catalog_golden.txt";
  std::ifstream golden_file(golden_path, std::ios::binary);
  std::stringstream golden;
  golden << golden_file.rdbuf();
  if (golden.str() == actual) return;
  // Beside the test, for a diff against the committed file.
  const auto written = std::filesystem::current_path() / "catalog_golden.actual.txt";
  std::ofstream(written, std::ios::binary) << actual;
  std::istringstream want(golden.str()), got(actual);
  std::string want_line, got_line;
  // Walks both texts together and reports only the first difference; the written file has the
  // rest. The side that runs out first shows as "(end)".
  for (int line = 1;; ++line) {
    const bool more_want = static_cast<bool>(std::getline(want, want_line));
    const bool more_got = static_cast<bool>(std::getline(got, got_line));
    if (!more_want && !more_got) break;
    if (more_want != more_got || want_line != got_line) {
      ADD_FAILURE() << golden_path.string() << ":" << line << " differs (whole answer in " << written.string()
                    << ")\n  expected: " << (more_want ? want_line : "(end)")
                    << "\n  actual:   " << (more_got ? got_line : "(end)");
      return;
    }
  }
  // `getline` drops the newline and nothing else, so equal lines in unequal texts mean that one
  // side lacks the last newline: "a\n" and "a" both read as the single line "a".
  ADD_FAILURE() << "differs only in line ends; whole answer in " << written.string();
}

}  // namespace
}  // namespace lumra::dispatch
