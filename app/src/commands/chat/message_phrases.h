/*
 * Supplies the constant phrases and canned replies that drive the message tests. Most tables
 * answer a yes-or-no question by one substring hit, but the person cues are counted, the filler
 * phrases are cut out of the text, and the small-talk and greeting tables are compared with whole
 * messages or words. Entries must be lower-case wherever the text is lower-cased first. Each array
 * states its size: a count that is too small does not compile, and one that is too large leaves
 * empty phrases at the end.
 */
#pragma once
// The fixed English phrase tables the chat agent's message tests use. They
// are compared as plain substrings of lower-cased text, so a phrase is also
// found inside longer words ("now" inside "know").
#include <array>
#include <string_view>

namespace lumra::chat {

// A hit rules out both small talk and a casual message. "whats in" is needed beside "what's in"
// because small-talk text has lost its apostrophes.
inline constexpr std::array<std::string_view, 31> TASK_WORDS = {
    "file",     "folder",  "directory",    "open",         "find",      "show",
    "list",     "read",    "print",        "save",         "create",    "delete",
    "rename",   "document", "spreadsheet", "presentation", "chart",     "desktop",
    "download", "project", "workspace",    "note",         "pdf",       "image",
    "picture",  "screenshot", "search",    "tell me about", "what's in", "whats in",
    "where is",
};

struct SmallTalkEntry {
  // Must be in normalised form, lower-case with single spaces and no punctuation, and at most 40
  // characters, or it cannot match.
  std::string_view message;
  std::string_view reply;
};

inline constexpr std::string_view THANKS_REPLY = "You're welcome! Anything else I can help with?";
inline constexpr std::string_view GOODBYE_REPLY = "Goodbye! Reach out anytime.";
inline constexpr std::string_view HOW_ARE_YOU_REPLY =
    "I'm good, thanks for asking! What can I help you with?";
inline constexpr std::string_view TIME_OF_DAY_REPLY = "Hey there! What can I help you with?";
inline constexpr std::string_view GREETING_REPLY = "Hey! What can I help you with?";

// Compared for equality, so "good morning" is answered but "good morning team" is not. The order
// of entries has no effect while the messages stay distinct.
inline constexpr std::array<SmallTalkEntry, 25> SMALL_TALK_REPLIES = {{
    {"ty", THANKS_REPLY},
    {"thx", THANKS_REPLY},
    {"thanks", THANKS_REPLY},
    {"thank u", THANKS_REPLY},
    {"thank you", THANKS_REPLY},
    {"bye", GOODBYE_REPLY},
    {"see ya", GOODBYE_REPLY},
    {"goodbye", GOODBYE_REPLY},
    {"bye bye", GOODBYE_REPLY},
    {"see you", GOODBYE_REPLY},
    {"good night", GOODBYE_REPLY},
    {"talk later", GOODBYE_REPLY},
    {"see you later", GOODBYE_REPLY},
    {"have a good one", GOODBYE_REPLY},
    {"how r u", HOW_ARE_YOU_REPLY},
    {"whats up", HOW_ARE_YOU_REPLY},
    {"what is up", HOW_ARE_YOU_REPLY},
    {"how are you", HOW_ARE_YOU_REPLY},
    {"hows it going", HOW_ARE_YOU_REPLY},
    {"how are you doing", HOW_ARE_YOU_REPLY},
    {"how have you been", HOW_ARE_YOU_REPLY},
    {"how are you today", HOW_ARE_YOU_REPLY},
    {"good morning", TIME_OF_DAY_REPLY},
    {"good evening", TIME_OF_DAY_REPLY},
    {"good afternoon", TIME_OF_DAY_REPLY},
}};

// Compared with the whole first word, so "history" is not taken for "hi".
inline constexpr std::array<std::string_view, 7> GREETING_WORDS = {
    "hi", "yo", "hey", "sup", "hello", "howdy", "greetings"};

// A hit here only counts together with one from LOCAL_REFERENCE_PHRASES: "write a report on
// trending topics" names an object but remains web research.
inline constexpr std::array<std::string_view, 10> LOCAL_OBJECT_WORDS = {
    "document", "note",        "file",         "folder", "project",
    "workspace", "spreadsheet", "presentation", "chart",  "report",
};

// The trailing space in "my " keeps out "myth", though a word ending in those letters, such as
// "economy ", still matches.
inline constexpr std::array<std::string_view, 10> LOCAL_REFERENCE_PHRASES = {
    "my ",          "our ",         "this document", "this note",   "this file",
    "this spreadsheet", "this project", "that report", "that note", "that document",
};

// One hit is enough for web research unless the message refers to a local object.
inline constexpr std::array<std::string_view, 14> WEB_TOPIC_WORDS = {
    "podcast",  "podcasts",     "news",    "voices",  "influencer", "influencers", "trending",
    "social media", "twitter",  "youtube", "substack", "linkedin",  "follow",      "latest",
};

// Each entry found adds one and two are needed, so nested entries weigh more: "experts" also
// contains "expert" and reaches two alone.
inline constexpr std::array<std::string_view, 18> WEB_PERSON_CUES = {
    "top",     "best",    "today",  "current", "now",      "experts",
    "leaders", "thinkers", "people in", "who are", "who's", "who is",
    "expert",  "people",  "credible", "bio",    "link",     "subject matter",
};

// Consulted after the topic words, so "news for the project" is still web research, while "best
// people for the project" is not.
inline constexpr std::array<std::string_view, 6> LOCAL_HINTS = {
    "my ", "project", "spreadsheet", "workspace", "folder", "scope"};

inline constexpr std::array<std::string_view, 12> QUERY_FILLER_PHRASES = {
    "can you", "could you", "please",  "find me", "give me",   "make me",
    "help me", "i need",    "i want",  "create a", "create me", "do you know",
};

// Matched against the model's reply, not the user's message. "here are the" counts as a claim even
// with no verb of editing.
inline constexpr std::array<std::string_view, 23> EDIT_CLAIM_PHRASES = {
    "i'll add",      "i will add",      "i've added",             "i have added",
    "i added",       "added to the document", "added to the doc", "add them to",
    "add it to",     "i'll write",      "i will write",           "i've written",
    "i wrote",       "written to the document", "here they are",  "here are the",
    "i've updated",  "i updated",       "updated the document",   "appended",
    "i'll include",  "i'll put",        "into the document",
};

// The space in "add " keeps "address" from matching. "the doc" and "bio" already cover the longer
// phrases that contain them.
inline constexpr std::array<std::string_view, 16> EDIT_REQUEST_PHRASES = {
    "add ",             "write ",          "append",           "bio",
    "link to the document", "link to this document", "into the document", "to the document",
    "to this document", "in the document", "revise",           "update the document",
    "edit the document", "edit this document", "the doc",      "short bio",
};

inline constexpr std::array<std::string_view, 15> LONG_FORM_PHRASES = {
    "full report",  "detailed",     "comprehensive",    "in depth",        "in-depth",
    "thorough",     "extensive",    "essay",            "deep dive",       "write a report",
    "create a report", "write a document", "write an article", "cover",    "all the",
};

// Short entries reach far: "all" is also found in "small" and "call".
inline constexpr std::array<std::string_view, 18> LIST_REQUEST_WORDS = {
    "all",        "every",    "each",   "list",   "list of", "top",
    "best",       "rank",     "find all", "them all", "conferences", "meetings",
    "events",     "people",   "voices", "places", "companies", "everyone",
};

}  // namespace lumra::chat
