// The presentation tools: a presentation's design is one canvas of
// elements, stored as {backgroundColor, elements, height, width}.
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "content/html_text.h"
#include "presentations/presentations.h"

namespace lumra::tools {
namespace {

constexpr std::size_t kElementsListed = 50;
constexpr std::size_t kPresentationsListed = 50;
constexpr std::size_t kLabelChars = 120;

struct Canvas {
  std::int64_t width;
  std::int64_t height;
};

// Types match exactly, case included, and any other name gets the square 1080 by 1080 canvas:
// "Slide" is not "slide".
Canvas canvas_of(std::string_view type) {
  if (type == "slide") return {1920, 1080};
  if (type == "flyer") return {800, 1100};
  if (type == "poster") return {1240, 1754};
  if (type == "invite") return {1200, 630};
  if (type == "business-card") return {1050, 600};
  return {1080, 1080};
}

// Only the first slide's elements are kept: the canvas holds one design.
Json presentation_data(const Json& first_slide, Canvas canvas) {
  // A slide that is no object, or has no elements, gives an empty canvas. Elements are copied
  // without checking their type; the reading tools go through elements_of, which treats anything
  // but an array as no elements.
  Json elements = Json::array();
  if (first_slide.is_object()) {
    if (auto it = first_slide.find("elements"); it != first_slide.end()) elements = *it;
  }
  // The nested braces become a JSON object because each inner pair starts with a string; an entry
  // of another shape would turn the whole value into an array.
  return {{"backgroundColor", "#ffffff"}, {"elements", std::move(elements)}, {"height", canvas.height},
          {"width", canvas.width}};
}

std::int64_t dimension(const Json& data, const char* key, std::int64_t fallback) {
  if (!data.is_object()) return fallback;
  auto it = data.find(key);
  if (it == data.end()) return fallback;
  // Both integer kinds have to be handled: nlohmann stores a non-negative number parsed from text
  // as unsigned, but one set from a std::int64_t, as presentation_data does, as signed. Negative
  // numbers, fractions and strings give the fallback.
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::int64_t>();
  return fallback;
}

// The pointer refers into `data` and is valid only while that value lives unchanged. Null stands
// for a missing or unusable list, which callers count as 0 elements.
const Json* elements_of(const Json& data) {
  if (!data.is_object()) return nullptr;
  auto it = data.find("elements");
  return it != data.end() && it->is_array() ? &*it : nullptr;
}

std::optional<std::string> text_member(const Json& element, const char* key) {
  if (!element.is_object()) return std::nullopt;
  auto it = element.find(key);
  if (it == element.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The label is the first non-empty one of text and title, then a placeholder, so an element with
// an empty text still shows its title. The index is written as given; callers pass it counted from
// 1.
std::string element_line(std::size_t index, const Json& element) {
  const std::string type = text_member(element, "type").value_or("unknown");
  std::string label = text_member(element, "text").value_or("");
  if (label.empty()) label = text_member(element, "title").value_or("");
  if (label.empty()) label = "(no text)";
  return "  [" + std::to_string(index) + "] " + type + ": " + content::char_safe_truncate(label, kLabelChars) + "\n";
}

}  // namespace

ToolOutcome tool_create_presentation(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Untitled Presentation");
  const std::string type = a.text_or("type", "slide");
  const Json& slides = a.value("slides");
  // Slides that are missing, empty or not an array all lead to one blank default slide.
  const bool given = slides.is_array() && !slides.empty();
  const Json first = given ? slides.front() : Json{{"elements", Json::array()}, {"title", "Slide 1"}};
  const std::size_t slide_count = given ? slides.size() : 1;
  // The design is built before the store is asked for, so the callback has only the write left to
  // do.
  const Json data = presentation_data(first, canvas_of(type));

  return with_tool_store(context, "Created: " + title + " (local store unavailable)", [&](const store::LocalStore& db) {
    auto p = store::presentation_create(db, title, data, std::nullopt, std::nullopt);
    if (!p) return ToolOutcome::failure("Created presentation '" + title + "' (save error: " + p.error() + ")");
    return ToolOutcome::success("Presentation created: '" + title + "' (id: " + p->id + ", type: " + type + ", " +
                                std::to_string(slide_count) + " slides)");
  });
}

ToolOutcome tool_edit_presentation(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("presentation_id");
  if (!id) return ToolOutcome::failure("Error: presentation_id is required");
  const auto title = a.text("title");
  // Stays unset when no slides array was given, so a call that only renames passes no new design
  // to the update.
  std::optional<Json> data;
  // New slides always go onto the slide canvas, whatever the type was.
  if (const Json& slides = a.value("slides"); slides.is_array()) {
    // An empty array is a real change: the null slide yields a design with no elements on a 1920
    // by 1080 canvas, which clears what was there.
    data = presentation_data(slides.empty() ? Json() : slides.front(), canvas_of("slide"));
  }

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto p = store::presentation_update(db, *id, title, data);
    if (!p) return ToolOutcome::failure("Error updating presentation: " + p.error());
    return ToolOutcome::success("Presentation updated: '" + p->title + "' (id: " + p->id + ")");
  });
}

ToolOutcome tool_read_presentation(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("presentation_id");
  if (!id) return ToolOutcome::failure("Error: presentation_id is required");

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto p = store::presentation_get(db, *id);
    if (!p) return ToolOutcome::failure("Error: presentation not found — " + p.error());
    // Points into p->data, so `p` has to outlive the loop below.
    const Json* elements = elements_of(p->data);
    const std::size_t count = elements ? elements->size() : 0;
    std::string out = "Presentation: '" + p->title + "'\n";
    // A stored design without usable dimensions is shown with the slide size.
    out += "Dimensions: " + std::to_string(dimension(p->data, "width", 1920)) + "x" +
           std::to_string(dimension(p->data, "height", 1080)) + "\n";
    out += "Elements: " + std::to_string(count) + "\nUpdated: " + p->updated_at + "\n---\n";
    // The header gives the full count while the lines stop at the limit: 53 elements give 50 lines
    // and "... and 3 more elements".
    for (std::size_t i = 0; i < count && i < kElementsListed; ++i) out += element_line(i + 1, (*elements)[i]);
    if (count > kElementsListed) out += "  ... and " + std::to_string(count - kElementsListed) + " more elements\n";
    return ToolOutcome::success(out);
  });
}

ToolOutcome tool_list_presentations(const Json&, const ToolContext& context) {
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto all = store::presentation_list(db);
    if (!all) return ToolOutcome::failure("Error listing presentations: " + all.error());
    if (all->empty()) return ToolOutcome::success("No presentations found.");
    std::string out = "Presentations (" + std::to_string(all->size()) + " total):\n---\n";
    // Only the first 50 are written, in the order the store returns them, and the closing line
    // counts the rest. A presentation whose elements are missing or not an array is listed with 0.
    for (std::size_t i = 0; i < all->size() && i < kPresentationsListed; ++i) {
      const auto& p = (*all)[i];
      const Json* elements = elements_of(p.data);
      out += std::to_string(i + 1) + ". '" + p.title + "' (id: " + p.id +
             ", elements: " + std::to_string(elements ? elements->size() : 0) +
             ", template: " + p.template_id.value_or("none") + ", updated: " + p.updated_at + ")\n";
    }
    if (all->size() > kPresentationsListed) {
      out += "... and " + std::to_string(all->size() - kPresentationsListed) + " more\n";
    }
    return ToolOutcome::success(out);
  });
}

ToolOutcome tool_delete_presentation(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const auto id = a.required("presentation_id");
  if (!id) return ToolOutcome::failure("Error: presentation_id is required");

  // The return type is spelled out because a lambda cannot deduce one from the braced return at
  // its end. Existence has to be asked before the delete, since afterwards a known and an unknown
  // id look the same; the answer becomes the success flag.
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) -> ToolOutcome {
    // Deleting an unknown id is no store error, but nothing was deleted.
    auto existed = store::presentation_exists(db, *id);
    if (!existed) return ToolOutcome::failure("Error deleting presentation: " + existed.error());
    if (auto deleted = store::presentation_delete(db, *id); !deleted) {
      return ToolOutcome::failure("Error deleting presentation: " + deleted.error());
    }
    return {"Presentation deleted (id: " + *id + ")", *existed};
  });
}

}  // namespace lumra::tools
