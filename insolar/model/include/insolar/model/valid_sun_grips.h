#pragma once
// Grips of the subject slabs while the building sunlight jig edits their heights or outlines: the
// square markers, the grip list that also filters the cursor (so that the cursor over a grip shows
// the osnap glyph and the grip's tooltip), and the hit tests the edits pick grips with.
#include "nexcore/tdualptrlist.h"
#include "nexcore/tpdlist.h"

#include "platform/host/edjig.h"
#include "platform/host/gegeom.h"
#include "platform/host/gidrawable.h"
#include "platform/mfc/cstring.h"

class QVGiDrawStreamBase;
class AcApDocument;

/// The host's default grip size in pixels (its GRIPSIZE at start), used when GRIPSIZE cannot be read.
inline constexpr int kDefaultGripPixels = 5;

/// A grip marker: a transient drawable at a point, drawn as a square of side twice its half size.
class TDbGripPoint : public AcGiDrawable, public AcGePoint3d {
public:
    TDbGripPoint() = default;
    explicit TDbGripPoint(const AcGePoint3d& p) : AcGePoint3d(p) {}

    bool isPersistent() const override { return false; }
    AcDbObjectId id() const override { return AcDbObjectId::kNull; }
    void setGsNode(AcGsNode*) override {}
    AcGsNode* gsNode() const override { return nullptr; }

    /// True when `p` lies within the half size of the grip in plan (the edge counts).
    bool IsHit(const AcGePoint3d& p) const;
    /// The square into a kernel stream: colour 1 when hot, else 5.
    void DrawToStream(QVGiDrawStreamBase& stream) const;

    /// Half the side of the square and the reach of the hit test, in drawing units. Until the grips
    /// are first drawn it is the host's default grip size (5 pixels) at a 1:1 view.
    double HalfSize = kDefaultGripPixels;
    /// 1 once a hit test picked it.
    int Hot = 0;

protected:
    std::uint32_t subSetAttributes(AcGiDrawableTraits*) override { return 0; }
    bool subWorldDraw(AcGiWorldDraw* wd) override;
    void subViewportDraw(AcGiViewportDraw*) override {}
};

/// Grips sort by position (x, then y, then z), as the grip list's sorts need.
inline bool operator<(const TDbGripPoint& a, const TDbGripPoint& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}
inline bool operator>(const TDbGripPoint& a, const TDbGripPoint& b) { return b < a; }

/// The first index from `first` to `last` whose grip exists and is hit by `p`, else -1. A `last`
/// below 0 or past the end means the last index.
int FindHit(const TTable<TDbGripPoint*>& grips, const AcGePoint3d& p, int first, int last);

/// The grips of one edit with their tooltips; registered with the document as its input-point
/// filter only while the edit runs.
class TDbGripInputFilter : public AcEdInputPointFilter {
public:
    TDbGripInputFilter() = default;
    ~TDbGripInputFilter() override;
    TDbGripInputFilter(const TDbGripInputFilter&) = delete;
    TDbGripInputFilter& operator=(const TDbGripInputFilter&) = delete;

    /// Over a grip (the first in list order that the computed point hits) the tooltip is the
    /// grip's and the osnap glyph shows; the point itself is never moved onto the grip.
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input, AcEdInputPointFilterResult& output) override;

    /// Hot grip = the first grip `p` hits (it becomes hot); its index, or -1 (no hot grip then).
    int HitGrip(const AcGePoint3d& p);
    /// The hot grip's index, its position in `p`; -1 (p untouched) without one.
    int GetHotGrip(AcGePoint3d& p) const;
    void AddGrip(const AcGePoint3d& p, const CString& tooltip);
    /// Deletes every grip and tooltip; no grip is hot afterwards.
    void ClearGrips();
    int GripCount() const { return Grips.GetLength(); }
    const TDbGripPoint* GripAt(int i) const;
    const CString& TooltipAt(int i) const { return Tooltips.GetAt(i); }
    /// Draws every grip at GRIPSIZE pixels of the present view.
    void DrawGrips(QVGiDrawStreamBase& stream);

    /// Becomes the point filter of the current document; false when the host refused.
    bool Register();
    /// Gives the document's point filter up when it is this one; the document is forgotten.
    void Revoke();
    bool IsRegistered() const { return Document != nullptr; }

    AcApDocument* Document = nullptr;
    TPDList<TDbGripPoint> Grips;
    TDualPtrList<CString> Tooltips;
    int HotGrip = -1;
};
