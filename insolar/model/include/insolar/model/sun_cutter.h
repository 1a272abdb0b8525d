#pragma once
// The sun cutter ("光线切割器"): a stored entity that shows, above every plan point, how high a
// building may rise before it takes the sun from a short analysis line (a window or a wall edge)
// during a time range of one day. It keeps the place, the date, the range, the line and its height
// settings; its geometry (rays, contours, footprints, surface faces) is computed on every draw.
#include "nexcore/entity_base.h"
#include "nexcore/ge_poly.h"
#include "nexcore/wcstring.h"

#include "platform/host/dbmain.h"

#include <cstdint>
#include <vector>

class TShadowSource;
struct TSunAnaParam;

class TDbSunCutter : public TDbEntity {
public:
    static AcRxClass* desc();
    static TDbSunCutter* cast(const AcRxObject* p);
    AcRxClass* isA() const override;
    /// Registers the class "TDbSunCutter" (DXF name VSK_SUN_CUTTER, proxy flags 1). When another
    /// class of that name is registered already it prints "Class mismatch" and registers nothing:
    /// cutters then stay proxies. Returns whether the class is ours and registered.
    static bool rxInit();
    /// The class factory: a cutter with the defaults of the current drawing.
    static AcRxObject* Create();
    /// Forgets the class object (after deleteAcRxClass).
    static void rxUninit();

    /// Flag bits.
    static constexpr std::uint32_t kMergeContours = 1;   // hide contours inside neighbours' footprints
    static constexpr std::uint32_t kShowAllContours = 2;  // every level, not the top one alone
    /// The record's version byte written; a higher one asks for a proxy (eMakeMeProxy).
    static constexpr std::uint8_t kVersion = 1;

    TDbSunCutter();

    // --- Accessors ------------------------------------------------------------------------------
    void SetSunParams(const wchar_t* term, int month, int day, const wchar_t* city, double longitude,
                      double latitude, double declination, double timeEquation);
    void GetSunParams(TWCString& term, int& month, int& day, TWCString& city, double& longitude,
                      double& latitude, double& declination, double& timeEquation, double& startMinute,
                      double& endMinute) const;
    void SetAnalysisLine(const QVGePoly2D& line);
    const QVGePoly2D& GetAnalysisLine() const { assertReadEnabled(); return line_; }
    void SetContourRange(double lowest, double top, double interval);
    void GetContourRange(double& lowest, double& top, double& interval) const;
    /// The height of the analysis line: written by the creating command and the edit handler.
    double GetCalcHeight() const { assertReadEnabled(); return calcHeight_; }
    void SetCalcHeight(double h) { assertWriteEnabled(); calcHeight_ = h; }
    bool IsMergeContours() const { assertReadEnabled(); return (flags_ & kMergeContours) != 0; }
    void SetMergeContours(bool on);
    bool IsShowAllContours() const { assertReadEnabled(); return (flags_ & kShowAllContours) != 0; }
    void SetShowAllContours(bool on);
    std::uint32_t GetFlags() const { assertReadEnabled(); return flags_; }
    double GetStartMinute() const { assertReadEnabled(); return startMinute_; }
    double GetEndMinute() const { assertReadEnabled(); return endMinute_; }
    /// Clamps the pair into the valid range (ClampTimeRange) and stores it; false (nothing
    /// stored) when the clamp fails.
    bool SetTimeRange(double start, double end);
    double GetTextHeight() const { return textHeight_; }
    std::uint16_t GetRayColor() const { return rayColor_; }
    std::uint16_t GetContourColor() const { return contourColor_; }
    AcDbObjectId GetTextStyleId() const { return textStyleId_; }
    AcDbObjectId GetLabelLayerId() const { return labelLayerId_; }

    // --- Geometry -------------------------------------------------------------------------------
    /// The analysis parameters of the cutter's place and date (for the sun direction).
    TSunAnaParam SunParam() const;
    /// Earliest and latest minute at which the sun stands at the minimum ray altitude; false when
    /// it never rises that high between 2:00 and 22:00.
    bool GetAltitudeTimeRange(double& first, double& last) const;
    /// The range of times the cutter may cover: the sun in front of the line, away from its
    /// direction by at least the larger of the snap angle and the standard's minimum ray-to-wall
    /// angle, and at least the minimum ray altitude high. 1 valid, 0 none (the outputs hold the
    /// computed values all the same).
    int GetValidTimeRange(double& start, double& end) const;
    /// Cuts the pair into the valid range; false, leaving both, when there is none or the pair
    /// lies wholly outside it (by more than 1e-6).
    bool ClampTimeRange(double& start, double& end) const;
    /// endHandle on the end-time ray from P0', startHandle on the start-time ray from P1', both at
    /// the top height. False (handles left) when the line has fewer than two vertices or the sun
    /// of either time stands below the minimum ray altitude.
    bool GetTimeHandles(TADSGePoint3d& endHandle, TADSGePoint3d& startHandle) const;
    /// The heights to draw: the top height alone, or with show-all every interval from the lowest
    /// contour height above the calculation height, ending exactly at the top height.
    void GetContourLevels(std::vector<double>& levels) const;
    /// One contour (at elevation 0) per level, in order; stops at the first level without one.
    void GetContours(const std::vector<double>& levels, std::vector<QVGePoly2D>& contours) const;
    /// The closed plan outline of the region below height h; empty above the top height plus one
    /// millimetre or when none is found.
    void GetFootprint(QVGePoly2D& result, double h) const;
    /// Footprints at h of the cutters in this cutter's clip list.
    void GetClipFootprints(double h, std::vector<QVGePoly2D>& result) const;
    /// Appends the triangles of the cutter surface (contour colour), lowest band first.
    void BuildSurfaceFaces(TShadowSource& faces) const;

    // --- Kernel interface -----------------------------------------------------------------------
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;
    bool IsClipMe(const TEntityBase* other) const override;
    bool IsMeClip() const override { return true; }
    EditMethod GetEditMethod() const override;
    void UnionScale(double factor) override;
    int GetFirstVersion() const { return 8; }
    bool IsValid() const override;
    int GetTips(std::vector<TObjInfoUnit>& rows) const override;
    /// Index 0 edits the start time label, 1 the end time label; a text "HH:MM" inside the valid
    /// range sets that time (swapping with the other end when it passes it); anything else
    /// changes nothing.
    void SetSubText(int index, const wchar_t* text) override;
    TWCString GetGripText(int kind) const override;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    void FileFields(TFieldStream&) override {}
    const wchar_t* SubclassName() const override { return L"TDbSunCutter"; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& grips, AcDbIntArray& osnap,
                                       AcDbIntArray& geom) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

private:
    struct Bare {};
    /// A cutter with the fixed defaults only (no text style or layer looked up): a scratch record.
    explicit TDbSunCutter(Bare);
    /// The ray offset at height h for minute t: the to-sun vector scaled to rise from the
    /// calculation height to h. False when the sun stands below the minimum ray altitude.
    bool RayOffset(double t, double h, TADSGePoint3d& offset) const;
    /// P0' and P1': the first two vertices at the calculation height. False below two vertices.
    bool LineEnds(TADSGePoint3d& p0, TADSGePoint3d& p1) const;
    /// The closed outlines of the ray segments of height h; the last points of chain C and the
    /// first of chain D.
    bool RayOutline(double h, QVGePoly2D& outline, TADSGePoint3d* lastC, TADSGePoint3d* firstD) const;
    /// The time a moved handle stands for (grip kinds 2 to 4); false when the move tells none.
    bool HandleTime(const TADSGePoint3d& handle, const TADSGePoint3d& base, double fallback, bool& bisected,
                    double& minute) const;
    void ContourLevels(bool showAll, std::vector<double>& levels) const;
    void DrawPlan(QVGiDrawStreamBase& stream) const;
    void DrawModel(QVGiDrawStreamBase& stream) const;
    void DrawLabel(QVGiDrawStreamBase& stream, const TADSGePoint3d& at, const wchar_t* text, int alignment,
                   int color) const;

    std::uint32_t flags_ = 0;
    TWCString term_;
    std::uint8_t month_ = 12, day_ = 22;
    TWCString city_;
    double longitude_ = 116.31666666666666, latitude_ = 39.95;
    double declination_ = -23.44, timeEquation_ = 0;
    double startMinute_ = 540, endMinute_ = 900;
    QVGePoly2D line_;
    double calcHeight_ = 900, lowestHeight_ = 20000, topHeight_ = 100000, interval_ = 5000;
    AcDbObjectId textStyleId_, labelLayerId_;
    double textHeight_ = 7.0;
    std::uint16_t rayColor_ = 2, contourColor_ = 6;
};

/// Registers (non-zero) or removes (0) the cutter class and its match-properties extension.
/// Returns 1 on success, 0 when the class could not be registered ("Class mismatch").
int RegisterSunCutterClass(int load);
/// Adds (non-zero) or removes (0) the property-matching extension of the cutter class.
void RegisterSunCutterMatchProp(int add);
/// Stores the edit handler the kernel calls with a cutter's id; returns the previous one.
TEntityBase::EditMethod SetSunCutterEditCallback(TEntityBase::EditMethod fn);
