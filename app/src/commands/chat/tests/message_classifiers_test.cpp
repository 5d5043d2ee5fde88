/*
 * Pins down the phrase rules that sort a user's message before or around a model round: canned
 * small talk, web research, unclear scope, document edits, long answers and casual chat. Most
 * cases are tables of a message and its expected answer, with near misses beside the hits, since a
 * phrase rule fails most easily by matching too much. Two further groups check which tool calls
 * count as harmless looks around the workspace and how an environment variable switches the prompt
 * mode.
 */
#include "commands/chat/message_classifiers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "commands/tools/tool_table.h"

namespace lumra::chat {
namespace {

TEST(SmallTalkReply, CannedRepliesForGreetingsThanksAndGoodbyes) {
  // The near misses matter most: a greeting or thanks followed by a request gets no canned reply,
  // or the request would be lost. "history of rome" begins with the letters of "hi" but not with
  // the word. The two padded cases mark the length limit: 3 + 37 = 40 characters still get a
  // reply, 41 do not.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Thanks!!", "You're welcome! Anything else I can help with?"},
      {"  thank   YOU ", "You're welcome! Anything else I can help with?"},
      {"Hello there, friend", "Hey! What can I help you with?"},
      {"hello there my good friend", std::nullopt},
      {"thanks, open my file", std::nullopt},
      {"Good   Morning :)", "Hey there! What can I help you with?"},
      {"see you later!", "Goodbye! Reach out anytime."},
      {"What's up?", "I'm good, thanks for asking! What can I help you with?"},
      {"hey, find my notes", std::nullopt},
      {"", std::nullopt},
      {"?!...", std::nullopt},
      {"hi " + std::string(38, 'a'), std::nullopt},  // 41 characters
      {"hi " + std::string(37, 'a'), "Hey! What can I help you with?"},
      {"history of rome", std::nullopt},
  };
  for (const auto& [message, reply] : cases) EXPECT_EQ(small_talk_reply(message), reply) << message;
}

TEST(IsWebResearch, TopicWordsAndPersonCues) {
  // A mention of the user's own project, document or workspace outweighs the topic words: "latest
  // news" alone points to the web, but not in a request to update "my document".
  const std::vector<std::pair<std::string, bool>> cases = {
      {"who are the top AI podcasters", true},
      {"who is the best person in my project", false},
      {"update my document with the latest news", false},
      {"top experts", true},
      {"what is the capital of France", false},
      {"best people for my workspace", false},
      {"Latest NEWS on fusion", true},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(is_web_research(message), expected) << message;
}

TEST(IsAmbiguousScope, ExternalLookingWithoutAPlace) {
  EXPECT_TRUE(is_ambiguous_scope("find the best coffee places"));
  // Naming the folder settles where to look, so the same request is no longer ambiguous.
  EXPECT_FALSE(is_ambiguous_scope("find the best coffee places in my folder"));
  EXPECT_FALSE(is_ambiguous_scope("top experts"));  // that is web research
  EXPECT_FALSE(is_ambiguous_scope("summarise the attached text"));
}

TEST(WebQueryFrom, DropsFillerAndBoundsLength) {
  EXPECT_EQ(web_query_from("can you find me podcasts about gardening"), "podcasts about gardening");
  EXPECT_EQ(web_query_from("Can you list news"), "Can you list news");
  const std::string long_message(200, 'q');
  // The limit is 120 bytes with the dots: 117 of the 200 letters stay and "..." fills the last
  // three.
  EXPECT_EQ(web_query_from(long_message), std::string(117, 'q') + "...");
  // The cut moves back to a character boundary.
  std::string wide = std::string(116, 'a') + "\xC3\xA9" + std::string(10, 'b');
  // The two-byte character takes bytes 116 and 117, so a cut at 117 would split it. It is left out
  // whole, and the result has 116 + 3 = 119 bytes.
  EXPECT_EQ(web_query_from(wide), std::string(116, 'a') + "...");
}

TEST(EditAndLengthClassifiers, PhraseTables) {
  EXPECT_TRUE(implies_doc_edit("I've ADDED the section"));
  EXPECT_FALSE(implies_doc_edit("Nothing changed"));
  EXPECT_TRUE(requests_doc_edit("Add a short bio"));
  EXPECT_FALSE(requests_doc_edit("what time is it"));
  EXPECT_TRUE(is_long_form_request("Write a DETAILED essay"));
  EXPECT_FALSE(is_long_form_request("one line please"));
  EXPECT_TRUE(is_list_expansion_request("give me every conference"));
  EXPECT_TRUE(is_list_expansion_request("I need a laptop"));  // "top" inside a word
  EXPECT_FALSE(is_list_expansion_request("hello"));
  EXPECT_TRUE(is_casual_message("how is the weather"));
  EXPECT_FALSE(is_casual_message("show me the weather file"));
}

TEST(IsCasualProbe, ReadOnlyProbeTools) {
  using nlohmann::json;
  // "action" wins over "name" when a call carries both, so the creating tool named here does not
  // count.
  EXPECT_TRUE(is_casual_probe(json{{"action", "list_documents"}, {"name", "create_document"}}));
  EXPECT_FALSE(is_casual_probe(json{{"name", "create_document"}}));
  EXPECT_TRUE(is_casual_probe(json{{"name", "read_file"}}));
  // A name that is not a string, or a call that is not an object, must give false rather than
  // throw.
  EXPECT_FALSE(is_casual_probe(json{{"name", 5}}));
  EXPECT_FALSE(is_casual_probe(json::array({"read_file"})));
}

// The probes are the nine looks around the workspace, and no other name a
// call may carry (the executor's aliases and the refused names included).
TEST(IsCasualProbe, ExactlyTheLooksAroundTheWorkspace) {
  // Asks about the name of each entry in the tool table and compares whole sets, so a probe too
  // many fails as well as one too few.
  std::set<std::string> probes;
  for (const tools::ToolFacts& facts : tools::TOOL_FACTS)
    if (is_casual_probe(nlohmann::json{{"name", facts.name}})) probes.insert(std::string(facts.name));
  // Names that may be absent from the tool table are not reached by the loop above, so they are
  // asked for directly.
  for (const char* name : {"execute_code", "edit_image", "READ_FILE", ""})
    EXPECT_FALSE(is_casual_probe(nlohmann::json{{"name", name}})) << name;
  EXPECT_EQ(probes, (std::set<std::string>{"find_files", "list_directory", "list_documents", "list_presentations",
                                            "list_project_tasks", "list_scopes", "read_document", "read_file",
                                            "read_spreadsheet"}));
}

TEST(LumraV18Mode, FalseOnlyForExactlyZero) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {nullptr, true}, {"0", false}, {"00", true}, {"false", true}, {"", true}, {"1", true}};
  // The variable changes between calls within one process, so the mode has to be read afresh each
  // time; a value cached on the first call would fail here. nullptr stands for an unset variable.
  for (const auto& [value, expected] : cases) {
    if (value)
      ::setenv("LUMRA_PROMPT_V18", value, 1);
    else
      ::unsetenv("LUMRA_PROMPT_V18");
    // Streaming a null char pointer is undefined, hence the substitute text.
    EXPECT_EQ(lumra_v18_mode(), expected) << (value ? value : "(unset)");
  }
  ::unsetenv("LUMRA_PROMPT_V18");
}

}  // namespace
}  // namespace lumra::chat
