// Writing: blocks laid out with Pango onto cairo pages.
#include "pdf/engine/engine_parts.h"
#include "pdf/generate.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>


namespace lumra::pdf::engine {
namespace {

// One fontconfig configuration per font family: the system's fonts (for
// characters the family lacks) plus the family's own four files, so that
// exactly those files are used for the family's name.
FcConfig* font_config_for(const FontFamily& family) {
  // The map is shared by all renders in the process, and the lock also covers building an entry,
  // so two first uses cannot load the same family twice. Entries stay for the life of the process,
  // and callers borrow the pointer.
  static std::mutex mutex;
  static std::map<std::string, FcConfig*> configs;
  std::lock_guard lock(mutex);
  // The path of the first file is the key, so the list must not be empty. load_font_family() fills
  // in four files before it reports success.
  const std::string key = family.files.front().string();
  if (auto it = configs.find(key); it != configs.end()) return it->second;
  FcConfig* config = FcInitLoadConfigAndFonts();
  for (const auto& file : family.files) {
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
  }
  configs[key] = config;
  return config;
}

// The free function is a template argument, so the deleter holds no state and each alias below
// frees its object with the matching library call.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { if (p) Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using Font = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;

void unref(void* object) { g_object_unref(object); }
// Any GObject type converts to void*, so one deleter serves layouts, font maps and contexts. It
// drops one reference, the one the creating call returned.
template <class T>
using GObject = std::unique_ptr<T, Deleter<void, unref>>;

struct Style {
  double size;
  bool bold;
};

Style style_of(BlockKind kind) {
  switch (kind) {
    case BlockKind::kTitle: return {kTitleSize, true};
    case BlockKind::kHeading1: return {kHeadingSizes[0], true};
    case BlockKind::kHeading2: return {kHeadingSizes[1], true};
    case BlockKind::kHeading3: return {kHeadingSizes[2], true};
    default: return {kBodySize, false};
  }
}

// Cairo hands over the PDF in pieces as it produces them, and `closure` is the string given when
// the surface was created. The length is explicit because the bytes are binary and may contain
// zeros.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Lays out the blocks page by page onto the cairo context.
class PageWriter {
 public:
  // The body line is measured here, so the context must already have its resolution and font
  // options, or breaks would not match the text. The cairo and Pango contexts are borrowed and
  // must outlive the writer.
  PageWriter(cairo_t* cr, PangoContext* context, const std::string& family)
      : cr_(cr), context_(context), family_(family) {
    body_line_ = line_height({kBodySize, false});
  }

  void write(const Block& block) {
    if (block.kind == BlockKind::kBreak) {
      // A break only moves the position and never turns the page. With a body line of 14 points, a
      // 1.5-line break adds 21. If that passes the bottom margin, the next text line starts a new
      // page and the rest of the break is dropped.
      y_ += block.lines * body_line_;
      return;
    }
    GObject<PangoLayout> layout(make_layout(style_of(block.kind)));
    pango_layout_set_text(layout.get(), block.text.data(), static_cast<int>(block.text.size()));
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    // A Pango layout has at least one line even for empty text, so the body can run before the
    // first advance.
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      // Pango measures in units of 1/1024 point here, so 14336 becomes 14. Only the line's height
      // and its baseline relative to its own top are used, not its place in the layout, which lets
      // one paragraph continue on another page.
      const double height = static_cast<double>(logical.height) / PANGO_SCALE;
      const double ascent = static_cast<double>(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE;
      // The second condition keeps a line taller than the usable page from leaving an empty page
      // behind: at the top margin it is drawn anyway.
      if (y_ + height > kPageHeight - kMarginTopBottom && y_ > kMarginTopBottom) {
        cairo_show_page(cr_);
        y_ = kMarginTopBottom;
      }
      // Pango draws a line from its baseline, while y_ is the top of the line, hence the added
      // ascent.
      cairo_move_to(cr_, kMarginSides, y_ + ascent);
      pango_cairo_show_layout_line(cr_, pango_layout_iter_get_line_readonly(iter));
      y_ += height;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  }

 private:
  // The caller owns the returned layout. The layout keeps its own copy of the font description, so
  // the local one can be freed on return.
  PangoLayout* make_layout(Style style) {
    PangoLayout* layout = pango_layout_new(context_);
    Font font(pango_font_description_new());
    pango_font_description_set_family(font.get(), family_.c_str());
    pango_font_description_set_size(font.get(), static_cast<int>(style.size * PANGO_SCALE));
    pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_width(layout, static_cast<int>((kPageWidth - 2 * kMarginSides) * PANGO_SCALE));
    // Lines break between words where possible and inside a word only when it is wider than the
    // line, so a long unbroken string stays within the margins.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
  }

  double line_height(Style style) {
    GObject<PangoLayout> layout(make_layout(style));
    pango_layout_set_text(layout.get(), "Ag", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
  }

  cairo_t* cr_;
  PangoContext* context_;
  std::string family_;
  double body_line_ = 0;
  // Top of the next line in points from the page's upper edge, carried over from block to block.
  double y_ = kMarginTopBottom;
};

}  // namespace

Result<std::string> render(std::string_view title, const std::vector<Block>& blocks, const FontFamily& family) {
  // Declared before the surface so that it is destroyed after it: the surface may still write to
  // this string while being torn down, also on an early return.
  std::string pdf;
  Surface surface(cairo_pdf_surface_create_for_stream(append_to_string, &pdf, kPageWidth, kPageHeight));
  // Cairo expects a terminated string, which a string_view does not promise.
  const std::string title_text(title);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title_text.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "LUMRA AI");
  Cairo cr(cairo_create(surface.get()));

  // A font map of its own keeps this family's configuration away from other users of Pango. It has
  // to be the FreeType kind, because the cast below needs a fontconfig-based map.
  GObject<PangoFontMap> font_map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  if (!font_map) return fail("the font engine is not available");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map.get()), font_config_for(family));
  GObject<PangoContext> context(pango_font_map_create_context(font_map.get()));
  // Sizes are given in points, and a PDF point is 1/72 inch.
  pango_cairo_context_set_resolution(context.get(), 72.0);
  cairo_font_options_t* options = cairo_font_options_create();
  // At 72 dpi one pixel is one point, so hinted metrics would round glyph widths to whole points
  // and make the spacing uneven.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context.get(), options);
  cairo_font_options_destroy(options);
  pango_cairo_update_context(cr.get(), context.get());

  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  PageWriter writer(cr.get(), context.get(), family.name);
  for (const Block& block : blocks) writer.write(block);

  // Finishing the surface emits the last page, for which write() never calls cairo_show_page, and
  // the closing parts of the PDF. The string is complete only after that, and the status read here
  // includes errors from this final output.
  cr.reset();
  cairo_surface_finish(surface.get());
  if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return fail(cairo_status_to_string(status));
  }
  return pdf;
}

}  // namespace lumra::pdf::engine
