#pragma once
// The graphics interface entities draw through (worldDraw): geometry calls and drawing traits.
// The host's own implementation records primitives in world coordinates; plots and the plain
// DXF copy are made from those records.
#include "platform/host/dbmain.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum AcGiArcType { kAcGiArcSimple = 0, kAcGiArcSector = 1, kAcGiArcChord = 2 };
enum AcGiFillType { kAcGiFillAlways = 1, kAcGiFillNever = 2 };
enum AcGiRegenType { kAcGiStandardDisplay = 2, kAcGiHideOrShadeCommand = 3, kAcGiRenderCommand = 4,
                     kAcGiForExplode = 5, kAcGiSaveWorldDrawForProxy = 6 };

class AcGiTextStyle {
public:
    AcGiTextStyle() = default;
    double textSize() const { return size_; }
    void setTextSize(double s) { size_ = s; }
    double xScale() const { return xscale_; }
    void setXScale(double s) { xscale_ = s; }
    double obliquingAngle() const { return oblique_; }
    void setObliquingAngle(double a) { oblique_ = a; }
    const std::wstring& styleName() const { return name_; }
    void setStyleName(const ACHAR* n) { name_ = n ? n : L""; }

private:
    double size_ = 2.5, xscale_ = 1, oblique_ = 0;
    std::wstring name_ = L"Standard";
};

class AcGiSubEntityTraits {
public:
    virtual ~AcGiSubEntityTraits() = default;
    virtual void setColor(std::uint16_t color) { color_ = color; }
    virtual std::uint16_t color() const { return color_; }
    virtual void setTrueColor(std::int32_t rgb) { rgb_ = rgb; }
    virtual std::int32_t trueColor() const { return rgb_; }
    virtual void setLayer(AcDbObjectId layerId);
    virtual AcDbObjectId layerId() const { return layer_id_; }
    virtual void setLineWeight(AcDb::LineWeight w) { weight_ = w; }
    virtual AcDb::LineWeight lineWeight() const { return weight_; }
    virtual void setFillType(AcGiFillType f) { fill_ = f; }
    virtual AcGiFillType fillType() const { return fill_; }
    // Our own: the layer by name (entities name their layer; ids need a database).
    void set_layer_name(const std::wstring& n) { layer_ = n; }
    const std::wstring& layer_name() const { return layer_; }
    /// Our own: the line type by name ("ByLayer", "Continuous"...), as the entity names it.
    void set_linetype_name(const std::wstring& n) { linetype_ = n; }
    const std::wstring& linetype_name() const { return linetype_; }

private:
    std::uint16_t color_ = 256;
    std::int32_t rgb_ = -1;
    AcDbObjectId layer_id_;
    std::wstring layer_ = L"0";
    std::wstring linetype_ = L"ByLayer";
    AcDb::LineWeight weight_ = AcDb::kLnWtByLayer;
    AcGiFillType fill_ = kAcGiFillNever;
};

class AcGiWorldGeometry {
public:
    virtual ~AcGiWorldGeometry() = default;
    virtual bool polyline(std::uint32_t nbPoints, const AcGePoint3d* points, const AcGeVector3d* normal = nullptr,
                          std::int32_t baseSubEntMarker = -1) const = 0;
    /// A closed outline, filled when the traits' fill type says so.
    virtual bool polygon(std::uint32_t nbPoints, const AcGePoint3d* points) const = 0;
    virtual bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const = 0;
    /// An arc from `startVector` (from the centre) sweeping `sweepAngle` radians about `normal`.
    virtual bool circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweepAngle,
                             AcGiArcType arcType = kAcGiArcSimple) const = 0;
    /// Text with its baseline starting at `position`, running along `direction`.
    virtual bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                      double height, double width, double oblique, const ACHAR* msg) const = 0;
    virtual bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                      const ACHAR* msg, std::int32_t length, bool raw, const AcGiTextStyle& style) const;
    /// A rows x columns grid of vertices forming quadrilaterals.
    virtual bool mesh(std::uint32_t rows, std::uint32_t columns, const AcGePoint3d* vertices) const;
    /// Faces given as (count, index...) runs over `vertices`; a negative count is a hole.
    virtual bool shell(std::uint32_t nbVertex, const AcGePoint3d* vertices, std::uint32_t faceListSize,
                       const std::int32_t* faceList) const;
    /// Draws another entity (a block's contents, a sub-entity) in the current transform.
    virtual bool draw(AcDbEntity* entity) const = 0;
    virtual bool pushModelTransform(const AcGeMatrix3d& m) = 0;
    virtual bool popModelTransform() = 0;
};

class AcGiWorldDraw {
public:
    virtual ~AcGiWorldDraw() = default;
    virtual AcGiWorldGeometry& geometry() const = 0;
    virtual AcGiSubEntityTraits& subEntityTraits() const = 0;
    virtual AcGiRegenType regenType() const { return kAcGiStandardDisplay; }
    virtual bool isDragging() const { return false; }
    virtual double deviation() const { return 0.0; }
    virtual bool regenAbort() const { return false; }
    virtual AcDbDatabase* database() const { return nullptr; }
};

/// The viewport an entity draws into per viewport (subViewportDraw).
class AcGiViewport {
public:
    virtual ~AcGiViewport() = default;
    /// Pixels covered by one drawing unit at `pt`, along x and y of the view (perspective, which
    /// the headless view never has, would change them with the depth of `pt`).
    virtual void getNumPixelsInUnitSquare(const AcGePoint3d& pt, AcGePoint2d& pixelArea,
                                          bool includePerspective = true) const = 0;
};

/// Drawing per viewport: the world draw's geometry and traits, and the viewport's scale.
class AcGiViewportDraw : public AcGiWorldDraw {
public:
    virtual AcGiViewport& viewport() const = 0;
};

namespace platform::host {

/// One recorded drawing primitive, in world coordinates.
struct GiPrimitive {
    enum class Kind { Polyline, Polygon, Text };
    Kind kind = Kind::Polyline;
    std::uint16_t color = 7;     // resolved ACI colour (ByLayer and ByBlock resolved by the recorder's caller)
    std::int32_t rgb = -1;
    std::wstring layer;
    /// The colour was ByLayer (`color` holds the layer's); proxy graphics keep it ByLayer.
    bool by_layer = false;
    std::wstring linetype = L"ByLayer";
    bool filled = false;
    std::vector<AcGePoint3d> points;   // arcs and circles come flattened
    /// Polygons with holes: index in `points` where each further loop starts (holes follow the
    /// outer loop; fills use the even-odd rule).
    std::vector<size_t> loop_starts;
    // Text only.
    AcGePoint3d position;
    AcGeVector3d direction = AcGeVector3d::kXAxis, normal = AcGeVector3d::kZAxis;
    double height = 0, width = 1, oblique = 0;
    std::wstring text;
    std::wstring style;   // the text style's name (empty: the drawing's standard style)
    // True arcs and circles are kept beside their flattened points for exact plain output.
    bool is_circle = false, is_arc = false;
    AcGePoint3d center;
    double radius = 0, start_angle = 0, sweep = 0;
};

/// The viewport of the headless drawing view: square pixels, as many in a drawing unit as the
/// view's scale gives (VIEWSIZE over the view's height), unless a scale is set.
class GiViewport : public AcGiViewport {
public:
    void getNumPixelsInUnitSquare(const AcGePoint3d& pt, AcGePoint2d& pixelArea,
                                  bool includePerspective = true) const override;
    /// Pixels per drawing unit to report in place of the view's (0 or less: the view's again).
    void set_pixels_per_unit(double ppu) { ppu_ = ppu; }

private:
    double ppu_ = 0;
};

/// Records what entities draw. Colours 256 (ByLayer) and 0 (ByBlock) are resolved through
/// `layer_colour` and the colour of the enclosing block reference. An entity whose worldDraw
/// answers false is drawn again per viewport (viewportDraw) into the same records.
class GiRecorder : public AcGiViewportDraw, public AcGiWorldGeometry {
public:
    explicit GiRecorder(AcDbDatabase* db = nullptr, AcGiRegenType regen = kAcGiStandardDisplay);
    ~GiRecorder() override;
    AcGiWorldGeometry& geometry() const override { return const_cast<GiRecorder&>(*this); }
    AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<AcGiSubEntityTraits&>(traits_); }
    AcGiRegenType regenType() const override { return regen_; }
    AcDbDatabase* database() const override { return db_; }
    AcGiViewport& viewport() const override { return const_cast<GiViewport&>(viewport_); }
    /// The viewport's scale in pixels per drawing unit (0: the drawing view's).
    void set_pixels_per_unit(double ppu) { viewport_.set_pixels_per_unit(ppu); }

    bool polyline(std::uint32_t n, const AcGePoint3d* pts, const AcGeVector3d* normal = nullptr,
                  std::int32_t marker = -1) const override;
    bool polygon(std::uint32_t n, const AcGePoint3d* pts) const override;
    /// A face with holes (negative counts) becomes one polygon with several loops.
    bool shell(std::uint32_t nbVertex, const AcGePoint3d* vertices, std::uint32_t faceListSize,
               const std::int32_t* faceList) const override;
    bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const override;
    bool circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                     const AcGeVector3d& startVector, double sweepAngle, AcGiArcType arcType = kAcGiArcSimple) const override;
    bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
              double height, double width, double oblique, const ACHAR* msg) const override;
    /// Text in a style: recorded with the style's name.
    bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
              const ACHAR* msg, std::int32_t length, bool raw, const AcGiTextStyle& style) const override;
    bool draw(AcDbEntity* entity) const override;
    bool pushModelTransform(const AcGeMatrix3d& m) override;
    bool popModelTransform() override;

    /// Draws one entity with its own traits (layer, colour) set first; invisible entities and
    /// entities on layers that are off or frozen draw nothing unless `even_hidden` (proxy graphics
    /// are saved for them all: the reader decides what to show).
    void draw_entity(AcDbEntity* entity, bool even_hidden = false);
    const std::vector<GiPrimitive>& primitives() const { return prims_; }
    std::vector<GiPrimitive>& primitives() { return prims_; }
    /// Segments per full circle when arcs are flattened.
    void set_circle_segments(int n) { circle_segments_ = n; }
    /// Entities one recording draws at most, each drawing of an entity inside a block counted:
    /// blocks nested a few dozen levels deep, each inserting the one below twice, would otherwise
    /// draw billions.
    static constexpr std::size_t kMaxDrawnEntities = 2'000'000;
    /// Whether drawing stopped at kMaxDrawnEntities, leaving the primitives incomplete.
    bool exhausted() const { return drawn_ > kMaxDrawnEntities; }

private:
    std::uint16_t resolved_colour() const;
    /// Sets the traits a primitive keeps unresolved (ByLayer colour, line type).
    void keep_unresolved_traits(GiPrimitive& p) const;
    AcGePoint3d xf(const AcGePoint3d& p) const;
    AcGeVector3d xfv(const AcGeVector3d& v) const;
    AcDbDatabase* db_;
    AcGiRegenType regen_;
    AcGiSubEntityTraits traits_;
    GiViewport viewport_;
    mutable std::vector<GiPrimitive> prims_;
    std::vector<AcGeMatrix3d> stack_;
    std::vector<std::uint16_t> block_colours_;   // colour of enclosing references for ByBlock
    int circle_segments_ = 72;
    int depth_ = 0;
    std::size_t drawn_ = 0;
};

/// ACI colour `index` (1..255) as 0xRRGGBB; 7 is black-or-white and given as white.
std::uint32_t aci_rgb(int index);

// How much room texts take. Texts are measured as CAD fonts draw them, whatever font shows them:
// the shape font of a style (txt, simplex, gbenor...) gives Latin letters, digits and signs half
// the text height of advance, its big font (gbcbig...) gives Chinese characters, kana, hangul and
// the full-width forms the whole height; both are multiplied by the text's width factor. Glyphs
// stand on the baseline up to the text height, descenders reach a fifth of it below. Extents,
// alignment, selection and plots all measure with these, so that a text stays in the box laid
// out for it.

/// Chinese characters, kana, hangul and the full-width forms ("～", "："), which big fonts draw
/// one text height wide; the half-width katakana and forms (U+FF61..U+FFDC) are not.
bool is_full_width(wchar_t c);
/// The advance of `c` in text heights (width factor 1): 1 for a full-width character, else 0.5.
double char_advance(wchar_t c);
/// The advance of a line of text in text heights (width factor 1).
double text_advance(std::wstring_view text);
/// How far glyphs reach above the baseline and below it, in text heights.
inline constexpr double kTextAscent = 1.0, kTextDescent = 0.2;
/// The corners of the box that holds the glyphs of a text starting at `start` along `direction`
/// (a unit vector in the plane of `normal`): its advance times `height` and `width_factor` long,
/// from kTextDescent below the baseline to kTextAscent above it, slanted by `oblique` (radians).
/// In order: baseline start side bottom, end side bottom, end side top, start side top.
std::array<AcGePoint3d, 4> text_box(const AcGePoint3d& start, const AcGeVector3d& direction, const AcGeVector3d& normal,
                                    double height, double width_factor, double oblique, std::wstring_view text);
/// The box of a recorded text primitive.
std::array<AcGePoint3d, 4> text_box(const GiPrimitive& text);

}  // namespace platform::host
