/*
 * Reads the editor's JSON and writes HTML by walking the node tree recursively.
 * `lexical_json_to_html` parses the text and passes each top-level child to `render_lexical_node`,
 * which starts `render_node` at depth 0. From there `render_node` and `render_children` call each
 * other down the tree, appending to the caller's output string. The `in_item` flag travels down
 * with them and tells a paragraph whether to write its own element. String members that are absent
 * or of another type fall back to defaults.
 */
#include "content/lexical.h"

#include "common/text.h"
#include "content/html_text.h"

namespace lumra::content {
using nlohmann::json;

static void render_node(const json& node, std::string& out, bool in_item, int depth);

namespace {

// Holds the same element as `kPageBreak` in html_text.h. Change both together, or pages joined
// there and pages rendered here would be separated by different elements.
constexpr std::string_view kRenderedPageBreak = "\n\n<hr data-lumra-page-break>\n\n";

std::string text_member(const json& node, const char* key, std::string_view fallback) {
  auto it = node.find(key);
  if (it != node.end() && it->is_string()) return it->get<std::string>();
  return std::string(fallback);
}

// Editor documents nest a few levels; the bound keeps hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 256;

void render_children(const json& node, std::string& out, bool in_item, int depth) {
  // Children beyond the limit are left out, but the caller still writes its closing tag, so the
  // output stays balanced.
  if (depth >= kMaxDepth) return;
  for (const json& child : render_lexical_children(node)) render_node(child, out, in_item, depth + 1);
}

void wrap(std::string& text, std::string_view open, std::string_view close) {
  text.insert(0, open);
  text.append(close);
}

void render_text(const json& node, std::string& out) {
  std::string text = html_text_escape(text_member(node, "text", ""));
  std::uint64_t format = 0;
  if (auto it = node.find("format"); it != node.end() && it->is_number_integer()) {
    // The unsigned check comes first because a value above the int64 range, read as signed, could
    // look negative. A negative format is ignored and leaves the text plain.
    if (it->is_number_unsigned() || it->get<std::int64_t>() >= 0) format = it->get<std::uint64_t>();
  }
  // Each step wraps the result of the one before, so code is innermost: format 19 (16 + 2 + 1) on
  // "x" gives <strong><em><code>x</code></em></strong>. The text was escaped earlier, which keeps
  // these tags intact.
  if (format & 16) wrap(text, "<code>", "</code>");
  if (format & 2) wrap(text, "<em>", "</em>");
  if (format & 1) wrap(text, "<strong>", "</strong>");
  if (format & 4) wrap(text, "<s>", "</s>");
  if (format & 8) wrap(text, "<u>", "</u>");
  out += text;
}

}  // namespace

const json& render_lexical_children(const json& node) {
  static const json kEmpty = json::array();
  if (node.is_object()) {
    auto it = node.find("children");
    if (it != node.end() && it->is_array()) return *it;
  }
  return kEmpty;
}

static void render_node(const json& node, std::string& out, bool in_item, int depth) {
  if (!node.is_object()) return;
  auto type_it = node.find("type");
  // A node without `type` is dropped with its text, while a `type` that is not a string matches no
  // named branch and reaches the last one, where the text is kept.
  if (type_it == node.end()) return;
  const std::string type = type_it->is_string() ? type_it->get<std::string>() : std::string();

  if (type == "root") {
    render_children(node, out, false, depth);
  } else if (type == "page") {
    render_children(node, out, in_item, depth);
  } else if (type == "paragraph") {
    if (!in_item) out += "<p>";
    render_children(node, out, true, depth);
    if (!in_item) out += "</p>";
  } else if (type == "heading") {
    const std::string tag = text_member(node, "tag", "h2");
    out += "<" + tag + ">";
    render_children(node, out, true, depth);
    out += "</" + tag + ">";
  } else if (type == "list") {
    const bool numbered = text_member(node, "listType", "") == "number";
    out += numbered ? "<ol>" : "<ul>";
    render_children(node, out, false, depth);
    out += numbered ? "</ol>" : "</ul>";
  } else if (type == "listitem") {
    out += "<li>";
    render_children(node, out, true, depth);
    out += "</li>";
  } else if (type == "quote") {
    out += "<blockquote>";
    render_children(node, out, in_item, depth);
    out += "</blockquote>";
  } else if (type == "link") {
    out += "<a href=\"" + html_quote_escape(text_member(node, "url", "#")) + "\">";
    render_children(node, out, in_item, depth);
    out += "</a>";
  } else if (type == "code-block") {
    std::string code;
    std::string language = "plaintext";
    if (auto it = node.find("payload"); it != node.end() && it->is_object()) {
      code = text_member(*it, "code", "");
      language = text_member(*it, "language", "plaintext");
    }
    out += "<pre><code class=\"language-" + html_quote_escape(language) + "\">" +
           html_text_escape(code) + "</code></pre>";
  } else if (type == "divider") {
    out += "<hr>";
  } else if (type == "text") {
    render_text(node, out);
  } else {
    // Unknown nodes keep their text, if any (a tab carries one; a line
    // break does not).
    out += html_text_escape(text_member(node, "text", ""));
  }
}

void render_lexical_node(const json& node, std::string& out, bool in_item) {
  render_node(node, out, in_item, 0);
}

bool is_lexical_json(std::string_view content) {
  const std::string_view text = text::trim(content);
  if (text.empty() || text.front() != '{') return false;
  // With exceptions off, malformed text yields a discarded value, which the object check below
  // turns into false.
  const json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return false;
  auto root = value.find("root");
  if (root == value.end() || !root->is_object()) return false;
  auto type = root->find("type");
  return type != root->end() && type->is_string() && type->get<std::string>() == "root";
}

std::string lexical_json_to_html(std::string_view text) {
  const json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return "";
  auto root = value.find("root");
  if (root == value.end() || !root->is_object()) return "";
  auto children = root->find("children");
  if (children == root->end() || !children->is_array()) return "";

  std::string out;
  out.reserve(text.size() / 2);
  bool first = true;
  for (const json& child : *children) {
    if (!first) out += kRenderedPageBreak;
    const bool is_page = child.is_object() && child.contains("type") &&
                         child["type"].is_string() && child["type"].get<std::string>() == "page";
    render_lexical_node(child, out, false);
    // Only a page switches the separator on, so a document without pages gets none and one with
    // three pages gets two.
    if (is_page) first = false;
  }
  return out;
}

}  // namespace lumra::content
