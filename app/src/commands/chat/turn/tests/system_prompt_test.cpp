// The system prompt: which base, what is added, and the schema the model
// copies its calls from.
#include "commands/chat/turn/system_prompt.h"

#include <gtest/gtest.h>

#include "commands/chat/known_tools.h"
#include "commands/chat/tool_call_parser.h"

namespace lumra::chat::turn {
namespace {

// The legacy base as the builder should give it for the home /home/ann: placeholders filled in,
// then a blank line and the product facts. The V18 base is expected without those facts.
const std::string kLegacyBase =
    [] {
      std::string legacy(SYSTEM_PROMPT_LEGACY);
      // Each search starts again from the beginning, which ends because the replacement does not
      // contain the placeholder.
      for (size_t at; (at = legacy.find(HOME_DIR_PLACEHOLDER)) != std::string::npos;)
        legacy.replace(at, HOME_DIR_PLACEHOLDER.size(), "/home/ann");
      return legacy + "\n\n" + std::string(PRODUCT_FACTS);
    }();

TEST(SystemPrompt, CompositionTable) {
  const std::string v18(SYSTEM_PROMPT_V18);
  const std::string notes = "\n--- USER INSTRUCTIONS ---\nBe terse.";
  struct Case {
    bool v18;
    std::optional<std::string> scope;
    std::string notes;
    std::string want;
  };
  // The two bases join their parts differently. V18 adds the notes after one line break and skips
  // them when empty. Legacy with a scope puts two breaks before the notes even when they are
  // empty, so the row without notes has four in a row before the scope heading. The notes bring a
  // leading line break of their own.
  const Case cases[] = {
      {true, std::nullopt, "", v18},
      {true, std::nullopt, notes, v18 + "\n" + notes},
      {true, "Project Q", notes, v18 + "\n" + notes + "\n\nACTIVE SCOPE CONTEXT:\nProject Q"},
      {true, "Project Q", "", v18 + "\n\nACTIVE SCOPE CONTEXT:\nProject Q"},
      {true, "", "", v18 + "\n\nACTIVE SCOPE CONTEXT:\n"},  // an empty scope is still a scope
      {false, std::nullopt, "", kLegacyBase},
      {false, std::nullopt, notes, kLegacyBase + "\n" + notes},
      {false, "Project Q", notes, kLegacyBase + "\n\n" + notes + "\n\nACTIVE SCOPE CONTEXT:\nProject Q"},
      {false, "Project Q", "", kLegacyBase + "\n\n\n\nACTIVE SCOPE CONTEXT:\nProject Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v18=" << c.v18 << " scope=" << c.scope.value_or("<none>") << " notes=" << !c.notes.empty());
    // The choice is filled by position: caller's prompt, scope, notes, home directory. The
    // callback gives the same variant however often it is asked.
    EXPECT_EQ(build_system_prompt({std::nullopt, c.scope, c.notes, "/home/ann"}, [&] { return c.v18; }), c.want);
  }
}

TEST(SystemPrompt, ACallersPromptIsUsedAloneWithTheHomeDirectoryFilledIn) {
  // Two placeholders, one of them followed by a path, show that more than the first is replaced.
  // Scope and notes are set so that their absence from the result means something.
  PromptChoice choice{"Look in HOME_DIR_PLACEHOLDER and HOME_DIR_PLACEHOLDER/Desktop.", "Project Q",
                      "\n--- USER INSTRUCTIONS ---\nx", "/home/ann"};
  int asked = 0;
  // The comma expression counts the question before answering it, so the zero below proves that a
  // caller's prompt never consults the variant.
  EXPECT_EQ(build_system_prompt(choice, [&] { return ++asked, true; }), "Look in /home/ann and /home/ann/Desktop.");
  EXPECT_EQ(asked, 0);
}

TEST(SystemPrompt, TheVariantIsAskedForTheBaseAndAgainForTheComposition) {
  // Switching between the two questions gives the legacy base composed the
  // V18 way, as the environment said each time.
  bool answers[] = {false, true};
  int asked = 0;
  // The answers are used up in order and there are just two, so a third question would read past
  // the array.
  const std::string got = build_system_prompt({std::nullopt, "S", "", "/h"}, [&] { return answers[asked++]; });
  EXPECT_EQ(asked, 2);
  // Two line breaks before the scope heading are the V18 layout; the legacy one would leave four
  // here, as the notes are empty.
  EXPECT_TRUE(got.ends_with(std::string(PRODUCT_FACTS) + "\n\nACTIVE SCOPE CONTEXT:\nS"));
}

TEST(SystemPrompt, TheBuiltInPromptsSayThisComputerNotThisMac) {
  for (std::string_view prompt : {SYSTEM_PROMPT_V18, SYSTEM_PROMPT_LEGACY, PRODUCT_FACTS}) {
    // The search is case-sensitive and matches inside words: "machine" passes, but "Machine" at
    // the start of a sentence would fail.
    EXPECT_EQ(prompt.find("Mac"), std::string_view::npos);
    EXPECT_EQ(prompt.find("Apple"), std::string_view::npos);
  }
  EXPECT_TRUE(SYSTEM_PROMPT_V18.starts_with(
      "You are LUMRA, a local-first AI assistant running entirely on this computer. No data leaves this device. You "
      "have full, safe access to your workspace: files, documents, notes, spreadsheets, charts, diagrams, and "
      "presentations. You can search the web and your local library, and read web pages. You can perform real "
      "actions by calling tools.\n"));
  EXPECT_TRUE(SYSTEM_PROMPT_LEGACY.starts_with(
      "You are LUMRA, a local-first AI assistant running entirely on this computer. No data leaves this device.\n"));
  // The legacy constant must keep its placeholder, as the home directory is filled in when the
  // prompt is built. The V18 text has none.
  EXPECT_NE(SYSTEM_PROMPT_LEGACY.find("- The user's home directory is: HOME_DIR_PLACEHOLDER\n"), std::string_view::npos);
  EXPECT_EQ(SYSTEM_PROMPT_V18.find(HOME_DIR_PLACEHOLDER), std::string_view::npos);
}

// Splits without the line breaks. Blank lines are kept as empty strings, but a final line break
// adds no extra one: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The tool named by a schema line: its JSON object, which a note in
// brackets may follow.
std::string schema_tool(const std::string& line) {
  if (auto call = parse_tool_call_json(line)) return tool_call_name(*call);
  // Arguments may themselves contain " (", so each such place is tried from the left until the
  // text before it parses as a call.
  for (size_t cut = line.find(" ("); cut != std::string::npos; cut = line.find(" (", cut + 1))
    if (auto call = parse_tool_call_json(line.substr(0, cut))) return tool_call_name(*call);
  // An empty name matches no expected tool, so an unreadable schema line shows up in the
  // comparison of names.
  return "";
}

// The schema teaches one call per block, each naming a tool the tool check
// knows, in this order.
TEST(SystemPrompt, V18SchemaBlocksNameKnownToolsInOrder) {
  const std::vector<std::string> want = {
      "list_directory", "find_files", "read_file", "web_search", "read_url", "create_document", "edit_document",
      "append_to_document", "read_document", "list_documents", "list_scopes", "list_project_tasks",
      "delete_document", "embed_chart", "embed_diagram", "embed_spreadsheet", "create_note", "generate_chart",
      "generate_diagram", "create_chart_document", "create_diagram_document", "create_spreadsheet",
      "edit_spreadsheet", "read_spreadsheet", "analyze_data", "ask_user", "search_library", "read_documents",
      "parse_data", "export_pdf", "create_presentation", "edit_presentation", "read_presentation",
      "list_presentations", "delete_presentation", "embed_presentation"};
  const auto lines = lines_of(SYSTEM_PROMPT_V18);
  std::vector<std::string> names;
  // Written as i + 2 < size so that the two lines after the opening tag exist, without an unsigned
  // subtraction that could wrap on a short text.
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != "<tool_call>") continue;
    EXPECT_EQ(lines[i + 2], "</tool_call>") << lines[i + 1];
    names.push_back(schema_tool(lines[i + 1]));
  }
  // Comparing whole lists catches a missing, added, repeated or moved block alike, so a change to
  // the schema needs the same change in `want`.
  EXPECT_EQ(names, want);
  for (const auto& name : names) EXPECT_TRUE(is_known_tool(name)) << name;

  auto at = std::find(lines.begin(), lines.end(), "Behaviors:");
  ASSERT_NE(at, lines.end());
  int rules = 0;
  // Counting stops at the first line that does not start with "- ", so a rule wrapped onto a
  // second line or a blank line between rules would lower the count.
  for (++at; at != lines.end() && at->starts_with("- "); ++at) ++rules;
  EXPECT_EQ(rules, 17);
  EXPECT_NE(SYSTEM_PROMPT_V18.find("<tool_call>\n{\"name\": \"create_spreadsheet\", \"arguments\": {\"title\": \"...\", "
                                   "\"columns\": [\"Col1\",\"Col2\"], \"rows\": [[\"v1\",\"v2\"]]}}\n</tool_call>\n"
                                   "IMPORTANT: rows for create_spreadsheet must contain EVERY item"),
            std::string_view::npos);
  EXPECT_TRUE(SYSTEM_PROMPT_V18.ends_with("</tool_call>\n"));
}

TEST(SystemPrompt, LegacyListsThirtyFiveToolsWithAskUserLast) {
  const auto lines = lines_of(SYSTEM_PROMPT_LEGACY);
  auto at = std::find(lines.begin(), lines.end(), "Available tools:");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> names;
  for (++at; at != lines.end() && at->starts_with("- "); ++at) {
    // The first ": " ends the name, which starts after the "- ". In "- read_file: {...}" it is at
    // 11, so 9 characters from position 2 give read_file.
    const size_t colon = at->find(": ");
    names.push_back(at->substr(2, colon - 2));
    // Some lines show placeholders that are not JSON ("[...]"); all name
    // their tool first.
    EXPECT_TRUE(at->substr(colon + 2).starts_with("{\"name\": \"" + names.back() + "\"")) << *at;
  }
  // This has to stop the test on failure, because back() below needs a list that is not empty.
  ASSERT_EQ(names.size(), 35u);
  EXPECT_EQ(names.back(), "ask_user");
  EXPECT_EQ(std::find(names.begin(), names.end(), "list_scopes"), names.end());
  const auto after = [&](const char* a, const char* b) {
    return std::find(names.begin(), names.end(), a) + 1 == std::find(names.begin(), names.end(), b);
  };
  // These five must be direct neighbours. The V18 schema has them in another order, with
  // parse_data after read_documents, so the lists cannot share one expectation.
  EXPECT_TRUE(after("analyze_data", "parse_data") && after("parse_data", "search_library") &&
              after("search_library", "read_documents") && after("read_documents", "export_pdf"));
  EXPECT_NE(SYSTEM_PROMPT_LEGACY.find(
                "TOOLS:\nWhen you need to perform an action, first briefly acknowledge the request, then emit exactly "
                "ONE tool call in this format then STOP:\n\n<tool_call>\n{\"name\": \"TOOL_NAME\", \"arguments\": "
                "{\"param\": \"value\"}}\n</tool_call>\n\nAvailable tools:\n"),
            std::string_view::npos);
}

TEST(SystemPrompt, HomeDirectoryComesFromHomeThenThePasswordDatabase) {
  const char* saved = std::getenv("HOME");
  // Copied before HOME is changed, since the pointer from getenv may not survive a setenv.
  const std::string keep = saved ? saved : "";
  ::setenv("HOME", "/srv/ann", 1);
  EXPECT_EQ(home_directory_text(), "/srv/ann");
  ::setenv("HOME", "", 1);
  // An empty HOME counts as not set, so the password database is asked. The account running the
  // test needs a home directory there.
  const std::string from_passwd = home_directory_text();
  EXPECT_FALSE(from_passwd.empty());
  EXPECT_NE(from_passwd, "/srv/ann");
  // The environment belongs to the whole process, so later tests would see the change. A HOME that
  // was unset is removed again rather than left empty.
  if (saved) ::setenv("HOME", keep.c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace lumra::chat::turn
