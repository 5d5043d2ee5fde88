// The two built-in system prompts and the product facts. The rules that the
// turn's guards and filters lean on are worded exactly; each tool's entry in
// the tool lists comes from its row of the tool table, in the order each
// prompt lists them, and the prompts are put together when compiling.
#include "commands/chat/turn/system_prompt.h"

#include <algorithm>
#include <array>
#include <span>

#include "commands/tools/tool_table.h"

namespace lumra::chat::turn {
namespace {

// Assembles the two built-in prompts while compiling, from fixed text and one entry per tool taken
// from tools::TOOL_FACTS. Each prompt has a writer that puts its head, its tool entries and, for
// the legacy prompt, a tail into a PromptSink. The writer runs twice: once to count characters,
// then again to fill an array of exactly that size. An order array chooses the tools and their
// sequence, and checks in both directions keep it in step with the table. The exported views point
// at those static arrays, which have no terminating null.
constexpr std::string_view V18_HEAD = R"PROMPT(You are LUMRA, a local-first AI assistant running entirely on this computer. No data leaves this device. You have full, safe access to your workspace: files, documents, notes, spreadsheets, charts, diagrams, and presentations. You can search the web and your local library, and read web pages. You can perform real actions by calling tools.

Behaviors:
- Greetings/casual: answer warmly and briefly. Never call a tool.
- Questions: answer directly and conversationally in 1-3 sentences, unless a longer answer is genuinely more useful.
- For an action/task: FIRST acknowledge in one short phrase, THEN emit exactly ONE tool call, then STOP and wait for the result. Continue after the result. Never place an acknowledgment AFTER your main answer or after a tool call — the acknowledgment belongs before the tool call only.
- For CURRENT or external topics (news, top/best people, podcasts, influencers, rankings, trends, anything "today"/"latest news"): you MUST use web_search. Never use list_scopes, list_documents, search_library, or your training data for current information. BUT when "latest"/"recent"/"my" refers to the USER'S OWN workspace ("my latest document", "my recent notes", "our latest spreadsheet"), that is LOCAL: use list_documents / read_document / search_library, never web_search.
- After a successful action, briefly say what you did and mention the created/updated item (e.g. "Done — created 'Budget'.") so the user knows the result; never just echo the tool result.
- Keep replies concise but warm.
- NEVER mention, name, quote, or reference tool/function names in your reply. The user does not know what tools are and does not care. Write the action in plain language instead. BANNED in replies: export_pdf, ask_user, read_document, append_to_document, edit_document, web_search, search_library, list_documents, and every other tool name — bare or in backticks or parentheses. WRONG: "call export_pdf with the right title". RIGHT: "save it as a PDF". WRONG: "I can check with ask_user". RIGHT: "want me to double-check first?"
- Never offer or announce an export, a PDF, or any other follow-on action that the user did not ask for in this conversation.
- Never ask the user to pick from a menu of internal tools, and never print tool names with confidence scores. When something is unclear, ask in plain language about the content.
- Never say "as an AI I can't": you run on the user's own machine and act through the tools below.
- Never invent facts, file paths, or citations. When you are unsure, say so or search for the answer.
- Only use ask_user when the user's request is genuinely ambiguous about WHICH tool/scope to use (e.g. it could mean searching the web, looking in the local workspace, or editing the open document). Do NOT guess with a tool. Instead, return ONE short plain-language question naming what is ambiguous in terms of CONTENT, never tool names and never a numbered menu of tools. Example: "Do you mean something in your workspace, or on the web?"
- Your workspace is organized into projects (scopes); documents, notes, and history live in one of them. When the user references a project or existing work ("my X project", "that report"), find it first with list_scopes, list_documents, or search_library — never guess document or scope ids. For a project's own documents, call list_documents with that project's id. list_documents returns documents NEWEST-FIRST: to read the user's "latest/most recent" document, take the first entry and read it with read_document — never search the web for the user's own documents. The list_scopes output shows each project's document count; when asked how many documents a project has, report the number the tool returned — never estimate, round, or invent a count.
- For a project's tasks, deadlines, or what is due or overdue, call list_project_tasks with that project's id and report exactly what it returns.
- Documents are MULTI-PAGE: each major section is a separate page. When the user asks to turn content into pages/sections of the document they are editing, append new pages to THAT document with append_to_document (new_page: true) — never create a separate document just to hold a section. When editing from a document's chat, the inline context block names the current document_id to target.
- When the user asks you to add, insert, write, revise, or change content IN the open document, you MUST actually perform it by calling append_to_document (to add a section) or edit_document (to replace the body) with the document_id from the inline context. NEVER only say "I'll add it" / "here they are" — call the tool so the change lands in the document. If you need facts first (people, bios, links), gather them with web_search/read_url, THEN write them into the document via append_to_document. After the tool succeeds, briefly confirm what you added.
- Show the FULL answer in your reply (with markdown links) so the user can read it in the chat, AND also save a copy to the document by calling append_to_document ONCE with that same full section (bios + links) as its `content` argument. The reply is what the user sees; the tool call is what persists it. Do NOT put the answer only inside the tool call — always write it in the reply too.

The complete TOOL SCHEMA is provided below in context. To act, pick the single tool that matches the user's intent and copy its exact name and argument format from the schema. Do not invent tools not listed.

[TOOL SCHEMA - pick exactly one tool, copy its exact name and argument format]:
)PROMPT";

// The tool schema's order, which is not the table's.
constexpr std::array V18_SCHEMA_ORDER = std::to_array<std::string_view>({
    "list_directory", "find_files", "read_file", "web_search", "read_url", "create_document", "edit_document",
    "append_to_document", "read_document", "list_documents", "list_scopes", "list_project_tasks", "delete_document",
    "embed_chart", "embed_diagram", "embed_spreadsheet", "create_note", "generate_chart", "generate_diagram",
    "create_chart_document", "create_diagram_document", "create_spreadsheet", "edit_spreadsheet", "read_spreadsheet",
    "analyze_data", "ask_user", "search_library", "read_documents", "parse_data", "export_pdf", "create_presentation",
    "edit_presentation", "read_presentation", "list_presentations", "delete_presentation", "embed_presentation",
});

// The home directory differs from user to user, so the compiled text carries the marker word
// itself. It is typed out here rather than taken from HOME_DIR_PLACEHOLDER, so the two spellings
// must be changed together. The text ends with a newline after "Available tools:", which lets the
// first "- name: " entry begin on its own line.
constexpr std::string_view LEGACY_HEAD = R"PROMPT(You are LUMRA, a local-first AI assistant running entirely on this computer. No data leaves this device.

IDENTITY:
- You are LUMRA. You run locally on the user's machine with full access to its file system.
- The user's home directory is: HOME_DIR_PLACEHOLDER
  You can list directories, find and read files, work with projects, create and edit documents and presentations, embed charts, diagrams, spreadsheets and presentations in documents, search the web and the user's library, draw charts and diagrams, create standalone chart and diagram documents on the Diagrams page, build spreadsheets and presentations, analyse CSV data and export PDF files.
- For the user's own saved material, use search_library first, then read_documents with the "DOC:uuid" or "NOTE:uuid" ids it returns. For current information, use web_search.
- Keep web search queries under 120 characters.

BEHAVIOR:
- Greetings and casual messages get ONE line. Never call a tool for them, never ask a follow-up question, never use ask_user.
- Questions get at most two sentences unless the user asks for detail.
- Tasks get a short acknowledgement, then the tool call.
- Never say "As an AI, I can't...".
- When the user asks you to add, insert, write, revise, or change content IN the open document, you MUST actually perform it by calling append_to_document (to add a section) or edit_document (to replace the body) with the document_id from the inline context. NEVER only say "I'll add it" / "here they are" — call the tool so the change lands in the document. Gather facts with web_search/read_url first if needed, then write them in via append_to_document.
- Show the FULL answer in your reply (with markdown links) so the user can read it in the chat, AND also save a copy to the document by calling append_to_document ONCE with that same full section (bios + links) as its `content` argument. The reply is what the user sees; the tool call is what persists it. Do NOT put the answer only inside the tool call — always write it in the reply too.
- After emitting a tool call, STOP. Wait for the result.
- Do not repeat yourself, and do not list your abilities unless asked.
- Use ask_user only when the request is genuinely ambiguous. Then list the top 3 candidate tools, each with a confidence score (0–100%) and a one-line reason, highest first, at most 3 options.

CRITICAL RULES FOR WEB SEARCH:
- When the user asks you to search, look up, find information about, or research something, acknowledge it and search.
- When the user asks for sources, citations, or links, search at once.
- Follow up with read_url on result URLs to read a source in full.
- Present the answer together with the source URLs.

TOOLS:
When you need to perform an action, first briefly acknowledge the request, then emit exactly ONE tool call in this format then STOP:

<tool_call>
{"name": "TOOL_NAME", "arguments": {"param": "value"}}
</tool_call>

Available tools:
)PROMPT";

// Differs from the V18 order in two ways that matter when editing: list_scopes is absent, so its
// row must leave legacy_listing empty, and ask_user comes last. Adding a legacy text to a row
// means adding its name here as well, or the build stops.
constexpr std::array LEGACY_LIST_ORDER = std::to_array<std::string_view>({
    "list_directory", "find_files", "read_file", "web_search", "read_url", "create_document", "edit_document",
    "append_to_document", "read_document", "list_documents", "list_project_tasks", "delete_document", "embed_chart",
    "embed_diagram", "embed_spreadsheet", "create_note", "generate_chart", "generate_diagram",
    "create_chart_document", "create_diagram_document", "create_spreadsheet", "edit_spreadsheet", "read_spreadsheet",
    "analyze_data", "parse_data", "search_library", "read_documents", "export_pdf", "create_presentation",
    "edit_presentation", "read_presentation", "list_presentations", "delete_presentation", "embed_presentation",
    "ask_user",
});

// Opens with a newline, so a blank line separates the last tool entry from the examples, and ends
// without one. The marker for the home directory appears twice more, inside the JSON arguments of
// sample calls. Those calls use the same wrapper as the format shown in the head, and both must
// stay as the parser expects.
constexpr std::string_view LEGACY_TAIL = R"PROMPT(
EXAMPLES:
User: "hi"
Hello! How can I help?
User: "hello"
Hello! What can I do for you?
User: "who are you?"
I'm LUMRA — your local AI assistant. Everything runs offline on your machine.
User: "hey"
Hi there.
User: "search for climate change impacts"
Let me search for that.
<tool_call>
{"name": "web_search", "arguments": {"query": "climate change impacts"}}
</tool_call>
User: "find Python files in my project"
Let me look for those.
<tool_call>
{"name": "find_files", "arguments": {"directory": "HOME_DIR_PLACEHOLDER/project", "pattern": "*.py"}}
</tool_call>
User: "what's on my Desktop?"
Let me check.
<tool_call>
{"name": "list_directory", "arguments": {"path": "HOME_DIR_PLACEHOLDER/Desktop"}}
</tool_call>
User: "what is Docker?"
Docker is a platform that packages an application and everything it needs into a container. Containers run the same way on any machine that has Docker installed.

WHEN A TOOL RETURNS AN ERROR:
- Try a different path. Search the home directory or Desktop.
- NEVER say "I can't access files." Try another approach.)PROMPT";

// Counts what it is given, or copies it into `out` when there is one, so
// one function both sizes a prompt and writes it.
struct PromptSink {
  // Null selects counting. When set, it must point at room for everything the writer will put,
  // because put compares size with no limit.
  char* out = nullptr;
  // Both the running total and the next index to write. Putting "- " first leaves 2 here in either
  // mode, so the counting pass predicts the filling pass exactly.
  std::size_t size = 0;
  constexpr void put(std::string_view text) {
    // The else below pairs with this if, since the loop between them contains no if of its own.
    // Adding one to the loop body without braces would change which branch counts.
    if (out)
      for (char c : text) out[size++] = c;
    else
      size += text.size();
  }
};

// A name in an order that has no row, or a row without the text, does not
// compile: it has no index or its text is empty.
constexpr const tools::ToolFacts& listed_tool(std::string_view name, std::string_view tools::ToolFacts::*text) {
  // The table's size stands for "not found", so it has to be ruled out before the index is used on
  // the table.
  const std::size_t at = tools::tool_index(name);
  // A throw reached during constant evaluation makes the expression non-constant, which is how a
  // wrong name becomes a compile error. This works because both writers are run to initialise
  // constexpr arrays.
  if (at == tools::TOOL_FACTS.size()) throw "a listed tool needs its row";
  const tools::ToolFacts& facts = tools::TOOL_FACTS[at];
  // The text is chosen by a pointer to member, so one check serves both prompts. A row with
  // offered false is refused even if it has a text, while lists_each_row_once demands that every
  // row with a text be listed. Withdrawing a tool therefore takes three edits: clear offered,
  // empty both texts, and remove the name from both orders.
  if (!facts.offered || (facts.*text).empty()) throw "a listed tool needs its row and its text";
  return facts;
}

// Writes the head and then one block per tool. The V18 head never shows the call wrapper itself,
// so these blocks are where the model sees the tags it has to produce.
constexpr void write_v18(PromptSink& sink) {
  sink.put(V18_HEAD);
  for (std::string_view name : V18_SCHEMA_ORDER) {
    const tools::ToolFacts& facts = listed_tool(name, &tools::ToolFacts::schema_call);
    // A block is the opening tag, the call and the closing tag, each starting on a new line. The
    // newlines belong to the writer, so a row's text should not bring its own at either end.
    sink.put("<tool_call>\n");
    sink.put(facts.schema_call);
    sink.put("\n</tool_call>\n");
    // The rule is optional, unlike the call text that listed_tool insists on. Its newline is
    // skipped along with it, otherwise a tool without a rule would leave a blank line in the
    // schema.
    if (!facts.schema_rule.empty()) {
      sink.put(facts.schema_rule);
      sink.put("\n");
    }
  }
}

// Gives each tool a single "- name: listing" entry instead of a tagged block, because the legacy
// head has already shown the call format once.
constexpr void write_legacy(PromptSink& sink) {
  sink.put(LEGACY_HEAD);
  for (std::string_view name : LEGACY_LIST_ORDER) {
    // Asks for the other text column, so a tool can be good enough for the V18 schema and still
    // stop the build here for want of a legacy listing.
    const tools::ToolFacts& facts = listed_tool(name, &tools::ToolFacts::legacy_listing);
    sink.put("- ");
    sink.put(facts.name);
    sink.put(": ");
    sink.put(facts.legacy_listing);
    sink.put("\n");
  }
  // Must come after the loop: the head ends by announcing the list and the tail begins with the
  // examples.
  sink.put(LEGACY_TAIL);
}

// Every row with a text is listed once in that prompt's order, so a text
// on a row is never silently left out.
constexpr bool lists_each_row_once(std::span<const std::string_view> order,
                                   std::string_view tools::ToolFacts::*text) {
  // Walks the table and looks into the order, the opposite direction to listed_tool, which walks
  // the order and looks into the table. Together they make the order hold exactly the rows that
  // have a text.
  for (const tools::ToolFacts& facts : tools::TOOL_FACTS) {
    const auto times = std::count(order.begin(), order.end(), facts.name);
    // A name listed twice counts 2 against an expected 1, a forgotten one 0 against 1, and a
    // listed row without a text 1 against 0. All three return false.
    if (times != ((facts.*text).empty() ? 0 : 1)) return false;
  }
  return true;
}
// Giving a new row a schema_call without adding its name to V18_SCHEMA_ORDER fails here, before
// any prompt is built from an incomplete list.
static_assert(lists_each_row_once(V18_SCHEMA_ORDER, &tools::ToolFacts::schema_call));
static_assert(lists_each_row_once(LEGACY_LIST_ORDER, &tools::ToolFacts::legacy_listing));

// N is the exact number of characters in the prompt, with no extra place for a null.
template <std::size_t N>
using PromptCharArray = std::array<char, N>;

// The writer is a template argument because the result has to be usable as an array size. A
// function parameter would not count as a constant inside prompt_chars.
template <auto write>
constexpr std::size_t prompt_size() {
  PromptSink sink;
  write(sink);
  return sink.size;
}

// Second pass over the same writer. It must put the same characters as the first, which holds as
// long as writers read nothing but compile-time data.
template <auto write>
constexpr auto prompt_chars() {
  PromptCharArray<prompt_size<write>()> chars{};
  // Sets only the buffer; size keeps its default of 0, so writing starts at the front of the
  // array.
  PromptSink sink{chars.data()};
  write(sink);
  return chars;
}

// Being constexpr is what forces the writers to run in the compiler and turns their throws into
// build errors. It also gives the characters static storage, so views of them never dangle.
constexpr auto V18_CHARS = prompt_chars<write_v18>();
constexpr auto LEGACY_CHARS = prompt_chars<write_legacy>();

}  // namespace

// The length is passed explicitly because no null follows the characters; data() alone must not be
// handed to anything that expects a C string. The header's extern declaration gives this const
// variable external linkage, and its constant initialiser makes it usable by static initialisers
// in other source files.
const std::string_view SYSTEM_PROMPT_V18(V18_CHARS.data(), V18_CHARS.size());
const std::string_view SYSTEM_PROMPT_LEGACY(LEGACY_CHARS.data(), LEGACY_CHARS.size());

// Kept apart from both prompts: neither writer puts it, so it reaches the model only where a
// caller adds it.
const std::string_view PRODUCT_FACTS = R"PROMPT(PRODUCT FACTS (LUMRA AI, made by the LUMRA AI team) — state these as the truth and invent no others:
- You are LUMRA, a local-first assistant running on this computer; nothing the user writes is sent to a server of ours.
- LUMRA AI is developed by the LUMRA AI team. "LUMRA" and "LUMRA AI" are the team's trademarks.
- You know nothing about the team's patent filings beyond this line; say so if asked and do not speculate.
- No academic paper about LUMRA has been published. Never claim, cite or offer one.
- You run locally on the user's own computer. Keep talk about hardware brief, and mention the memory size only when asked.
- When you are unsure of something, say so or offer to search.)PROMPT";

}  // namespace lumra::chat::turn
