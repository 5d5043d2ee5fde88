// The presentation tools: canvas sizes by type, the first slide's
// elements, the listings.
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Takes presentations through their life by way of the tools: create, edit, read, list and delete.
// Replies are checked as exact text, and the id found in a reply is used to load the stored
// canvas, since the reply alone does not show what was saved. The canvas is a JSON object with a
// background colour, a size and the elements of a single slide. Its size follows from the type on
// creation, and giving slides on an edit rebuilds it.
TEST_F(ToolTest, CreatePresentationSizesTheCanvasByExactType) {
  const std::vector<std::tuple<const char*, int, int>> table = {
      {"slide", 1920, 1080}, {"flyer", 800, 1100},         {"poster", 1240, 1754}, {"invite", 1200, 630},
      {"business-card", 1050, 600}, {"Slide", 1080, 1080}, {"banner", 1080, 1080}};
  // The match is case-sensitive: "Slide" is as unknown as "banner", and both get the 1080x1080
  // fallback. The type is repeated in the reply as it was given.
  for (const auto& [type, width, height] : table) {
    const std::string result = run("create_presentation", json{{"title", "P"}, {"type", type}});
    // No slides are passed here, yet the reply counts one: the empty canvas itself.
    EXPECT_EQ(result, "Presentation created: 'P' (id: " + id_in(result) + ", type: " + type + ", 1 slides)");
    const json data = store::presentation_get(store(), id_in(result)).value().data;
    EXPECT_EQ(data, json({{"backgroundColor", "#ffffff"}, {"elements", json::array()}, {"height", height}, {"width", width}}))
        << type;
  }
}

TEST_F(ToolTest, CreatePresentationKeepsOnlyTheFirstSlide) {
  const json first = {{"type", "text"}, {"text", "Hello"}, {"x", 10}};
  // The reply counts all three entries, even the bare number, while only the elements of the first
  // are stored.
  const std::string result = run("create_presentation", json{{"type", "flyer"}, {"slides", {{{"elements", {first}}}, {{"elements", json::array()}}, 3}}});
  EXPECT_TRUE(result.ends_with(", type: flyer, 3 slides)")) << result;
  const json data = store::presentation_get(store(), id_in(result)).value().data;
  EXPECT_EQ(data["elements"], json::array({first}));
  EXPECT_EQ(data["width"], 800);
  // A first slide without elements gives an empty canvas; any value is copied.
  const std::string bare = run("create_presentation", json{{"slides", {{{"title", "x"}}}}});
  EXPECT_EQ(store::presentation_get(store(), id_in(bare)).value().data["elements"], json::array());
  // The elements value is not checked to be a list, so code that reads a stored canvas must be
  // ready for other JSON types.
  const std::string odd = run("create_presentation", json{{"slides", {{{"elements", "not a list"}}}}});
  EXPECT_EQ(store::presentation_get(store(), id_in(odd)).value().data["elements"], "not a list");
  auto p = store::presentation_get(store(), id_in(result)).value();
  EXPECT_EQ(p.template_id, std::nullopt);
  EXPECT_EQ(p.scope_id, std::nullopt);
}

TEST_F(ToolTest, EditPresentationResetsToTheSlideCanvasOnlyWithSlides) {
  const std::string made = run("create_presentation", R"({"title":"Poster","type":"poster"})");
  const std::string id = id_in(made);
  // Without a slides argument only the title changes, so the poster keeps its width of 1240.
  EXPECT_EQ(run("edit_presentation", json{{"presentation_id", id}, {"title", "Renamed"}}),
            "Presentation updated: 'Renamed' (id: " + id + ")");
  EXPECT_EQ(store::presentation_get(store(), id).value().data["width"], 1240);
  // The presence of slides decides, not their number: an empty list also replaces the canvas. The
  // new one has the slide size of 1920x1080, whatever the type was at creation, and the title is
  // kept.
  EXPECT_EQ(run("edit_presentation", json{{"presentation_id", id}, {"slides", json::array()}}),
            "Presentation updated: 'Renamed' (id: " + id + ")");
  const json data = store::presentation_get(store(), id).value().data;
  EXPECT_EQ(data, json({{"backgroundColor", "#ffffff"}, {"elements", json::array()}, {"height", 1080}, {"width", 1920}}));
  EXPECT_EQ(run("edit_presentation", R"({"presentation_id":"ghost","title":"x"})"),
            "Error updating presentation: Fetch current presentation");
}

TEST_F(ToolTest, ReadPresentationListsElementsWithTheirLabels) {
  // Each entry tests one label rule: an empty text gives way to the title, an element with neither
  // shows "(no text)", a missing type reads "unknown", and a long text is cut to 120 characters
  // plus an ellipsis. A bare string is listed too, as unknown and without text.
  json elements = json::array({{{"type", "text"}, {"text", ""}, {"title", "Intro"}},
                               {{"type", "shape"}},
                               {{"text", std::string(130, 'w')}},
                               "bare"});
  // With the four above this makes 54 elements. The listing stops at number 50 and reports the
  // other 4.
  for (int i = 0; i < 50; ++i) elements.push_back({{"type", "dot"}});
  // The width is missing and the height negative; both fall back to the default, giving 1920x1080
  // in the output.
  auto p = store::presentation_create(store(), "Deck", json{{"elements", elements}, {"height", -5}}, std::nullopt,
                                      std::nullopt).value();
  const std::string text = run("read_presentation", json{{"presentation_id", p.id}});
  EXPECT_TRUE(text.starts_with("Presentation: 'Deck'\nDimensions: 1920x1080\nElements: 54\nUpdated: " + p.updated_at +
                               "\n---\n  [1] text: Intro\n  [2] shape: (no text)\n  [3] unknown: " + std::string(120, 'w') +
                               "…\n  [4] unknown: (no text)\n  [5] dot: (no text)\n"))
      << text;
  EXPECT_TRUE(text.ends_with("  [50] dot: (no text)\n  ... and 4 more elements\n")) << text;
  auto sized = store::presentation_create(store(), "S", json{{"width", 800}, {"height", 600}}, std::nullopt, std::nullopt).value();
  EXPECT_EQ(run("read_presentation", json{{"presentation_id", sized.id}}),
            "Presentation: 'S'\nDimensions: 800x600\nElements: 0\nUpdated: " + sized.updated_at + "\n---\n");
  EXPECT_EQ(run("read_presentation", R"({"presentation_id":"ghost"})"),
            "Error: presentation not found — Query presentation by id");
}

TEST_F(ToolTest, ListAndDeletePresentations) {
  EXPECT_EQ(run("list_presentations"), "No presentations found.");
  const std::string made = run("create_presentation", json{{"title", "One"}, {"slides", {{{"elements", {1, 2}}}}}});
  auto p = store::presentation_get(store(), id_in(made)).value();
  // The count covers entries of any JSON type, here two plain numbers.
  EXPECT_EQ(run("list_presentations"), "Presentations (1 total):\n---\n1. 'One' (id: " + p.id +
                                           ", elements: 2, template: none, updated: " + p.updated_at + ")\n");
  // 51 more make 52 in total; 50 are listed and 2 only counted. Their canvas has no elements key,
  // which reads as 0 elements.
  for (int i = 0; i < 51; ++i) store::presentation_create(store(), "x", json::object(), std::string("t"), std::nullopt);
  const std::string many = run("list_presentations");
  EXPECT_TRUE(many.starts_with("Presentations (52 total):\n---\n1. 'x' (id: ")) << many.substr(0, 80);
  EXPECT_NE(many.find("elements: 0, template: t, updated: "), std::string::npos);
  EXPECT_TRUE(many.ends_with(")\n... and 2 more\n"));
  EXPECT_EQ(run("delete_presentation", json{{"presentation_id", p.id}}), "Presentation deleted (id: " + p.id + ")");
  EXPECT_FALSE(store::presentation_get(store(), p.id));
}

}  // namespace
}  // namespace lumra::tools::testing
