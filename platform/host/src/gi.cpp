// The recording worldDraw: entities draw into a list of world-coordinate primitives with
// resolved colours and layers.
#include "platform/host/gi.h"

#include "database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dwgview.h"

#include <algorithm>
#include <cmath>

// Records what entities draw instead of rendering it. The base AcGiWorldGeometry turns meshes and
// shells into polygon calls. GiRecorder then appends GiPrimitive values to prims_: polylines,
// polygons with hole loops, tessellated arcs that can also keep their exact centre, radius and
// angles, and text. Each primitive carries a colour resolved through the traits, the block-colour
// stack and the layer table. draw_entity sets the traits from one entity, skips hidden ones, and
// saves and restores the traits around its draw so nested block contents inherit. Points pass
// through the top of an already composed model-transform stack. aci_rgb maps colour indices to
// RGB, and text_box estimates text extents.
void AcGiSubEntityTraits::setLayer(AcDbObjectId layerId) {
    layer_id_ = layerId;
    // layer_ changes only when the id resolves to a layer record; an invalid or non-layer id keeps
    // the previous name while layer_id_ still changes.
    if (auto* r = AcDbLayerTableRecord::cast(layerId.isValid() ? layerId.stub()->object : nullptr)) layer_ = r->name();
}

bool AcGiWorldGeometry::text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                             const ACHAR* msg, std::int32_t length, bool, const AcGiTextStyle& style) const {
    // A negative length means msg is null-terminated; otherwise exactly length characters are
    // taken, and a null msg becomes an empty string.
    std::wstring s = msg ? (length < 0 ? std::wstring(msg) : std::wstring(msg, static_cast<size_t>(length))) : L"";
    return text(position, normal, direction, style.textSize(), style.xScale(), style.obliquingAngle(), s.c_str());
}
bool AcGiWorldGeometry::mesh(std::uint32_t rows, std::uint32_t cols, const AcGePoint3d* v) const {
    // v is a rows-by-cols grid stored row by row, and each cell becomes one quad, so 3 rows by 2
    // columns give 2 quads. Fewer than 2 rows or columns draws nothing, and the r + 1 < rows form
    // cannot wrap when rows is 0.
    for (std::uint32_t r = 0; r + 1 < rows; ++r)
        for (std::uint32_t c = 0; c + 1 < cols; ++c) {
            AcGePoint3d q[4] = {v[r * cols + c], v[r * cols + c + 1], v[(r + 1) * cols + c + 1], v[(r + 1) * cols + c]};
            polygon(4, q);
        }
    return true;
}
bool AcGiWorldGeometry::shell(std::uint32_t nv, const AcGePoint3d* v, std::uint32_t size, const std::int32_t* faces) const {
    std::uint32_t i = 0;
    while (i < size) {
        // Each face is a vertex count followed by that many indices into v. A negative count is
        // read by its magnitude, and here such faces are drawn as separate polygons.
        std::int32_t n = faces[i++];
        std::uint32_t count = static_cast<std::uint32_t>(n < 0 ? -n : n);
        if (i + count > size) break;   // malformed face list: stop rather than read past it
        std::vector<AcGePoint3d> pts;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::int32_t idx = faces[i + k];
            // Out-of-range indices are dropped and a face left with fewer than 3 points is
            // skipped, so the face {3,0,1,2} with nv 2 draws nothing.
            if (idx >= 0 && static_cast<std::uint32_t>(idx) < nv) pts.push_back(v[idx]);
        }
        i += count;
        if (pts.size() >= 3) polygon(static_cast<std::uint32_t>(pts.size()), pts.data());
    }
    return true;
}

namespace platform::host {

void GiViewport::getNumPixelsInUnitSquare(const AcGePoint3d&, AcGePoint2d& pixelArea, bool) const {
    // A positive ppu_ overrides the view's scale, and the same value is reported for both axes.
    double ppu = ppu_ > 0 ? ppu_ : view_pixels_per_unit();
    pixelArea.set(ppu, ppu);
}

GiRecorder::GiRecorder(AcDbDatabase* db, AcGiRegenType regen) : db_(db), regen_(regen) {}
GiRecorder::~GiRecorder() = default;

AcGePoint3d GiRecorder::xf(const AcGePoint3d& p) const {
    AcGePoint3d q = p;
    // Only the top entry is applied because pushModelTransform stores matrices that are already
    // composed.
    return stack_.empty() ? q : q.transformBy(stack_.back());
}
AcGeVector3d GiRecorder::xfv(const AcGeVector3d& v) const {
    AcGeVector3d q = v;
    return stack_.empty() ? q : q.transformBy(stack_.back());
}
std::uint16_t GiRecorder::resolved_colour() const {
    std::uint16_t c = traits_.color();
    // Colour 0 takes the colour pushed by draw_entity for the entity being drawn around this one,
    // or 7 at top level.
    if (c == 0) return block_colours_.empty() ? 7 : block_colours_.back();
    if (c >= 256 || c == 257) {
        // ByLayer: the layer's colour.
        if (db_) {
            AcDbLayerTable* t = nullptr;
            AcDbObjectId id;
            // The layer is looked up by name on every call. A missing table or name, or a layer
            // colour outside 1 to 255, gives 7.
            if (db_->getLayerTable(t, AcDb::kForRead) == Acad::eOk) { (void)t->getAt(traits_.layer_name().c_str(), id); t->close(); }
            if (auto* r = AcDbLayerTableRecord::cast(id.isValid() ? id.stub()->object : nullptr)) {
                int ci = r->color().colorIndex();
                return static_cast<std::uint16_t>(ci >= 1 && ci <= 255 ? ci : 7);
            }
        }
        return 7;
    }
    return c;
}

void GiRecorder::keep_unresolved_traits(GiPrimitive& p) const {
    // by_layer and linetype keep the traits as set, so a primitive still records that its colour
    // came from the layer even though color holds the resolved index.
    p.by_layer = traits_.color() >= 256;
    p.linetype = traits_.linetype_name();
}

bool GiRecorder::polyline(std::uint32_t n, const AcGePoint3d* pts, const AcGeVector3d*, std::int32_t) const {
    if (n < 2 || !pts) return false;
    GiPrimitive p;
    p.kind = GiPrimitive::Kind::Polyline;
    p.color = resolved_colour();
    p.rgb = traits_.trueColor();
    p.layer = traits_.layer_name();
    keep_unresolved_traits(p);
    for (std::uint32_t i = 0; i < n; ++i) p.points.push_back(xf(pts[i]));
    prims_.push_back(std::move(p));
    return true;
}
bool GiRecorder::polygon(std::uint32_t n, const AcGePoint3d* pts) const {
    if (n < 3 || !pts) return false;
    GiPrimitive p;
    p.kind = GiPrimitive::Kind::Polygon;
    p.color = resolved_colour();
    p.rgb = traits_.trueColor();
    p.layer = traits_.layer_name();
    keep_unresolved_traits(p);
    // Only kAcGiFillAlways fills, and draw_entity resets fill to kAcGiFillNever for each entity.
    p.filled = traits_.fillType() == kAcGiFillAlways;
    for (std::uint32_t i = 0; i < n; ++i) p.points.push_back(xf(pts[i]));
    prims_.push_back(std::move(p));
    return true;
}
bool GiRecorder::shell(std::uint32_t nv, const AcGePoint3d* v, std::uint32_t size, const std::int32_t* faces) const {
    std::uint32_t i = 0;
    GiPrimitive* current = nullptr;
    while (i < size) {
        std::int32_t n = faces[i++];
        std::uint32_t count = static_cast<std::uint32_t>(n < 0 ? -n : n);
        if (i + count > size) break;   // malformed face list: stop rather than read past it
        std::vector<AcGePoint3d> pts;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::int32_t idx = faces[i + k];
            if (idx >= 0 && static_cast<std::uint32_t>(idx) < nv) pts.push_back(v[idx]);
        }
        i += count;
        if (pts.size() < 3) continue;
        // A negative-count face with at least 3 valid points appends its points to the last
        // recorded polygon as another loop, starting at the index stored in loop_starts. A
        // negative face that comes before any polygon is recorded as a polygon of its own.
        if (n < 0 && current) {   // a hole of the face before
            current->loop_starts.push_back(current->points.size());
            for (const auto& p : pts) current->points.push_back(xf(p));
            continue;
        }
        polygon(static_cast<std::uint32_t>(pts.size()), pts.data());
        // polygon always records here because pts holds 3 or more points, so back() is the new
        // face. Holes only add points and each new polygon resets current, so the pointer is not
        // used after a push_back.
        current = &prims_.back();
    }
    return true;
}

bool GiRecorder::circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const {
    // The start direction comes from host_ocs_x_axis of the normal; a full 2π sweep is recorded,
    // then relabelled as a circle.
    AcGeVector3d sv = host_ocs_x_axis(n);
    bool ok = circularArc(c, r, n, sv, 2 * M_PI);
    if (ok) { prims_.back().is_arc = false; prims_.back().is_circle = true; }
    return ok;
}
bool GiRecorder::circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n, const AcGeVector3d& sv,
                             double sweep, AcGiArcType) const {
    // A zero, negative, NaN or infinite radius, or a non-finite sweep, records nothing and returns
    // false.
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(sweep)) return false;
    sweep = std::clamp(sweep, -2 * M_PI, 2 * M_PI);   // more than a turn draws the same circle
    AcGeVector3d x = sv.normal(), nn = n.normal();
    AcGeVector3d y = nn.crossProduct(x).normalize();
    // Segments scale with the sweep, with at least 4. If circle_segments_ were 64, a quarter turn
    // gets ceil(16) = 16 steps and 17 points, the last landing on the arc's end.
    int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * M_PI) * circle_segments_)));
    GiPrimitive p;
    p.kind = GiPrimitive::Kind::Polyline;
    p.color = resolved_colour();
    p.rgb = traits_.trueColor();
    p.layer = traits_.layer_name();
    keep_unresolved_traits(p);
    for (int i = 0; i <= steps; ++i) {
        double a = sweep * i / steps;
        p.points.push_back(xf(c + x * (r * std::cos(a)) + y * (r * std::sin(a))));
    }
    // Keep the exact arc when the transform keeps circles circular.
    if (stack_.empty() || stack_.back().isUniScaledOrtho()) {
        p.is_arc = true;
        p.center = xf(c);
        p.normal = xfv(nn).normalize();
        // The transform is uniform and orthogonal here, so scale() multiplies the radius. The
        // start angle is the transformed start vector measured in the plane of the transformed
        // normal.
        p.radius = r * (stack_.empty() ? 1.0 : stack_.back().scale());
        AcGeVector3d wx = xfv(x);
        AcGeMatrix3d to_plane = AcGeMatrix3d::worldToPlane(p.normal);
        wx.transformBy(to_plane);
        p.start_angle = std::atan2(wx.y, wx.x);
        // A mirroring transform, with a negative determinant, reverses the direction of travel, so
        // the sweep sign flips.
        p.sweep = (!stack_.empty() && stack_.back().det() < 0) ? -sweep : sweep;
    }
    prims_.push_back(std::move(p));
    return true;
}
bool GiRecorder::text(const AcGePoint3d& pos, const AcGeVector3d& normal, const AcGeVector3d& dir, double h, double w,
                      double oblique, const ACHAR* msg) const {
    // A null or empty message records nothing and returns false.
    if (!msg || !*msg) return false;
    GiPrimitive p;
    p.kind = GiPrimitive::Kind::Text;
    p.color = resolved_colour();
    p.rgb = traits_.trueColor();
    p.layer = traits_.layer_name();
    keep_unresolved_traits(p);
    p.position = xf(pos);
    AcGeVector3d d = xfv(dir);
    double s = d.length();
    p.direction = d.normalize();
    p.normal = xfv(normal).normalize();
    // Height is multiplied by the length of the transformed direction, so a unit direction under a
    // uniform scale of 2 doubles it; a zero length leaves it unchanged. Width factor and obliquing
    // stay as given.
    p.height = h * (s > 0 ? s : 1);
    p.width = w;
    p.oblique = oblique;
    p.text = msg;
    prims_.push_back(std::move(p));
    return true;
}
bool GiRecorder::text(const AcGePoint3d& pos, const AcGeVector3d& normal, const AcGeVector3d& dir, const ACHAR* msg,
                      std::int32_t length, bool raw, const AcGiTextStyle& style) const {
    size_t before = prims_.size();
    bool drawn = AcGiWorldGeometry::text(pos, normal, dir, msg, length, raw, style);
    // The style is set only if the base call added a primitive, so a rejected empty string does
    // not tag an earlier one.
    if (prims_.size() > before) prims_.back().style = style.styleName();
    return drawn;
}
bool GiRecorder::pushModelTransform(const AcGeMatrix3d& m) {
    // Each entry is the product of all pushes so far, outer first, so xf needs only the top.
    stack_.push_back(stack_.empty() ? m : stack_.back() * m);
    return true;
}
bool GiRecorder::popModelTransform() {
    // Popping an empty stack returns false and changes nothing.
    if (stack_.empty()) return false;
    stack_.pop_back();
    return true;
}

void GiRecorder::draw_entity(AcDbEntity* e, bool even_hidden) {
    if (!e || e->isErased() || (!even_hidden && e->visibility() != AcDb::kVisible)) return;
    // Nested block references that refer to themselves would never end.
    constexpr int kMaxDepth = 32;
    // Depth is checked before counting, so entities cut off by depth do not use up the drawing
    // budget.
    if (depth_ >= kMaxDepth) return;
    // Once the budget is passed the counter is pinned one above it, so every later call returns
    // here and the counter cannot wrap.
    if (++drawn_ > kMaxDrawnEntities) { drawn_ = kMaxDrawnEntities + 1; return; }
    std::wstring layer = e->layer_name();
    // This name, not the entity's own, decides the off or frozen test and ByLayer colour below.
    if (layer == L"0" && !block_colours_.empty()) layer = traits_.layer_name();   // layer 0 inherits in blocks
    // even_hidden also skips the off and frozen layer test.
    if (db_ && !even_hidden) {
        AcDbLayerTable* t = nullptr;
        AcDbObjectId id;
        if (db_->getLayerTable(t, AcDb::kForRead) == Acad::eOk) { (void)t->getAt(layer.c_str(), id); t->close(); }
        if (auto* r = AcDbLayerTableRecord::cast(id.isValid() ? id.stub()->object : nullptr))
            if (r->isOff() || r->isFrozen()) return;
    }
    AcGiSubEntityTraits saved = traits_;
    traits_.set_layer_name(layer);
    traits_.set_linetype_name(e->linetype_name());
    traits_.setColor(static_cast<std::uint16_t>(e->colorIndex()));
    traits_.setTrueColor(e->color().trueColor());
    traits_.setFillType(kAcGiFillNever);
    // The entity's resolved colour becomes what colour 0 means for everything it draws. The push
    // comes after the traits are set, so a colour-0 entity passes on its parent's colour.
    block_colours_.push_back(resolved_colour());
    ++depth_;
    // viewportDraw runs only when worldDraw returns false.
    if (!e->worldDraw(this)) e->viewportDraw(this);
    --depth_;
    block_colours_.pop_back();
    // Restoring the saved traits undoes this entity's settings, so its siblings start from the
    // parent's state.
    traits_ = saved;
}
bool GiRecorder::draw(AcDbEntity* entity) const {
    // The interface is const, but drawing changes the recorder's depth, counter and traits, hence
    // the cast.
    const_cast<GiRecorder*>(this)->draw_entity(entity);
    return true;
}

std::uint32_t aci_rgb(int i) {
    // The standard 256-entry palette: 1-9 named colours, 10-249 hue/brightness ramps, 250-255 greys.
    static const std::uint32_t base[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                           0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    // Index 0 and anything above 255 return a fixed fallback instead of reaching the tables.
    if (i <= 0 || i > 255) return 0xFFFFFF;
    if (i < 10) return base[i];
    if (i >= 250) {
        static const int grey[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
        int g = grey[i - 250];
        return static_cast<std::uint32_t>((g << 16) | (g << 8) | g);
    }
    int hue_index = (i - 10) / 10;           // 24 hues, 15 degrees apart
    int shade = (i - 10) % 10;               // even: full, odd: half saturation; brightness falls by pairs
    double hue = hue_index * 15.0;
    static const double value[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    double v = value[shade / 2];
    double s = (shade % 2) ? 0.5 : 1.0;
    // This is the usual HSV to RGB step: c is chroma, x the second component and m the brightness
    // lift. Index 10 gives hue 0, v 1 and s 1, so c 1, x 0, m 0 and 0xFF0000. Index 11 halves
    // saturation, giving c 0.5 and m 0.5, and 0xFF8080 after 127.5 rounds up.
    double c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (hue < 60) { r = c; g = x; } else if (hue < 120) { r = x; g = c; } else if (hue < 180) { g = c; b = x; }
    else if (hue < 240) { g = x; b = c; } else if (hue < 300) { r = x; b = c; } else { r = c; b = x; }
    auto to8 = [](double d) { return static_cast<std::uint32_t>(std::lround(d * 255)); };
    return (to8(r + m) << 16) | (to8(g + m) << 8) | to8(b + m);
}

}  // namespace platform::host

namespace platform::host {

// Characters from U+2E80 upward count as full width, except the range U+FF61 to U+FFDC.
bool is_full_width(wchar_t c) { return c >= 0x2E80 && !(c >= 0xFF61 && c <= 0xFFDC); }

double char_advance(wchar_t c) { return is_full_width(c) ? 1.0 : 0.5; }

double text_advance(std::wstring_view text) {
    double w = 0;
    for (wchar_t c : text) w += char_advance(c);
    return w;
}

std::array<AcGePoint3d, 4> text_box(const AcGePoint3d& start, const AcGeVector3d& direction, const AcGeVector3d& normal,
                                    double height, double width_factor, double oblique, std::wstring_view text) {
    AcGeVector3d dir = direction, n = normal;
    if (dir.isZeroLength()) dir = AcGeVector3d::kXAxis;
    dir.normalize();
    if (n.isZeroLength()) n = AcGeVector3d::kZAxis;
    AcGeVector3d up = n.crossProduct(dir);
    // When the direction is parallel to the normal, up falls back to the direction turned a
    // quarter turn in the XY plane.
    if (up.isZeroLength()) up = AcGeVector3d(-dir.y, dir.x, 0);
    up.normalize();
    const double w = text_advance(text) * height * (width_factor > 0 ? width_factor : 1.0);
    // A non-finite tangent, as from a non-finite angle, gives no slant.
    const double slant = std::isfinite(std::tan(oblique)) ? std::tan(oblique) : 0.0;
    // x moves along the baseline and y moves up, and each point is also shifted along the baseline
    // by y times the slant.
    auto at = [&](double x, double y) { return start + dir * (x + y * slant) + up * y; };
    const double lo = -kTextDescent * height, hi = kTextAscent * height;
    // Corners run bottom-left, bottom-right, top-right, top-left, from the descent below the start
    // to the ascent above it. For example, height 2.5 and an advance of 2.0 give a box 5 long.
    return {at(0, lo), at(w, lo), at(w, hi), at(0, hi)};
}

std::array<AcGePoint3d, 4> text_box(const GiPrimitive& text) {
    // The primitive's width field is passed as the width factor.
    return text_box(text.position, text.direction, text.normal, text.height, text.width, text.oblique, text.text);
}

}  // namespace platform::host
