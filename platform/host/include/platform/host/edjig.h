#pragma once
// Jigs and input-point filters. A jig follows the cursor: drag() reads input lines, where
// "@MOVE x,y[,z]" moves the cursor (sampler, then update when the sample changed) and a point line
// picks; a keyword ends the drag with its number; Enter gives kNull when allowed; @ESC cancels.
// A registered input-point filter sees every cursor position and pick before it is used.
#include "platform/host/acarray.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"
#include "platform/host/resbuf.h"

#include <string>

class AcDbEntity;
class AcApDocument;
class AcGiViewportDraw;

/// One dimension a jig shows while dragging (a length, an angle, a radius) into which the user may
/// type a value; the jig's setDimValue receives it. Headless there is no dynamic input: the host
/// never shows them nor asks for a typed value, and jigs are driven through setDimValue directly.
class AcDbDimData {
public:
    enum DimDataFlags {
        kDimEditable = 0x1,
        kDimInvisible = 0x2,
        kDimFocal = 0x4,
        kDimHideIfValueIsZero = 0x8,
        kDimEmptyData = 0x10,
        kDimResultantLength = 0x20,
        kDimDeltaLength = 0x40,
        kDimResultantAngle = 0x80,
        kDimDeltaAngle = 0x100,
        kDimRadius = 0x200,
        kDimCustomValue = 0x400,
    };
    AcDbDimData() = default;
    explicit AcDbDimData(unsigned int bitFlags) : flags_(bitFlags) {}
    virtual ~AcDbDimData() = default;
    unsigned int bitFlags() const { return flags_; }
    void setBitFlags(unsigned int flags) { flags_ = flags; }
    bool isEditable() const { return flags_ & kDimEditable; }
    void setEditable(bool on) { flags_ = on ? (flags_ | kDimEditable) : (flags_ & ~kDimEditable); }

private:
    unsigned int flags_ = 0;
};
using AcDbDimDataPtrArray = AcArray<AcDbDimData*>;

class AcEdJig {
public:
    enum DragStatus {
        kModeless = -17,
        kNoChange = -6,
        kCancel = -4,
        kOther = -3,
        kNull = -1,
        kNormal = 0,
        kKW1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9,
    };
    enum UserInputControls {
        kGovernedByOrthoMode = 0x0001,
        kNullResponseAccepted = 0x0002,
        kDontEchoCancelForCtrlC = 0x0004,
        kDontUpdateLastPoint = 0x0008,
        kNoDwgLimitsChecking = 0x0010,
        kNoZeroResponseAccepted = 0x0020,
        kNoNegativeResponseAccepted = 0x0040,
        kAccept3dCoordinates = 0x0080,
        kAcceptMouseUpAsPoint = 0x0100,
        kAnyBlankTerminatesInput = 0x0200,
        kInitialBlankTerminatesInput = 0x0400,
        kAcceptOtherInputString = 0x0800,
    };
    enum CursorType { kNoSpecialCursor = -1, kCrosshair = 0, kRectCursor, kRubberBand, kNotRotated,
                      kTargetBox, kRotatedCrosshair, kCrosshairNoRotate, kInvisible, kEntitySelect };

    AcEdJig();
    virtual ~AcEdJig();

    /// Runs the drag loop (see the file comment).
    DragStatus drag();
    virtual DragStatus sampler();
    virtual bool update();
    virtual AcDbEntity* entity() const;
    /// The dimensions to show at `dimScale`: a new array the caller owns (the dimensions in it stay
    /// the jig's); the host's jig shows none (null).
    virtual AcDbDimDataPtrArray* dimData(double dimScale);
    /// A value typed into dimension `dimData`; the host never calls it headless (eNotApplicable).
    virtual Acad::ErrorStatus setDimValue(const AcDbDimData* dimData, double dimValue);
    /// Appends entity() to the current space of the working drawing; the jig keeps no pointer.
    AcDbObjectId append();

    const ACHAR* dispPrompt() const { return prompt_.c_str(); }
    void setDispPrompt(const ACHAR* prompt, ...);
    const ACHAR* keywordList() const { return keywords_.c_str(); }
    void setKeywordList(const ACHAR* keywords) { keywords_ = keywords ? keywords : L""; }
    UserInputControls userInputControls() const { return controls_; }
    void setUserInputControls(UserInputControls c) { controls_ = c; }
    CursorType specialCursorType() const { return cursor_; }
    void setSpecialCursorType(CursorType c) { cursor_ = c; }

    /// Inside sampler(): the cursor as a point (kNoChange when it has not moved since the last
    /// sample), as an angle from `basePnt` (or a typed angle), or as a distance.
    DragStatus acquirePoint(AcGePoint3d& point);
    DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePnt);
    DragStatus acquireAngle(double& angle);
    DragStatus acquireAngle(double& angle, const AcGePoint3d& basePnt);
    DragStatus acquireDist(double& dist);
    DragStatus acquireDist(double& dist, const AcGePoint3d& basePnt);

    /// Our own: the sample the jig is working on and how many updates ran (for tests).
    struct Impl;

private:
    std::wstring prompt_;
    std::wstring keywords_;
    UserInputControls controls_ = UserInputControls(0);
    CursorType cursor_ = kNoSpecialCursor;
    Impl* impl_;
};

/// One input point as a filter sees it.
class AcEdInputPoint {
public:
    AcApDocument* document() const { return doc_; }
    bool pointComputed() const { return computed_; }
    const AcGePoint3d& rawPoint() const { return raw_; }
    const AcGePoint3d& computedPoint() const { return point_; }
    const AcGePoint3d& osnappedPoint() const { return point_; }
    /// The viewport graphics of the input (null headless: filters must allow for that).
    AcGiViewportDraw* drawContext() const { return nullptr; }
    int history() const { return history_; }

    // Our own.
    AcEdInputPoint(AcApDocument* doc, const AcGePoint3d& p, bool picked)
        : doc_(doc), raw_(p), point_(p), history_(picked ? 1 : 0) {}

private:
    AcApDocument* doc_;
    AcGePoint3d raw_, point_;
    bool computed_ = true;
    int history_;
};

/// What a filter makes of the point.
class AcEdInputPointFilterResult {
public:
    void setNewPoint(const AcGePoint3d& p) { point_ = p; changed_ = true; }
    const AcGePoint3d& newPoint() const { return point_; }
    bool point_changed() const { return changed_; }
    void setDisplayOsnapGlyph(bool b) { glyph_ = b; }
    bool displayOsnapGlyph() const { return glyph_; }
    void setNewTooltipString(const ACHAR* s) { tooltip_ = s ? s : L""; }
    const std::wstring& newTooltipString() const { return tooltip_; }
    void setRetry(bool b) { retry_ = b; }
    bool retry() const { return retry_; }

private:
    AcGePoint3d point_;
    bool changed_ = false;
    bool glyph_ = false;
    bool retry_ = false;
    std::wstring tooltip_;
};

class AcEdInputPointFilter {
public:
    virtual ~AcEdInputPointFilter() = default;
    virtual Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input,
                                                AcEdInputPointFilterResult& output);
    /// Called when another filter is registered over this one; return the filter to keep.
    virtual AcEdInputPointFilter* revokeInputFilter(AcEdInputPointFilter* pFilter) { return pFilter; }
};

class AcEdInputPointManager {
public:
    /// eIllegalReplacement when another filter is registered and does not give way.
    Acad::ErrorStatus registerPointFilter(AcEdInputPointFilter* filter);
    Acad::ErrorStatus revokePointFilter();
    AcEdInputPointFilter* currentPointFilter() const { return filter_; }
    /// Our own: runs the filter on a point; the point may change. The tooltip goes to stdout.
    AcGePoint3d host_filter(AcApDocument* doc, const AcGePoint3d& p, bool picked);

private:
    AcEdInputPointFilter* filter_ = nullptr;
};
