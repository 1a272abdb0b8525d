#pragma once
// The valid-sunlight building: a working entity of the dynamic sunlight analyses that never enters
// a drawing. It holds the subject buildings being moved or measured, the shadows of the fixed
// obstructions on the analysis plane at every time step (computed once), the sample points along
// facades or at windows and their sunlight values; every plan drawing recomputes the values for
// the subject where it stands, and WriteResults puts texts or marks for them into the drawing.
#include "nexcore/entity_base.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_face.h"
#include "nexcore/ge_point.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/cstring.h"

#include <vector>

class TDbGripInputFilter;
template <class T>
class TTable;
class TPickEntSet;
class TShadowSource;
class TSunBuilding;
class TSunBuildingEx;

/// Most samples one measurement along outlines may ask for: each is computed at every time step
/// and written as a result mark, so more is refused before anything is sampled.
inline constexpr double kMaxOutlineSamples = 1e6;

class TDbValidSunlight : public TDbEntity {
public:
    /// An entity for `steps` time steps ((end - start) / step + 1): empty per-step lists, zero sun
    /// vectors and identity rotations (the creating command fills them), text style 8 and the
    /// building and result layers of the current drawing (made when missing).
    explicit TDbValidSunlight(int steps);
    ~TDbValidSunlight() override;
    TDbValidSunlight(const TDbValidSunlight&) = delete;
    TDbValidSunlight& operator=(const TDbValidSunlight&) = delete;

    // --- Subject, samples and transforms --------------------------------------------------------
    /// The move matrix back to identity.
    void ResetMoveMatrix();
    /// Corner-wise extents of all subject outlines, z = 0. Returns RTERROR (points unchanged)
    /// without a subject outline, else 0.
    virtual int GetStepExtents(TADSGePoint3d& lower, TADSGePoint3d& upper) const;
    /// Appends samples along the subject outlines, every `SampleDist` from half of it, offset to
    /// the right of each outline's run by the window offset; then one unset value per sample.
    /// Outlines based above the analysis plane (kept only to cast shadows) get none.
    void SampleOwnOutlines();
    /// How many samples SampleOwnOutlines would append (a real number: a tiny spacing along long
    /// outlines gives a huge count rather than an overflow); 0 when the spacing is not positive.
    double CountOwnSamples() const;
    /// Replaces the samples by those along the selected buildings' outlines (`outlineMode`) or at
    /// the selected sunlight windows; then one unset value per sample.
    void SampleObjects(TPickEntSet& set, bool outlineMode);
    /// Takes over `sample` and appends it, or merges it into an earlier sample closer than the
    /// snap distance in plan, which keeps the lower z. In window mode under the full-window rule
    /// samples come three a window (side point, side point, test point) and only whole windows
    /// merge: the first two are held until the test point arrives, and a window whose test point
    /// lies within the snap distance of an earlier window's test point is dropped as a whole, the
    /// earlier window keeping the lower height at each of its points. So every window stays a
    /// group of three.
    void AddSample(TADSGePointDir2d* sample);
    /// Applies `m` to the subject and, when the samples move with it (MoveSubject 0), to them.
    void ApplyTransform(const AcGeMatrix3d& m);
    /// After a mirror: every outline and face runs the other way, and moving samples turn by pi.
    void ReverseAfterMirror();
    /// Adds every subject outline to the drawing as a polyline on the current layer.
    void MakeOutlineEntities() const;
    /// Adds the subject outlines to model space as slab buildings on the building layer. With
    /// `sources` (one per outline, null ids allowed) each new slab takes over the "_INSOLAR"
    /// extended data (building name and group) of the entity it replaces.
    void MakeSlabs(const std::vector<AcDbObjectId>* sources = nullptr) const;

    // --- Grip editing of the subject outlines ------------------------------------------------------
    /// Appends the edit grips and their tooltips: in height mode one per outline at the average of
    /// its vertices at its base ("调整建筑高度"); otherwise per outline the slab's grips (vertices
    /// "移动顶点", edge middles "移动边") and the average of its vertices ("移动建筑"). The number
    /// of points in `points`.
    int GetEditGrips(AcGePoint3dArray& points, TTable<CString>& tooltips) const;
    /// Replaces the grips of `filter` by the edit grips.
    void FillGripFilter(TDbGripInputFilter& filter) const;
    /// Moves edit grip `k` to `p` (height mode: outline k's height becomes p.x). False when nothing
    /// changed: no such grip, or a slab that refused the move (the outline stays).
    bool MoveEditGrip(int k, const AcGePoint3d& p);
    /// Empties subject outlines, extrusions and samples and asks for recomputation; the value
    /// lists stay.
    void ResetSubject();
    /// Adds a subject outline (copied, put at elevation 0) with its base and height.
    void AddSubject(const QVGePoly2D& outline, double base, double height);

    // --- Evaluation and output ------------------------------------------------------------------
    /// Recomputes the value of every sample group for the subject where the move matrix puts it.
    void Recompute();
    /// The deterioration code of `current` against `prior`: 0 none, 1 worse by more than 1e-5
    /// hours, 2 worse and the prior value also below the alarm time (less 1e-5). Drawing takes the
    /// alarm time of the outline sunlight settings ("报警时间:").
    static int DeteriorationCode(double current, double prior, double alarmHours);
    /// Adds a text or mark per sample with a value (only those, on the result layer) to model
    /// space, each text carrying its values as "_INSOLAR" pairs.
    void WriteResults();

    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;
    int GetTips(std::vector<TObjInfoUnit>&) const override { return 0; }

    // --- Data -----------------------------------------------------------------------------------
    TDPtrList<QVGePoly2D> Outlines{1};          // closed plan outlines of the subject, elevation 0
    TDPtrList<TADSGePoint3d> Extrusions{1};     // parallel: x = base elevation, y = height
    TDPtrList<QVGe3DFace> Faces{1};             // subject objects that are not extruded outlines
    TDPtrList<TADSGePointDir2d> Samples{1};     // z = test height of a window; angle along the facade
    TDPtrList<double> Values{1};                // hours, one per sample (-1: not computed)
    TDPtrList<double> PriorValues{1};           // hours before the planned building; may be empty
    double AnaHeight = 0;                       // analysis plane of outline samples
    int StepCount;
    std::vector<TDPtrList<QVGePoly2D>> Shadows;   // per step: obstruction shadows on the plane
    std::vector<TDPtrList<QVGeLine>> ShadowBoxes; // per step: their extents in the turned frame
    std::vector<AcGeMatrix3d> Rotations;          // per step: turn about Z by the sun's azimuth
    std::vector<AcGeVector3d> SunVectors;         // per step: the way the light travels
    AcDbObjectId TextStyleId, BuildLayerId, ResultLayerId;
    AcGeMatrix3d MoveMatrix;
    int StatMethod = 1;       // non-zero: longest continuous, 0: total effective sunlight
    int Step = 20, StartMinute = 0, EndMinute = 0;
    int Orientation = 1;      // judge by the facing time window, skip the minimum-angle test
    double Angle = 0.5235987755982988, Longitude = 0, Latitude = 0, Declination = 0;
    int MoveSubject = 0;      // 1: the subject moves and the samples stay
    int ShowDigits = 1, ShowShort = 0;
    double SampleDist = 2000; // spacing of outline samples; sizes the texts and marks
    unsigned char WindowMode = 0;
    TSunBuildingEx* Model;    // owned: the obstructions of window samples
    unsigned char FullWindow = 0, AllSlabs = 0, GripEditing = 0, HeightMode = 0;
    unsigned char RecomputeAlways = 0;
    unsigned char RecomputeNext = 1;
    TDbGripInputFilter* GripFilter = nullptr;   // not owned; drawn while grip editing

protected:
    void FileFields(TFieldStream&) override {}
    const wchar_t* SubclassName() const override { return L"TDbValidSunlight"; }

private:
    /// Samples along one outline.
    void SampleOutline(const QVGePoly2D& outline);
    void RefillValues();
    /// The value of the group whose first sample is `index`, for the moved subject.
    double ComputeGroup(int index, TDPtrList<QVGePoly2D>& moved, TDPtrList<QVGe3DFace>& movedFaces);
    void ComputeAll(TDPtrList<QVGePoly2D>& moved, TDPtrList<QVGe3DFace>& movedFaces);
    void DrawSubject(QVGiDrawStreamBase& stream, TDPtrList<QVGePoly2D>& moved, TDPtrList<QVGe3DFace>& movedFaces,
                     int mode) const;
    void DrawPlan(QVGiDrawStreamBase& stream);
    void DrawModel(QVGiDrawStreamBase& stream);

    std::vector<TADSGePointDir2d*> pending_;   // owned: the samples of a window not complete yet
};

/// The result entities collected by the running WriteResults; null otherwise.
extern AcDbVoidPtrArray* g_pValidSunOutput;

namespace insolar::model {

/// The samples per group: 3 in window mode under the full-window rule, else 1.
int valid_sun_group_size(const TDbValidSunlight& entity);

/// The text of a value: its whole hours, "+" from half an hour on, with the width factor (0.5
/// with "+", 0.8 without); `show` false when nothing is drawn (below 0, or below one hour without
/// the show-below-one-hour flag).
struct ValidSunLabel {
    bool show = false;
    int hours = 0;
    bool half = false;
    std::wstring text;
    double width_factor = 0.8;
};
ValidSunLabel valid_sun_label(double value, bool showShort);

/// Fills the per-step data of `entity` from its start, end and step: sun vectors, rotations, the
/// shadows on the plane at its analysis height of every building reaching above it and of every
/// obstruction, and their boxes. With `meter`, shows the progress meter "阴影轮廓" and honours
/// the user break. False when the user broke off (the per-step data are then partly filled).
bool precompute_valid_sun_shadows(TDbValidSunlight& entity, TDPtrList<TSunBuilding>& buildings,
                                  TDPtrList<TShadowSource>& sources, bool meter);

/// The text of the parameter note of outline sunlight: standard and place, the date (the solar
/// term's name when the standard's date is exactly a term date), the period and its time basis,
/// the step, the analysis `height` (drawing units) in metres and the sample spacing in metres.
CString outline_note_text(double height);

namespace detail {
/// For the benchmark: false makes the evaluation test every shadow exactly, without the
/// rotated-box pre-test. The values are the same.
bool& valid_sun_box_pretest();
}  // namespace detail

}  // namespace insolar::model

/// Sunlight along outlines ("线上日照"), before and after a planned building.
void TOutlineSun();
