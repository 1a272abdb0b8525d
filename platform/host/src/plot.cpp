// Plotting model space with cairo: primitives recorded through worldDraw, fitted to the sheet,
// drawn in ACI colours (white shown as black on the white sheet), texts in a CJK font.
#include "platform/host/plot.h"

#include "database_internal.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/replace_file.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unistd.h>

namespace platform::host {

namespace {
// Returns the text after the last dot, lowercased, so "Plan.PDF" gives "pdf" and a name with no
// dot gives an empty string, which no plot format accepts.
std::string lower_ext(const std::string& path) {
    size_t dot = path.rfind('.');
    std::string e = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}
// A non-negative rgb on the primitive takes precedence over its ACI colour index; only when rgb is
// negative is the index mapped through aci_rgb.
void set_colour(cairo_t* cr, const GiPrimitive& p) {
    std::uint32_t rgb = p.rgb >= 0 ? static_cast<std::uint32_t>(p.rgb) : aci_rgb(p.color);
    if (p.rgb < 0 && p.color == 7) rgb = 0x000000;   // "white" plots black on paper
    double r = ((rgb >> 16) & 255) / 255.0, g = ((rgb >> 8) & 255) / 255.0, b = (rgb & 255) / 255.0;
    // Very light colours would vanish on white: darken them.
    double lum = 0.299 * r + 0.587 * g + 0.114 * b;
    // The luminance uses the 0.299/0.587/0.114 weights; pure yellow (1, 1, 0) gives 0.886, above
    // 0.85, so it is drawn as (0.6, 0.6, 0).
    if (lum > 0.85) { r *= 0.6; g *= 0.6; b *= 0.6; }
    cairo_set_source_rgb(cr, r, g, b);
}

/// Where cairo writes a plot: the replacing file, keeping the first failure. Cairo's PDF surface
/// does not pass a failed write on to its status, so the plot asks the sink.
struct PlotSink {
    // Not owned: the plot keeps the ReplacingFile alive until the surface is finished.
    platform::win::ReplacingFile* file;
    std::string failure;   // the system's reason, empty while every write succeeded

    // Once a failure is recorded, every later call fails without touching the file, so the first
    // reason is the one reported.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<PlotSink*>(closure);
        if (!sink->failure.empty()) return CAIRO_STATUS_WRITE_ERROR;
        auto w = sink->file->write(std::string_view(reinterpret_cast<const char*>(data), length));
        if (w) return CAIRO_STATUS_SUCCESS;
        // "PATH: write failed: REASON", said once with the plot's own words
        const std::string& m = w.error().message;
        // The last ": " is used, so "out.pdf: write failed: No space left on device" keeps only
        // "No space left on device".
        const std::size_t colon = m.rfind(": ");
        sink->failure = colon == std::string::npos ? m : m.substr(colon + 2);
        // A message ending in ": " would leave an empty reason, and an empty failure means
        // success, so a fixed text stands in.
        if (sink->failure.empty()) sink->failure = "write failed";
        return CAIRO_STATUS_WRITE_ERROR;
    }
};

/// The plot font's own advance of each character, in font sizes, measured once.
class GlyphAdvances {
public:
    // The cairo context is borrowed and must outlive this cache; its selected font face is the one
    // measured.
    explicit GlyphAdvances(cairo_t* cr) : cr_(cr) {}
    // try_emplace inserts 0.0 first, so each character is measured at most once, including one
    // whose measurement fails.
    double of(wchar_t c) {
        auto [it, added] = known_.try_emplace(c, 0.0);
        if (added) {
            cairo_save(cr_);
            // Measuring under the identity matrix at a fixed size keeps the caller's rotation and
            // scaling out of the result, which is then divided back to an advance per unit of font
            // size.
            cairo_identity_matrix(cr_);
            cairo_set_font_size(cr_, kMeasureSize);
            cairo_text_extents_t e;
            cairo_text_extents(cr_, platform::win::narrow(std::wstring(1, c)).c_str(), &e);
            cairo_restore(cr_);
            // A missing, infinite or non-positive advance is cached as 0, which show_cad_text
            // takes to mean no squeeze from the glyph's width.
            it->second = std::isfinite(e.x_advance) && e.x_advance > 0 ? e.x_advance / kMeasureSize : 0.0;
        }
        return it->second;
    }

private:
    static constexpr double kMeasureSize = 100;
    cairo_t* cr_;
    std::unordered_map<wchar_t, double> known_;
};

/// Shows `text` from the current point along x, letters `height` units tall, each character in
/// the advance the CAD fonts give it (char_advance times `width_factor`), so that the text takes
/// the room it was laid out for and stays inside its boxes (table cells). Latin letters are sized
/// by their capitals (about 0.75 of the font size), full-width characters fill the font's em
/// square; a glyph wider than its advance is narrowed to fit it, a narrower one centred in it.
void show_cad_text(cairo_t* cr, GlyphAdvances& advances, const std::wstring& text, double height, double width_factor) {
    // Latin glyphs get a font size of height / 0.75, so text 3 units tall is set at size 4 and its
    // capitals come out about 3 tall.
    constexpr double kCapHeight = 0.75;
    double x = 0;
    for (wchar_t c : text) {
        const bool wide = is_full_width(c);
        // The room comes from the CAD advance, not from the font, so the pen always moves the
        // width the text was laid out for.
        const double room = char_advance(c) * height * width_factor;
        // Spaces and tabs draw nothing but still move the pen by their room.
        if (c != L' ' && c != L'\t') {
            const double size = wide ? height : height / kCapHeight;
            const double own = advances.of(c) * size;
            // With room 2.4 and the glyph's own width 3.0 the squeeze is 0.8, narrowing it to fit;
            // with own 1.8 and width_factor 1 it stays at 1 and the glyph is centred, shifted (2.4
            // − 1.8) / 2 = 0.3.
            const double squeeze = own > 0 ? std::min(width_factor, room / own) : width_factor;
            cairo_save(cr);
            // The translation is applied before the scale, so the centring offset is in unscaled
            // units.
            cairo_translate(cr, x + (room - own * squeeze) / 2, 0);
            cairo_scale(cr, squeeze, 1.0);
            cairo_set_font_size(cr, size);
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, platform::win::narrow(std::wstring(1, c)).c_str());
            cairo_restore(cr);
        }
        x += room;
    }
}

/// Draws `prims` with `cr`: drawing point (x, y) at pixel (px(x), py(y)), `scale` pixels a unit.
template <class Px, class Py>
void draw_primitives(cairo_t* cr, const std::vector<GiPrimitive>& prims, Px px, Py py, double scale) {
    // One advance cache serves every text of this call, all measured with the same font face.
    GlyphAdvances advances(cr);
    for (const GiPrimitive& p : prims) {
        // The colour is set before the kind is tested, so texts, strokes and fills all use it.
        set_colour(cr, p);
        if (p.kind == GiPrimitive::Kind::Text) {
            double size = p.height * scale;
            // Text under half a pixel tall is skipped; its box still counted in the extents.
            if (size < 0.5) continue;   // too small to see
            cairo_save(cr);
            cairo_translate(cr, px(p.position.x), py(p.position.y));
            // Negated because py flips the y axis: an angle counterclockwise in the drawing is
            // clockwise on the page.
            cairo_rotate(cr, -std::atan2(p.direction.y, p.direction.x));
            // A width factor of 0 or less is drawn as 1.
            show_cad_text(cr, advances, p.text, size, p.width > 0 ? p.width : 1.0);
            cairo_restore(cr);
            continue;
        }
        if (p.points.empty()) continue;
        // next_loop only advances on a match, so loop_starts must be ascending to be honoured; an
        // entry of 0 is never matched since the scan starts at point 1.
        size_t next_loop = 0;
        cairo_move_to(cr, px(p.points[0].x), py(p.points[0].y));
        for (size_t i = 1; i < p.points.size(); ++i) {
            // At a loop start the previous loop is closed and a new subpath begins at that point
            // rather than a line being drawn to it.
            if (next_loop < p.loop_starts.size() && p.loop_starts[next_loop] == i) {
                cairo_close_path(cr);
                cairo_move_to(cr, px(p.points[i].x), py(p.points[i].y));
                ++next_loop;
                continue;
            }
            cairo_line_to(cr, px(p.points[i].x), py(p.points[i].y));
        }
        // Only polygons close their last loop; other kinds leave it open, though earlier loops
        // were closed at their loop starts.
        if (p.kind == GiPrimitive::Kind::Polygon) {
            cairo_close_path(cr);
            // Even-odd makes inner loops holes; fill_preserve keeps the path so the outline below
            // is stroked in the same colour.
            if (p.filled) { cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD); cairo_fill_preserve(cr); }
        }
        cairo_stroke(cr);
    }
}

/// A finite number filling `text` (blanks around it allowed).
bool read_number(const std::string& text, double& value) {
    // strtod skips leading blanks; after the number only spaces may follow. " 12.5 " reads,
    // "12.5x", "" and "1e999" do not.
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared because strtod sets it only on error, so a stale ERANGE would otherwise
    // reject a good number.
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}
}  // namespace

Result<PlotSize> parse_plot_size(const std::string& text) {
    constexpr int kLargest = 30000;   // cairo's image surfaces stop at 32767 pixels a side
    PlotSize size;
    char x = 0, rest = 0;
    // The trailing %c makes sscanf return 4 when anything follows the height, so "800x600" is
    // accepted and "800x600px" or "800 x 600" (x read as a blank) are rejected.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &size.width, &x, &size.height, &rest) != 3 || (x != 'x' && x != 'X') ||
        size.width < 1 || size.height < 1 || size.width > kLargest || size.height > kLargest)
        return platform::fail(platform::strf("plot size \"%s\": expected WxH, whole numbers from 1 to %d", text.c_str(),
                                             kLargest));
    return size;
}

// The text is split at every comma and each piece must be a number: "10,20,0,5" gives x0 0, y0 5,
// x1 10, y1 20 once the corners are ordered by min and max.
Result<PlotWindow> parse_plot_window(const std::string& text) {
    auto bad = [&](const char* why) {
        return platform::fail(platform::strf("plot window \"%s\": %s", text.c_str(), why));
    };
    std::vector<double> v;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        double x = 0;
        if (!read_number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), x))
            return bad("expected X1,Y1,X2,Y2, four numbers in drawing units");
        v.push_back(x);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (v.size() != 4) return bad("expected X1,Y1,X2,Y2, four numbers in drawing units");
    PlotWindow w{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    // Written as !(d > 0) so a NaN span fails too; the isfinite tests catch corners whose span
    // overflows, such as -1e308 to 1e308.
    if (!(w.x1 - w.x0 > 0) || !(w.y1 - w.y0 > 0) || !std::isfinite(w.x1 - w.x0) || !std::isfinite(w.y1 - w.y0))
        return bad("the corners must span a window of some width and height");
    return w;
}

// The format comes only from the extension, case-insensitively; this runs before anything is drawn
// or created.
Result<void> check_plot_path(const std::string& path) {
    std::string ext = lower_ext(path);
    if (ext != "png" && ext != "svg" && ext != "pdf")
        return platform::fail(path + ": plots are PNG, SVG or PDF (by the file name's extension)");
    return {};
}

Result<void> plot_model_space(AcDbDatabase& db, const std::string& path, const PlotOptions& opt) {
    ui::gdi::release_font_caches_at_exit();
    if (auto kind = check_plot_path(path); !kind) return kind;
    std::string ext = lower_ext(path);

    // Every valid entity of model space is recorded into one list of primitives, which fixes both
    // the extents and what is drawn.
    GiRecorder rec(&db);
    AcDbObjectId ms = db.modelSpaceId();
    auto* btr = AcDbBlockTableRecord::cast(ms.isValid() ? ms.stub()->object : nullptr);
    if (btr)
        for (const AcDbObjectId& id : btr->host_entities())
            if (auto* e = AcDbEntity::cast(id.isValid() ? id.stub()->object : nullptr)) {
                if (AcDbRay::cast(e)) continue;   // unbounded: would swamp the extents
                rec.draw_entity(e);
            }

    // A recorder that hit its entity limit holds an incomplete drawing, so nothing is written
    // rather than a partial plot.
    if (rec.exhausted())
        return platform::fail(platform::strf("%s: not plotted: the drawing's blocks, nested in one another, draw more than "
                                             "%zu entities", path.c_str(), GiRecorder::kMaxDrawnEntities));

    // Bounds start inverted so the first point sets them; if none is added, x0 > x1 still holds
    // below.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool finite = true;
    auto add = [&](double x, double y) {
        finite = finite && std::isfinite(x) && std::isfinite(y);
        x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
    };
    double w = 0, h = 0;
    if (opt.window) {
        // The window as it stands, without margin.
        x0 = opt.window->x0;
        y0 = opt.window->y0;
        w = opt.window->x1 - opt.window->x0;
        h = opt.window->y1 - opt.window->y0;
        // A window replaces the computed extents and gets no margin; it is only checked to be
        // finite and of positive size.
        finite = std::isfinite(x0) && std::isfinite(y0) && w > 0 && h > 0;
    } else {
        for (const GiPrimitive& p : rec.primitives()) {
            for (const auto& q : p.points) add(q.x, q.y);
            if (p.kind == GiPrimitive::Kind::Text)
                for (const AcGePoint3d& c : text_box(p)) add(c.x, c.y);   // the whole glyphs
        }
        // An empty drawing is plotted as the unit square.
        if (x0 > x1) { x0 = y0 = 0; x1 = y1 = 1; }
        // The 1e-9 floor keeps a single point or a line along one axis from giving a zero span and
        // a division by zero.
        w = std::max(x1 - x0, 1e-9);
        h = std::max(y1 - y0, 1e-9);
        // The margin is a fraction of the longer side on all four edges: 100 × 40 with margin 0.05
        // gives m = 5 and a box of 110 × 50.
        double m = std::max(w, h) * opt.margin;
        x0 -= m; y0 -= m; w += 2 * m; h += 2 * m;
    }
    if (!finite || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(w) || !std::isfinite(h))
        return platform::fail(path + ": not plotted: the drawing's extents are not finite numbers");
    double page_w, page_h;
    if (opt.size) {
        // A fixed page: the drawing fitted and centred in it.
        page_w = opt.size->width;
        page_h = opt.size->height;
        // With a 1000 × 500 page and a 100 × 100 drawing, fit = min(10, 5) = 5; the box grows to
        // 200 × 100 and x0 moves left by 50 to centre it.
        double fit = std::min(page_w / w, page_h / h);
        x0 -= (page_w / fit - w) / 2;
        y0 -= (page_h / fit - h) / 2;
        w = page_w / fit;
        h = page_h / fit;
    } else if (w >= h) { page_w = opt.width_px; page_h = std::max(1.0, std::round(opt.width_px * h / w)); }
    else { page_h = opt.width_px; page_w = std::max(1.0, std::round(opt.width_px * w / h)); }
    // The same scale serves y, since page_h / h matches page_w / w up to the rounding of the page
    // size.
    double scale = page_w / w;

    // Drawn into a temporary file beside the picture it replaces (see ReplacingFile).
    auto file = platform::win::ReplacingFile::begin(path);
    if (!file) return platform::Unexpected(file.error());
    PlotSink sink{&*file, {}};
    cairo_surface_t* surface = nullptr;
    // PNG is drawn in memory and sent through the sink only after drawing; SVG and PDF stream into
    // the sink as cairo emits them.
    if (ext == "png") surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page_w), static_cast<int>(page_h));
    else if (ext == "svg") surface = cairo_svg_surface_create_for_stream(&PlotSink::write, &sink, page_w, page_h);
    else surface = cairo_pdf_surface_create_for_stream(&PlotSink::write, &sink, page_w, page_h);
    // cairo returns an error surface rather than null, so destroying it here is valid.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return platform::fail(path + ": cannot create the plot surface");
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Lines widen with the page: 1 pixel up to 1600 wide, 2 at 3200.
    cairo_set_line_width(cr, std::max(1.0, page_w / 1600.0));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto px = [&](double x) { return (x - x0) * scale; };
    // The y axis is flipped so drawing y grows upward on the page.
    auto py = [&](double y) { return page_h - (y - y0) * scale; };
    cairo_select_font_face(cr, opt.font.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    draw_primitives(cr, rec.primitives(), px, py, scale);
    // The context is destroyed before the surface is finished so all its drawing reaches the
    // surface.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_status_t st = CAIRO_STATUS_SUCCESS;
    if (ext == "png") st = cairo_surface_write_to_png_stream(surface, &PlotSink::write, &sink);
    // Finishing writes out the rest of an SVG or PDF through the sink, so the sink's failure is
    // only known after this.
    cairo_surface_finish(surface);
    // A PNG write error is kept in preference to the surface's own status.
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (!sink.failure.empty())
        return platform::fail(platform::strf("%s: cannot write the plot: %s", path.c_str(), sink.failure.c_str()));
    if (st != CAIRO_STATUS_SUCCESS)
        return platform::fail(platform::strf("%s: cannot write the plot: %s", path.c_str(), cairo_status_to_string(st)));
    // The target file is replaced only here, after every write and status check has passed.
    return file->commit();
}

// Renders into the caller's buffer of width × height pixels, one 32-bit word each, rows width × 4
// bytes apart; the buffer stays the caller's.
void draw_primitives(const std::vector<GiPrimitive>& prims, const ViewMapping& view, int width, int height,
                     std::uint32_t* pixels, const std::string& font) {
    if (!pixels || width <= 0 || height <= 0) return;
    // The buffer is blanked to white first, so an invalid view still leaves a white picture.
    std::fill_n(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFFu);
    const double scale = view.scale;
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(view.centre_x) || !std::isfinite(view.centre_y)) return;
    ui::gdi::release_font_caches_at_exit();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_RGB24, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_select_font_face(cr, font.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // The view centre lands in the middle of the buffer: width 800, centre_x 10, scale 2 puts x =
    // 15 at pixel 410.
    const double cx = width / 2.0, cy = height / 2.0;
    auto px = [&](double x) { return cx + (x - view.centre_x) * scale; };
    auto py = [&](double y) { return cy - (y - view.centre_y) * scale; };
    draw_primitives(cr, prims, px, py, scale);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace platform::host
