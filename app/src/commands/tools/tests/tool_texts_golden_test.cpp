// Every tool's answer, word for word, over one small library: what it says
// when it works, when its arguments are wrong, when the library refuses to
// save and when there is no library at all. The model reads these texts, so
// a change to them must be a choice (see golden_file.h), never a side
// effect of reworking the executor.
#include <fstream>
#include <map>
#include <regex>

#include "golden_file.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Runs scripted tool calls in three stages and compares the joined transcript with a kept text
// file. A step names a tool, its JSON arguments and, if wanted, a name for the id in its answer.
// Before a call the "$NAME" marks are filled in from the ids kept so far; after it, ids, times and
// the temporary folder are replaced by stable marks. The order of steps is part of the test,
// because ids pass from one step and stage to the next and numbers are given in order of
// appearance.
struct Step {
  const char* tool;
  const char* args;          // "$NAME" stands for an id an earlier step kept
  const char* keep = nullptr;  // keeps the id the answer names under this name
};

// Over the seeded library, in order: later steps use what earlier ones made.
const Step kLibrarySteps[] = {
    {"list_directory", R"({"path":"$FILES"})"},
    {"list_directory", R"({"path":"/proc/self"})"},
    {"find_files", R"({"directory":"$FILES","pattern":"*.csv"})"},
    {"find_files", R"({"directory":"/proc/self","pattern":"x"})"},
    {"read_file", R"({"path":"$FILES/notes.txt"})"},
    {"read_file", R"({"path":"$FILES/missing.txt"})"},
    {"read_file", R"({"path":"/proc/self/status"})"},
    {"web_search", "{}"},
    {"web_search", R"({"query":""})"},
    {"read_url", "{}"},
    {"read_url", R"({"url":"http://127.0.0.1:9/page"})"},
    {"read_url", R"({"url":"file:///etc/passwd"})"},
    {"create_document", R"({"title":"Plan","content":"<h1>Plan</h1><p>First steps.</p>"})", "DOC"},
    {"create_document", R"({"title":"Notes md","format":"markdown","content":"# Head\n\nbody"})", "DOC2"},
    {"create_document", "{}"},
    {"edit_document", R"({"document_id":"$DOC","title":"Plan B","content":"<p>Second.</p>","status":"final"})"},
    {"edit_document", R"({"document_id":"ghost","content":"<p>x</p>"})"},
    {"edit_document", "{}"},
    {"append_to_document", R"({"document_id":"$DOC","content":"More text","new_page":true})"},
    {"append_to_document", R"({"document_id":"$DOC","content":"Top","position":"beginning"})"},
    {"append_to_document", R"({"document_id":"ghost","content":"x"})"},
    {"read_document", R"({"document_id":"$DOC"})"},
    {"read_document", R"({"document_id":"ghost"})"},
    {"read_documents", R"({"ids":["DOC:$DOC","NOTE:ghost","plain"]})"},
    {"read_documents", "{}"},
    {"list_documents", "{}"},
    {"list_documents", R"({"scope_id":"p1"})"},
    {"create_spreadsheet", R"({"title":"Sales","columns":["Month","Total"],"rows":[["Jan","10"],["Feb","20"],["Mar","15"]]})", "SHEET"},
    {"create_spreadsheet", R"({"title":"One row","columns":["A"],"rows":[["x"]]})"},
    {"create_spreadsheet", "{}"},
    {"edit_spreadsheet", R"j({"spreadsheet_id":"$SHEET","updates":{"C1":"Note","B4":"=SUM(B2:B3)"}})j"},
    {"edit_spreadsheet", R"({"spreadsheet_id":"ghost","updates":{"A1":"x"}})"},
    {"read_spreadsheet", R"({"spreadsheet_id":"$SHEET"})"},
    {"read_spreadsheet", R"({"spreadsheet_id":"$SHEET","range":"A1:B2"})"},
    {"read_spreadsheet", R"({"spreadsheet_id":"ghost"})"},
    {"analyze_data", R"({"spreadsheet_id":"$SHEET","operation":"summary"})"},
    {"analyze_data", R"({"spreadsheet_id":"$SHEET","operation":"trend","columns":["Total"]})"},
    {"analyze_data", R"({"spreadsheet_id":"$SHEET","operation":"nonsense"})"},
    {"parse_data", R"({"csv_content":"name,age\nAda,36\nAlan,41"})"},
    {"parse_data", R"({"file_path":"$FILES/table.csv"})"},
    {"parse_data", "{}"},
    {"create_presentation", R"({"title":"Deck","type":"slide","slides":[{"title":"One","elements":[]}]})", "DECK"},
    {"create_presentation", R"({"title":"Poster","type":"poster"})", "DECK2"},
    {"edit_presentation", R"({"presentation_id":"$DECK","title":"Deck 2","slides":[{"title":"A"},{"title":"B"}]})"},
    {"edit_presentation", R"({"presentation_id":"ghost","title":"x"})"},
    {"read_presentation", R"({"presentation_id":"$DECK"})"},
    {"read_presentation", R"({"presentation_id":"ghost"})"},
    {"list_presentations", "{}"},
    {"embed_chart", R"({"document_id":"$DOC","chart_type":"bar","title":"Q","labels":"A,B","values":"1,2"})"},
    {"embed_chart", R"({"document_id":"ghost","labels":"A","values":"1"})"},
    {"embed_diagram", R"({"document_id":"$DOC","diagram_type":"flowchart","title":"Flow","content":"graph TD; A-->B"})"},
    {"embed_diagram", R"({"document_id":"$DOC"})"},
    {"embed_spreadsheet", R"({"document_id":"$DOC","spreadsheet_id":"$SHEET"})"},
    {"embed_spreadsheet", R"({"document_id":"$DOC","spreadsheet_id":"ghost"})"},
    {"embed_presentation", R"({"document_id":"$DOC","presentation_id":"$DECK"})"},
    {"embed_presentation", R"({"document_id":"$DOC","presentation_id":"ghost"})"},
    {"create_note", R"({"title":"Idea","content":"alpha beta","tags":["t1","t2"]})", "NOTE"},
    {"create_note", "{}"},
    {"write_note", R"({"title":"Other","content":"gamma"})"},
    {"search_library", R"({"query":"alpha"})"},
    {"search_library", R"({"query":"Second"})"},
    {"search_library", R"({"query":"zzzz-nothing"})"},
    {"read_documents", R"({"ids":["NOTE:$NOTE"]})"},
    {"list_scopes", "{}"},
    {"list_project_tasks", R"({"scope_id":"p1"})"},
    {"list_project_tasks", R"({"scope_id":"ghost"})"},
    {"list_project_tasks", "{}"},
    {"session_log_list", "{}"},
    {"session_log_list", R"({"scope_id":"p1"})"},
    {"assign_to_project", R"({"session_id":"$SESSION","scope_id":"p1"})"},
    {"assign_to_project", R"({"session_id":"ghost","scope_id":"p1"})"},
    {"assign_to_project", "{}"},
    {"session_log_tag", R"({"session_id":"$SESSION","what":"feedback","note":"slow"})"},
    {"session_log_tag", R"({"session_id":"ghost","what":"feedback"})"},
    {"session_log_tag", R"({"session_id":"$SESSION","what":"other"})"},
    {"search_history_list", "{}"},
    {"search_history_list", R"({"kind":"reading"})"},
    {"saved_reading_save", R"({"entry_id":"$READING","tags":["r"]})"},
    {"saved_reading_save", R"({"entry_id":"ghost"})"},
    {"saved_reading_save", "{}"},
    {"saved_reading_list", "{}"},
    {"ask_user", R"({"question":"Which one?","recommendation":"The first","reason":"It is newer"})"},
    {"ask_user", "{}"},
    {"generate_chart", R"({"chart_type":"line","title":"Sales","labels":"Jan,Feb","values":"10,20","x_label":"M","y_label":"T"})"},
    {"generate_chart", R"({"values":"x, y","title":"Empty"})"},
    {"generate_chart", "{}"},
    {"generate_diagram", R"({"diagram_type":"flowchart","title":"Flow","content":"graph TD; A-->B"})"},
    {"generate_diagram", R"({"title":"T","content":" "})"},
    {"create_chart_document", R"({"title":"Chart doc","chart_type":"pie","labels":"A,B","values":"3,4"})", "CHARTDOC"},
    {"create_chart_document", R"({"title":"From sheet","spreadsheet_id":"$SHEET","x_column":"Month","y_column":"Total"})"},
    {"create_chart_document", R"({"labels":"A"})"},
    {"create_diagram_document", R"({"title":"Diagram doc","content":"graph TD\n  A-->B"})"},
    {"create_diagram_document", "{}"},
    {"export_pdf", R"({"title":"Report","content":"# Report\n\nBody text."})"},
    {"export_pdf", R"({"document_id":"$DOC"})"},
    {"export_pdf", R"({"document_id":"ghost"})"},
    {"export_pdf", "{}"},
    {"delete_presentation", R"({"presentation_id":"$DECK2"})"},
    {"delete_presentation", R"({"presentation_id":"ghost"})"},
    {"delete_document", R"({"document_id":"$DOC2"})"},
    {"delete_document", R"({"document_id":"ghost"})"},
    {"write_file", R"({"path":"/tmp/x","content":"y"})"},
    {"no_such_tool", "{}"},
};

// Once the library refuses every write: each tool that saves, with what
// would have worked.
const Step kRefusedSteps[] = {
    {"create_document", R"({"title":"Plan","content":"<p>x</p>"})"},
    {"edit_document", R"({"document_id":"$DOC","content":"<p>y</p>"})"},
    {"append_to_document", R"({"document_id":"$DOC","content":"z"})"},
    {"delete_document", R"({"document_id":"$DOC"})"},
    {"embed_chart", R"({"document_id":"$DOC","labels":"A,B","values":"1,2"})"},
    {"embed_diagram", R"({"document_id":"$DOC","content":"graph TD; A-->B"})"},
    {"embed_spreadsheet", R"({"document_id":"$DOC","spreadsheet_id":"$SHEET"})"},
    {"embed_presentation", R"({"document_id":"$DOC","presentation_id":"$DECK"})"},
    {"create_note", R"({"title":"Idea","content":"alpha","tags":["t"]})"},
    {"write_note", R"({"title":"Other"})"},
    {"create_spreadsheet", R"({"title":"S","columns":["A"],"rows":[["1"],["2"]]})"},
    {"edit_spreadsheet", R"({"spreadsheet_id":"$SHEET","updates":{"A1":"x"}})"},
    {"create_presentation", R"({"title":"Deck"})"},
    {"edit_presentation", R"({"presentation_id":"$DECK","title":"D"})"},
    {"delete_presentation", R"({"presentation_id":"$DECK"})"},
    {"assign_to_project", R"({"session_id":"$SESSION","scope_id":"p1"})"},
    {"session_log_tag", R"({"session_id":"$SESSION","what":"feedback"})"},
    {"saved_reading_save", R"({"entry_id":"$READING"})"},
    {"create_chart_document", R"({"title":"C","labels":"A,B","values":"1,2"})"},
    {"create_diagram_document", R"({"title":"D","content":"graph TD"})"},
    {"read_document", R"({"document_id":"$DOC"})"},
    {"list_documents", "{}"},
};

// With no library: every tool, with arguments that pass its own checks.
const Step kNoStoreSteps[] = {
    {"create_document", R"({"title":"Plan"})"},
    {"edit_document", R"({"document_id":"d"})"},
    {"append_to_document", R"({"document_id":"d","content":"x"})"},
    {"delete_document", R"({"document_id":"d"})"},
    {"read_document", R"({"document_id":"d"})"},
    {"read_documents", R"({"ids":["a"]})"},
    {"list_documents", "{}"},
    {"embed_chart", R"({"document_id":"d"})"},
    {"embed_diagram", R"({"document_id":"d","content":"graph"})"},
    {"embed_spreadsheet", R"({"document_id":"d","spreadsheet_id":"s"})"},
    {"embed_presentation", R"({"document_id":"d","presentation_id":"p"})"},
    {"create_note", R"({"title":"N"})"},
    {"write_note", "{}"},
    {"search_library", R"({"query":"q3"})"},
    {"create_spreadsheet", "{}"},
    {"edit_spreadsheet", R"({"spreadsheet_id":"s"})"},
    {"read_spreadsheet", R"({"spreadsheet_id":"s"})"},
    {"analyze_data", R"({"spreadsheet_id":"s"})"},
    {"create_presentation", "{}"},
    {"edit_presentation", R"({"presentation_id":"p"})"},
    {"read_presentation", R"({"presentation_id":"p"})"},
    {"list_presentations", "{}"},
    {"delete_presentation", R"({"presentation_id":"p"})"},
    {"list_scopes", "{}"},
    {"list_project_tasks", R"({"scope_id":"p"})"},
    {"session_log_list", "{}"},
    {"assign_to_project", R"({"session_id":"s"})"},
    {"session_log_tag", R"({"session_id":"s","what":"feedback"})"},
    {"search_history_list", "{}"},
    {"saved_reading_save", R"({"entry_id":"e"})"},
    {"saved_reading_list", "{}"},
    {"create_chart_document", "{}"},
    {"create_diagram_document", R"({"content":"graph TD"})"},
    {"export_pdf", R"({"document_id":"d"})"},
    {"export_pdf", R"({"content":"plain"})"},
};

// Seeds the library and holds what the steps share: vars maps names to real values, other_ids
// numbers the ids without a name, and transcript collects the text. These members live through all
// stages, so an id has the same mark in the "refused" stage as it had at the end of "library".
class ToolTextsGolden : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The steps name this project as "p1"; the foreign key on scope ids needs the row before a
    // session can be moved there.
    sql("INSERT INTO scopes(id, name) VALUES ('p1', 'Launch')");
    // Inside the data folder, which the file tools may read.
    files = app->data_dir / "files";
    // The folder must come first: an ofstream does not create missing folders, and it would fail
    // here without a word.
    std::filesystem::create_directories(files);
    // Each stream is a temporary that is closed at the end of its statement, so the contents are
    // written out before a tool reads the file.
    std::ofstream(files / "notes.txt") << "line one\nline two\n";
    std::ofstream(files / "table.csv") << "city,people\nOslo,700\nBergen,290\n";
    vars["FILES"] = files.string();
    // The session starts in the unassigned home. That way the first session_log_list finds it, the
    // one for p1 comes back empty, and assign_to_project has something to move.
    vars["SESSION"] = store::conv_create(store(), std::string("Talk"), "general", false, std::nullopt).value().id;
    // Made outside a project and not yet saved; the saved_reading_save step marks it, and
    // saved_reading_list then has a line to show.
    vars["READING"] = store::research_add(store(), "reading", std::nullopt, "", std::string("https://a.example"),
                                          std::string("A page"), std::nullopt)
                          .value()
                          .id;
  }

  // Works on the JSON text before it is parsed, so a value must not hold a character that JSON
  // would need escaped; ids and the temporary path do not. A mark whose name is not in vars stays
  // in the text as it is.
  std::string with_vars(std::string text) const {
    // Longer names first: "$DOC2" is not "$DOC" followed by "2".
    for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
      // The map is sorted, and a name sorts before a longer one that begins with it, so walking
      // backwards meets DOC2 before DOC. The other way round, "$DOC2" would turn into the id of
      // DOC followed by a stray 2.
      const auto& [name, value] = *it;
      const std::string mark = "$" + name;
      // The search goes on behind the inserted value, so text that came from a value is not
      // searched for the same mark again.
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    }
    return text;
  }

  // Ids and times differ from run to run; the folder's name too.
  std::string normalised(std::string text) {
    // Named values go first. If the UUID pass ran before this one, the document kept as DOC would
    // show as a number instead of <DOC>, and the transcript would no longer tell which one an
    // answer means.
    for (const auto& [name, value] : vars) {
      // FILES is a path rather than an id, so it gets no mark of its own; the folder replacement
      // below takes care of temporary paths.
      if (name == "FILES") continue;
      for (auto at = text.find(value); at != std::string::npos; at = text.find(value, at + 1))
        text.replace(at, value.size(), "<" + name + ">");
    }
    const std::string folder = dir.string();
    // Only the folder's own name is replaced and what follows it stays, so the transcript still
    // shows which file an answer is about.
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 1))
      text.replace(at, folder.size(), "<dir>");
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // The result is built in a second string because the regex iterator points into text, which
    // must not change while it is being walked.
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), uuid);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
      // Copies what lies between the previous id and this one; last is the end of the previous
      // match, or 0 at the start.
      out += text.substr(last, it->position() - last);
      // A new id gets the next number, a known one keeps its own: the first unknown id is <id1>,
      // another is <id2>, and the first seen again is <id1> once more. The size is taken before
      // the insertion, hence the + 1. Adding a step that answers with a new id therefore shifts
      // the numbers after it.
      auto [slot, fresh] = other_ids.try_emplace(it->str(), other_ids.size() + 1);
      out += "<id" + std::to_string(slot->second) + ">";
      last = it->position() + it->length();
    }
    // Adds the rest behind the last id; with no id in the text, last is still 0 and this is the
    // whole text.
    out += text.substr(last);
    // Covers both forms the tools print, "2024-01-01 00:00:03" and "2024-03-15T12:00:00+00:00",
    // with an optional fraction and zone. A date without a time is not matched and would stay in
    // the transcript.
    static const std::regex when("\\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:?\\d\\d)?");
    return std::regex_replace(out, when, "<time>");
  }

  // Takes a pointer and a count, since the three step tables have different lengths. The stage
  // name goes into each heading, so the same tool with the same arguments can be told apart
  // between stages.
  void run_steps(const char* stage, const Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const Step& s = steps[i];
      const std::string text = run(s.tool, json::parse(with_vars(s.args)));
      // The heading prints the arguments with their marks still in them, so no real id gets in
      // that way. The answer is normalised before its id is kept below: a document shows as a
      // numbered id in the answer that creates it and as <DOC> from the next step on.
      transcript += "== " + std::string(stage) + " " + s.tool + " " + s.args + "\n" + normalised(text) + "\n";
      if (s.keep) {
        const std::string id = id_in(text);
        // Without an id the later steps would ask for the wrong thing, so the failure is reported
        // here with the tool and its answer, where the cause is easy to see.
        EXPECT_FALSE(id.empty()) << s.tool << ": " << text;
        vars[s.keep] = id;
      }
    }
  }

  std::filesystem::path files;
  // Must stay an ordered map: with_vars relies on its sorting to try the longer names first.
  std::map<std::string, std::string> vars;
  // Maps a UUID to its number. It is never cleared between stages, so the numbers keep rising over
  // the whole transcript.
  std::map<std::string, std::size_t> other_ids;
  std::string transcript;
};

TEST_F(ToolTextsGolden, EveryToolAnswersItsKeptTexts) {
  // This stage has to run first: it creates the document, spreadsheet and presentation that the
  // refused steps name. It deletes just DOC2 and DECK2, which no later step uses.
  run_steps("library", kLibrarySteps, std::size(kLibrarySteps));
  // With query_only set, SQLite fails each write on this connection but still answers reads. The
  // refused stage can thus look up its ids and ends with two reads, and its failed deletes leave
  // DOC and DECK for the steps that follow.
  sql("PRAGMA query_only = 1");
  run_steps("refused", kRefusedSteps, std::size(kRefusedSteps));
  // Lifted again before the store is closed, so the setting lasts no longer than the stage that
  // needs it.
  sql("PRAGMA query_only = 0");
  // Closed only after the two stages that need stored rows. The steps that follow use made-up ids
  // such as "d" and "s" and no marks, so they do not depend on what was kept before.
  close_store();
  run_steps("no-store", kNoStoreSteps, std::size(kNoStoreSteps));
  // Compared once, after the last stage, so a difference is judged against the full transcript
  // rather than one answer at a time. The path is built from a macro, not from the folder the test
  // is started in.
  golden::expect_matches_golden(std::filesystem::path(LUMRA_TOOLS_TESTS_DIR) / "golden" / "tool_texts.txt",
                                transcript);
}

}  // namespace
}  // namespace lumra::tools::testing
