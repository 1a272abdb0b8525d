#pragma once
// The kernel's custom entities: the base TDbEntity with its interface TEntityBase, the draw
// streams through which every entity both draws (plots, highlights) and explodes (plain copies,
// 3D models), and the field stream through which each entity files itself to the DWG-style and
// the DXF filers from one list of fields.
#include "nexcore/drawing.h"
#include "nexcore/wcstring.h"

#include "platform/host/dbents.h"
#include "platform/host/dbmain.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AcDbEntity;
class QVGiDrawStreamBase;

/// One primitive stream. Entities call the drawing operations in world coordinates; a derived
/// stream turns them into graphics or into plain entities. While clips are pushed, lines and arcs
/// are cut by every one of them (arcs then come as segments) and texts whose anchor a clip hides
/// are dropped; 3D faces are never clipped. A clip rectangle keeps its inside; a clip polygon
/// keeps its inside (flag 1) or hides it (flag 0), its boundary always staying visible.
class QVGiDrawStreamBase {
public:
    virtual ~QVGiDrawStreamBase() = default;

    void Polyline(const std::vector<AcGePoint3d>& points, bool closed = false);
    void Line(const AcGePoint3d& from, const AcGePoint3d& to) { Polyline({from, to}); }
    /// An arc about `center` in a plane parallel to XY, from `startAngle` sweeping `sweep` radians
    /// (negative: clockwise).
    void Arc(const AcGePoint3d& center, double radius, double startAngle, double sweep);
    void Circle(const AcGePoint3d& center, double radius);
    /// Single-line text: `hmode` and `vmode` are the host's text modes (AcDb::TextHorzMode,
    /// AcDb::TextVertMode) and `position` is the point they refer to.
    void Text(const AcGePoint3d& position, const std::wstring& text, double height, double rotation = 0,
              int hmode = 0, int vmode = 0, double widthFactor = 1.0, const std::wstring& style = L"");
    /// A 3D face of three or four corners (the fourth equal to the third for a triangle).
    /// `hiddenEdges` bit i hides the edge from corner i to the next, as the 3DFACE's group 70 does:
    /// graphics draw only the visible edges and an exploded face keeps the bits.
    void Face(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
              int hiddenEdges = 0);

    /// Colour of what follows: a host colour index (256 = the entity's own colour).
    void SetColor(int color) { color_ = color; }
    int GetColor() const { return color_; }
    /// Layer of what follows (null: the entity's own); exploded entities go on it.
    void SetLayer(AcDbObjectId layer) { layer_ = layer; }
    AcDbObjectId GetLayer() const { return layer_; }

    /// Restricts what follows to the rectangle (min, max) in XY, inside the clip already pushed.
    void PushClip(const AcGePoint3d& min, const AcGePoint3d& max);
    /// Clips what follows by the closed plan polygon `ring` (straight edges, XY): flag 0 hides what
    /// lies strictly inside it, 1 keeps only what lies inside or on it. Fewer than three corners
    /// clip nothing (but still need their PopClip).
    void PushClip(const std::vector<AcGePoint3d>& ring, int flag);
    void PopClip();
    bool IsClipped() const { return !clips_.empty(); }

protected:
    virtual void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) = 0;
    virtual void DoArc(const AcGePoint3d& center, double radius, double startAngle, double sweep) = 0;
    virtual void DoText(const AcGePoint3d& position, const std::wstring& text, double height, double rotation,
                        int hmode, int vmode, double widthFactor, const std::wstring& style) = 0;
    virtual void DoFace(const std::array<AcGePoint3d, 4>& corners, int hiddenEdges) = 0;

private:
    struct Clip {
        double x0, y0, x1, y1;
        std::vector<AcGePoint3d> ring;   // a polygon when not empty
        int flag = 1;
    };
    void ClippedSegment(const AcGePoint3d& a, const AcGePoint3d& b);
    bool Shows(const AcGePoint3d& p) const;
    int color_ = 256;
    AcDbObjectId layer_;
    std::vector<Clip> clips_;
};

/// A stream that turns what an entity draws into new host entities (lines, arcs, polylines,
/// texts, 3D faces) with the properties of `source`; OnEntity receives each.
class QVGiExplodeDrawBase : public QVGiDrawStreamBase {
public:
    explicit QVGiExplodeDrawBase(const AcDbEntity* source = nullptr) : source_(source) {}

protected:
    /// Takes over `entity` (new, not in a database).
    virtual void OnEntity(AcDbEntity* entity) = 0;
    void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) override;
    void DoArc(const AcGePoint3d& center, double radius, double startAngle, double sweep) override;
    void DoText(const AcGePoint3d& position, const std::wstring& text, double height, double rotation,
                int hmode, int vmode, double widthFactor, const std::wstring& style) override;
    void DoFace(const std::array<AcGePoint3d, 4>& corners, int hiddenEdges) override;

private:
    void Adopt(AcDbEntity* entity);
    const AcDbEntity* source_;
};

/// Collects the exploded entities into an array the caller owns (free with
/// VskExport::ReleaseEntSet).
class QVGiExplodeDraw : public QVGiExplodeDrawBase {
public:
    QVGiExplodeDraw(AcDbVoidPtrArray& out, const AcDbEntity* source = nullptr) : QVGiExplodeDrawBase(source), out_(out) {}

    /// Process-wide switch: while non-zero, explodes go all the way down to plain lines: every
    /// drawn polyline gives one line a segment (a closed one its closing segment too) in place of
    /// one polyline. Set it for a scope with TPushValue.
    static int m_bFullExplode;

protected:
    void OnEntity(AcDbEntity* entity) override { out_.append(entity); }
    void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) override;

private:
    AcDbVoidPtrArray& out_;
};

/// Draws into the host's graphics (worldDraw); arcs stay arcs, faces draw their edges.
class QVGiWorldDrawStream : public QVGiDrawStreamBase {
public:
    explicit QVGiWorldDrawStream(AcGiWorldDraw* wd) : wd_(wd) {}

protected:
    void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) override;
    void DoArc(const AcGePoint3d& center, double radius, double startAngle, double sweep) override;
    void DoText(const AcGePoint3d& position, const std::wstring& text, double height, double rotation,
                int hmode, int vmode, double widthFactor, const std::wstring& style) override;
    void DoFace(const std::array<AcGePoint3d, 4>& corners, int hiddenEdges) override;

private:
    void ApplyColor();
    AcGiWorldDraw* wd_;
};

/// Draws into a viewport's graphics (subViewportDraw), as QVGiWorldDrawStream does into the world's.
class QVGiWorldViewportDraw : public QVGiWorldDrawStream {
public:
    explicit QVGiWorldViewportDraw(AcGiViewportDraw* vd);
    AcGiViewportDraw* ViewportDraw() const { return vd_; }

private:
    AcGiViewportDraw* vd_;
};

/// Transient highlights: draws into `wd` in one highlight colour, whatever colour the entity asks.
class QVGiScreenDrawStream : public QVGiWorldDrawStream {
public:
    explicit QVGiScreenDrawStream(AcGiWorldDraw* wd, int highlightColor = 1)
        : QVGiWorldDrawStream(wd), highlight_(highlightColor) {}

protected:
    void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) override;
    void DoArc(const AcGePoint3d& center, double radius, double startAngle, double sweep) override;
    void DoText(const AcGePoint3d& position, const std::wstring& text, double height, double rotation,
                int hmode, int vmode, double widthFactor, const std::wstring& style) override;
    void DoFace(const std::array<AcGePoint3d, 4>& corners, int hiddenEdges) override;

private:
    int highlight_;
};

/// Width of `text` at `height` as the host measures and plots it: Chinese characters (and other
/// full-width ones) as wide as the height, Latin letters, digits and signs half as wide; times the
/// width factor.
double TextWidth(const std::wstring& text, double height, double widthFactor = 1.0);

namespace nexcore::entities {
/// DXF values are single lines: texts escape backslashes and line breaks ("\\", "\n", "\r").
std::wstring dxf_escape(const std::wstring& s);
std::wstring dxf_unescape(const std::wstring& s);
}  // namespace nexcore::entities

/// The fields of one entity, walked in a fixed order for writing and reading alike. Each call
/// names the DXF group code the field files under; the DWG-style filer stores the values in the
/// same order. A read that meets another group code or kind fails the stream (eBadDxfSequence,
/// eFilerError) and leaves the remaining fields as they were.
class TFieldStream {
public:
    virtual ~TFieldStream() = default;
    virtual bool IsReading() const = 0;
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }

    virtual void Real(int code, double& v) = 0;
    /// 16-bit values (DXF 70-78, 170-179, 270-289).
    virtual void Short(int code, std::int16_t& v) = 0;
    /// 32-bit values (DXF 90-99).
    virtual void Long(int code, std::int32_t& v) = 0;
    virtual void Text(int code, std::wstring& v) = 0;
    virtual void Point(int code, AcGePoint3d& p) = 0;
    /// An object id, filed as a soft pointer (DXF 330-369: the object's handle; 0 for none).
    virtual void Id(int code, AcDbObjectId& id) = 0;
    /// For fields added to a record after drawings were saved without them: while reading,
    /// whether the next item is group `code` (a record without it keeps the field's value).
    /// Writers, and the DWG-style filer that always holds every field, answer true.
    virtual bool Has(int code) const { (void)code; return true; }
    void Flag(int code, bool& v);
    void Int(int code, int& v);
    void Text(int code, TWCString& v);
    /// The size of a list: written as is, read and checked (0..limit), then the list resized.
    template <class T>
    void Count(int code, std::vector<T>& items, std::int32_t limit = 1000000) {
        std::int32_t n = static_cast<std::int32_t>(items.size());
        Long(code, n);
        if (!IsReading() || !ok_) return;
        if (n < 0 || n > limit) { ok_ = false; return; }
        items.resize(static_cast<size_t>(n));
    }

private:
    bool ok_ = true;
};

/// The drawing and editing interface of the kernel's entities.
class TEntityBase {
public:
    /// An entity's edit handler: called with its id when the user asks to edit it.
    using EditMethod = int (*)(AcDbObjectId);

    virtual ~TEntityBase() = default;

    /// Draws (or explodes, by the stream) the entity as a plan: mode 2.
    int ExplodeOrDraw2d(QVGiDrawStreamBase& stream) const { return OnExplodeOrDraw(stream, 2); }
    /// Draws the entity as a model of 3D faces: mode 3. Entities without volume draw their plan.
    int ExplodeOrDraw3d(QVGiDrawStreamBase& stream) const { return OnExplodeOrDraw(stream, 3); }
    /// Draws into `stream` for `mode` (2 plan, 3 model); returns 1 when something was drawn.
    virtual int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const = 0;

    /// Name/value lines shown for the entity; returns how many were appended.
    virtual int GetTips(std::vector<TObjInfoUnit>& tips) const;
    /// The text shown beside grip `index`; empty when none.
    virtual TWCString GetGripText(int index) const;
    /// Sets the entity's secondary text (label, note); entities without one ignore it.
    virtual void SetSubText(const wchar_t* text);
    /// Sets text `index` of an entity with several (labels edited in place); index 0 is the
    /// secondary text of SetSubText(text), other indexes change nothing unless the entity has them.
    virtual void SetSubText(int index, const wchar_t* text);
    /// The handler of the entity's edit request; null when the kernel's own editing applies.
    virtual EditMethod GetEditMethod() const { return nullptr; }
    /// Whether `other` (null: any entity) may hide parts of this entity where they overlap.
    virtual bool IsClipMe(const TEntityBase* other) const { (void)other; return false; }
    /// Whether this entity hides parts of the entities that let it (IsClipMe).
    virtual bool IsMeClip() const { return false; }
    /// The corners of the plan's extents: `lowerLeft` and `upperRight`. 0 when nothing is drawn.
    int GetExtents2d(AcGePoint3d& lowerLeft, AcGePoint3d& upperRight) const;
    /// The print scale of the entity's paper sizes (text heights, symbols).
    double GetPScale() const { return pscale_; }
    void SetPScale(double scale);
    virtual bool IsValid() const { return true; }
    /// The layer the kernel puts new entities of this kind on ("0" unless the kind has its own).
    virtual const wchar_t* GetDefaultLayer() const;
    /// Multiplies every paper size of the entity by `factor` (and the print scale with them).
    virtual void UnionScale(double factor);

    /// The host entity behind this interface.
    virtual AcDbEntity* Entity() = 0;
    const AcDbEntity* Entity() const { return const_cast<TEntityBase*>(this)->Entity(); }
    /// Puts the entity on layer `name`, made when missing; 0 when the layer cannot be had.
    int InitLayer(const wchar_t* name);
    /// Appends to model space (of `db`, null: the current drawing); returns the id, null on
    /// failure. With `close` non-zero the entity is closed.
    AcDbObjectId AddToMSpace(int close = 1, AcDbDatabase* db = nullptr);
    /// Appends to the current space; the host has no paper-space editing, so that is model space.
    AcDbObjectId AddToCSpace(int close = 1, AcDbDatabase* db = nullptr) { return AddToMSpace(close, db); }

protected:
    /// Lists the fields of the derived class; the print scale comes first (group 140). The
    /// kernel's entity bases (TDbEntity, TDbCurveEntity) file through it.
    virtual void FileFields(TFieldStream& stream) { (void)stream; }
    /// The subclass marker of the DXF record (the class name).
    virtual const wchar_t* SubclassName() const { return L""; }
    /// Moves the entity's points by `m`; the default refuses.
    virtual Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m);

    // What the kernel's entity bases do for the host, over the derived class's fields and plan:
    // each host entity base calls its own host class first, then these.
    Acad::ErrorStatus FileDwgOut(AcDbDwgFiler* filer) const;
    Acad::ErrorStatus FileDwgIn(AcDbDwgFiler* filer);
    Acad::ErrorStatus FileDxfOut(AcDbDxfFiler* filer) const;
    Acad::ErrorStatus FileDxfIn(AcDbDxfFiler* filer);
    /// The plan drawn into the host's graphics.
    void DrawPlan(AcGiWorldDraw* wd) const;
    Acad::ErrorStatus ExplodePlan(AcDbVoidPtrArray& entitySet) const;
    Acad::ErrorStatus PlanAndModelExtents(AcDbExtents& ext) const;

    /// Paper sizes scale with this; filed by TDbEntity.
    double pscale_ = 1.0;
};

/// Base of the kernel's entities: draws with worldDraw through OnExplodeOrDraw (plan), explodes
/// into plain entities the same way, and files the fields listed by FileFields under the class's
/// own subclass marker.
class TDbEntity : public AcDbEntity, public TEntityBase {
public:
    ACRX_DECLARE_MEMBERS(TDbEntity);
    AcDbEntity* Entity() override { return this; }

    /// The entities that clip this one (VeskoCmdReactor::UpdateClip fills it; not filed).
    const std::vector<AcDbObjectId>& GetClipList() const { return clipList_; }
    void SetClipList(std::vector<AcDbObjectId> ids) const { clipList_ = std::move(ids); }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    void FileFields(TFieldStream& stream) override = 0;
    const wchar_t* SubclassName() const override = 0;

    bool subWorldDraw(AcGiWorldDraw* wd) override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;

private:
    mutable std::vector<AcDbObjectId> clipList_;   // a cache of the drawing's state, refreshed before use
};

/// Base of the kernel's curve entities (the wall): a host curve with the kernel's drawing
/// interface, filed, drawn, exploded, measured and moved exactly as TDbEntity does it, so that a
/// kind moved under it keeps its DXF record. The curve it answers for (ends, closest point) is
/// the derived class's; by default it has none.
class TDbCurveEntity : public AcDbCurve, public TEntityBase {
public:
    ACRX_DECLARE_MEMBERS(TDbCurveEntity);
    AcDbEntity* Entity() override { return this; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    void FileFields(TFieldStream& stream) override = 0;
    const wchar_t* SubclassName() const override = 0;

    bool subWorldDraw(AcGiWorldDraw* wd) override;
    /// Per viewport the plan is drawn as in subWorldDraw (entities that draw per viewport, whose
    /// subWorldDraw answers false, call it for their body).
    void subViewportDraw(AcGiViewportDraw* vd) override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
};

/// Base of the kernel's block references: a host insert with the kernel's drawing interface. Its
/// class is registered so that class tests work; no entity derives from it yet.
class TDbBlockInsert : public AcDbBlockReference, public TEntityBase {
public:
    ACRX_DECLARE_MEMBERS(TDbBlockInsert);
    AcDbEntity* Entity() override { return this; }
};
/// The kernel's watch over the drawing.
namespace VeskoCmdReactor {
/// Set when a command changed the drawing's layers; commands that have refreshed what depends on
/// the layers put it back to 0 (0 at load).
extern int s_bLayerChanged;
/// Refreshes the clip list of `entity`: every other entity of its model space that clips
/// (IsMeClip) and that `entity` lets clip it (IsClipMe). An entity outside a database gets none.
void UpdateClip(const TDbEntity& entity);
/// Joins the corners of walls that a command has just drawn or changed. Walls here keep their own
/// ends and find their neighbours when drawn, so nothing waits to be joined: it does nothing.
void UpdateCorners();
/// Forgets what the watch collected during a command. The watch collects nothing between calls
/// here, so it does nothing.
void ResetAll();
}  // namespace VeskoCmdReactor

namespace VskSubExport {
/// Registers the kernel's entity classes (and its other classes, RegisterClassId) with the
/// host. Called from a plug-in's entry point or when cadhost loads the kernel; repeated calls do
/// nothing more. Returns 1.
int RegisterEntityClasses();
}  // namespace VskSubExport
