// The dynamic building analysis (TBudSunAna) and its jig: the subject is hidden and stands in the
// jig as a valid-sunlight entity; every move, turn, mirror and grip edit changes that entity and
// the product of transforms; confirming rewrites the subject and writes the values. Obstruction
// shadows are computed once before the jig; during it only the samples are re-tested.
#include "insolar/model/building_sun.h"

#include "insolar/model/valid_sunlight.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/view.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbmain.h"
#include "platform/host/dwgview.h"
#include "platform/host/resbuf.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
/// Input controls of every sample: Enter accepted (2), no zero (32), no negative (64), 3D points (128).
constexpr int kJigControls = AcEdJig::kNullResponseAccepted | AcEdJig::kNoZeroResponseAccepted |
                             AcEdJig::kNoNegativeResponseAccepted | AcEdJig::kAccept3dCoordinates;
/// The drag point of a turn lies this far from the base point along the angle.
constexpr double kAngleArm = 100;
/// Object snaps of the base-point pick: endpoint, midpoint, centre, intersection, perpendicular,
/// nearest; and the bit that switches running snaps off, cleared.
constexpr int kBaseSnaps = 1 | 2 | 4 | 32 | 128 | 512;
// Bit cleared from OSMODE in PickBasePoint so that running snaps are on during the pick.
constexpr int kSnapsOff = 16384;

// The full list adds E and G. It is used only when the subject is moved and is made only of slabs;
// see `editable` in TBudSunAna.
constexpr const wchar_t* kActionKeywordsAll = L"F A S D R T E G";
constexpr const wchar_t* kActionKeywords = L"F A S D R T";
constexpr const wchar_t* kActionPromptAll =
    L"\n选择动作[移动(F)/转90(A)/左右(S)/上下(D)/转角(R)/基点(T)/高度(E)/拉伸(G)]<确定>:";
// The prompt as users know it, stray bracket included; the keywords are set apart from it.
constexpr const wchar_t* kActionPrompt = L"\n选择动作[移动(F)/转90(A)/左右(S)/上下(D)/转角(R])/基点(T)]<确定>:";
constexpr const wchar_t* kNoGrip = L"\n未选取夹点!";
constexpr const wchar_t* kNoSlab = L"\n无平板建筑";

// The keyword index DoIt reports is switched on against these values, in the order of
// kActionKeywordsAll: F A S D R T E G.
enum Action { kMove, kQuarter, kLeftRight, kUpDown, kRotate, kBase, kHeight, kStretch };

// Turns millimetre sizes into drawing units: 1 in millimetre drawings, 0.001 in metre drawings.
// For example, 10 mm becomes 0.01.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

}  // namespace

// --- The jig ------------------------------------------------------------------------------------

TValidSunlightEdJig::TValidSunlightEdJig(TDbValidSunlight* entity) : m_entity(entity) {
    // The base point starts at the lower corner of the step extents when GetStepExtents returns 0;
    // otherwise it keeps its default value.
    TADSGePoint3d lower, upper;
    if (m_entity && m_entity->GetStepExtents(lower, upper) == 0) m_basePoint = lower;
    // The entity holds a pointer to this jig's grip filter. The destructor unhooks it only if the
    // entity still points at it.
    if (m_entity) m_entity->GripFilter = &m_gripFilter;
    setUserInputControls(static_cast<UserInputControls>(kJigControls));
}

TValidSunlightEdJig::~TValidSunlightEdJig() {
    m_gripFilter.Revoke();
    if (m_entity && m_entity->GripFilter == &m_gripFilter) m_entity->GripFilter = nullptr;
}

AcDbEntity* TValidSunlightEdJig::entity() const { return m_entity; }

// Mode 0 drags a point from the base. Mode 1 drags an angle and turns it into a point kAngleArm
// away, so update() can get the angle back with acutAngle. For example, angle π/2 from (0,0,0)
// gives about (0,100,0).
AcEdJig::DragStatus TValidSunlightEdJig::AcquireInput(AcGePoint3d& point) {
    if (m_mode == 0) return acquirePoint(point, m_basePoint);
    double angle = 0;
    const DragStatus st = acquireAngle(angle, m_basePoint);
    point = AcGePoint3d(m_basePoint.x + kAngleArm * std::cos(angle), m_basePoint.y + kAngleArm * std::sin(angle),
                        m_basePoint.z);
    return st;
}

// There are three paths. A plain move or rotate drag goes to TSymbEdJig::sampler. A grip drag
// acquires either a distance (height mode) or a point from the hot grip and moves that grip.
// Otherwise, at the action prompt, the first sample reports kNormal once. Later samples report
// kNoChange and clear RecomputeAlways, which each call sets again at its start.
AcEdJig::DragStatus TValidSunlightEdJig::sampler() {
    m_entity->RecomputeAlways = 1;
    if (m_dragging && !m_gripEditing) return TSymbEdJig::sampler();
    setUserInputControls(static_cast<UserInputControls>(kJigControls));
    if (m_dragging && m_gripPicked) {
        AcGePoint3d g;
        const int i = m_gripFilter.GetHotGrip(g);
        if (m_entity->HeightMode) {
            double d = 0;
            const DragStatus st = acquireDist(d, g);
            if (st == kNormal) {
                // Distances that differ from the last one by less than the snap distance are
                // treated as no change, so the grip is not moved again.
                if (std::fabs(d - m_lastDist) < VskGeLib::_DIST_SNAP) return kNoChange;
                m_lastDist = d;
                // In height mode the distance travels as the x of a point; EditHeights uses the
                // same encoding with (h0, 0, 0).
                m_entity->MoveEditGrip(i, AcGePoint3d(d, 0, 0));
            }
            return st;
        }
        AcGePoint3d p;
        const DragStatus st = acquirePoint(p, g);
        if (st == kNormal) {
            if (p.isEqualTo(m_lastPoint)) return kNoChange;
            m_lastPoint = p;
            m_entity->MoveEditGrip(i, p);
        }
        return st;
    }
    AcGePoint3d p;
    const DragStatus st = acquirePoint(p);
    // The last point is kept even when the acquisition was not normal.
    m_lastPoint = p;
    if (st != kNormal) return st;
    if (m_firstSample) {
        m_firstSample = 0;
        return kNormal;
    }
    m_entity->RecomputeAlways = 0;
    return kNoChange;
}

// This only builds MoveMatrix; nothing is transformed until ApplyMove. Mode 1 gives a rotation
// about Z through the base point, by the plan angle from base to pick. Mode 0 gives the
// translation from base to pick.
bool TValidSunlightEdJig::update() {
    if (!m_dragging || m_gripEditing) return true;
    if (m_mode == 1) {
        const double angle = acutAngle(m_basePoint, TADSGePoint3d(m_ptPick));
        m_entity->MoveMatrix = AcGeMatrix3d::rotation(angle, AcGeVector3d::kZAxis, m_basePoint);
    } else {
        m_entity->MoveMatrix = m_basePoint.GetMoveMatrix(TADSGePoint3d(m_ptPick));
    }
    return true;
}

// Pre-multiplying makes the product apply earlier moves first and this one last. TransformEntities
// later replays that product on the real entities. The base point moves too, so the next turn or
// mirror is about where it was carried.
void TValidSunlightEdJig::ApplyMove() {
    const AcGeMatrix3d move = m_entity->MoveMatrix;
    m_accumulated.preMultBy(move);
    m_entity->ApplyTransform(move);
    m_basePoint.TransformBy(move);
}

// Each entity is opened for write and transformed by the whole product. Entries that fail to open,
// or are not entities, are skipped.
void TValidSunlightEdJig::TransformEntities(TPickEntSet& set) const {
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId(), /*write=*/1);
        if (auto* e = !object ? nullptr : AcDbEntity::cast(object.get())) e->transformBy(m_accumulated);
    }
}

// Enter at the position prompt (RTNONE) goes on without moving. A cancel returns false, which ends
// the command in TBudSunAna.
bool TValidSunlightEdJig::EditMove() {
    SetKeyword(L"");
    SetPrompt(L"\n点取新位置<原位置>:");
    m_mode = 0;
    m_dragging = 1;
    const int rc = DoIt();
    m_dragging = 0;
    if (rc == RTNORM) {
        ApplyMove();
        return true;
    }
    return rc == RTNONE;
}

bool TValidSunlightEdJig::EditRotate() {
    SetKeyword(L"");
    SetPrompt(L"\n旋转角度<0.0>:");
    m_mode = 1;
    m_dragging = 1;
    const int rc = DoIt();
    m_dragging = 0;
    // The mode goes back to 0, so AcquireInput and update drag points again for later moves.
    if (rc == RTNORM) ApplyMove();
    m_mode = 0;
    return rc == RTNORM || rc == RTNONE;
}

// A quarter turn counterclockwise about Z through the base point, applied at once without
// dragging.
void TValidSunlightEdJig::TurnQuarter() {
    m_entity->MoveMatrix = AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, m_basePoint);
    ApplyMove();
}

// The UCS axis is taken as a WCS displacement, and the plane normal is its plan perpendicular. For
// example, d = (1,0,0) gives normal (0,1,0), which mirrors y about the base point. If d has no
// plan component the normal is zero and nothing happens.
void TValidSunlightEdJig::Mirror(bool alongX) {
    const TADSGePoint3d d = UcsToWcs(alongX ? TADSGePoint3d(1, 0, 0) : TADSGePoint3d(0, 1, 0), /*displacement=*/1);
    // Across the vertical plane through the base point along d: plan positions mirror, heights
    // stay (a mirror about the 3D line would turn heights about the base point's elevation).
    const AcGeVector3d normal(-d.y, d.x, 0);
    if (normal.length() <= 0) return;
    m_entity->MoveMatrix.setToMirroring(m_basePoint, normal);
    ApplyMove();
    m_entity->ReverseAfterMirror();
}

// The outline entities made here are gathered into `scratch` and erased after the pick, so they
// exist only while the point is picked.
void TValidSunlightEdJig::PickBasePoint() {
    TPickEntSet scratch;
    scratch.IncludeBegin();
    m_entity->MakeOutlineEntities();
    scratch.IncludeEnd();
    int osmode = 0;
    resbuf rb{};
    if (acedGetVar(L"OSMODE", &rb) == RTNORM && rb.restype == RTSHORT) osmode = rb.resval.rint;
    // For example, OSMODE 16385 becomes (16385 & ~16384) | 679 = 679: endpoint, midpoint, centre,
    // intersection, perpendicular and nearest, with running snaps on.
    osmode = (osmode & ~kSnapsOff) | kBaseSnaps;
    {
        // The pushed OSMODE is restored at the end of this block, before the scratch outlines are
        // erased. The default point is the base in UCS; a pick other than RTNORM keeps the old
        // base.
        TPushAcadVar<int, 0> snaps(L"OSMODE", osmode);
        const TADSGePoint3d base = WcsToUcs(m_basePoint, 0);
        AcGePoint3d p = base;
        if (VskExport::GetPickPoint(L"\n输入插入点", p, &base) == RTNORM) m_basePoint = UcsToWcs(TADSGePoint3d(p), 0);
    }
    scratch.Erase();
}

AcEdJig::DragStatus TValidSunlightEdJig::drag_with(const wchar_t* prompt) {
    SetKeyword(L"");
    SetPrompt(prompt);
    return drag();
}

// Every grip-edit flag is reset and the filter revoked, whichever way the edit ended.
void TValidSunlightEdJig::end_grip_edit() {
    m_gripFilter.Revoke();
    m_gripEditing = 0;
    m_entity->GripEditing = 0;
    m_dragging = 0;
    m_gripPicked = 0;
}

// `height_mode` is 1 for heights and 0 for stretch. With no grips, the message is printed, the
// entity's edit flag is cleared again and false is returned.
bool TValidSunlightEdJig::begin_grip_edit(int height_mode) {
    m_entity->GripEditing = 1;
    m_entity->HeightMode = height_mode;
    m_entity->ResetMoveMatrix();
    m_entity->FillGripFilter(m_gripFilter);
    if (m_gripFilter.GripCount() == 0) {
        acutPrintf(L"%ls", kNoSlab);
        m_entity->GripEditing = 0;
        return false;
    }
    m_gripEditing = 1;
    return true;
}

// With one outline, its grip 0 is hot from the start and one pass asks for its height. With
// several, up to two passes run: the first picks a building's grip and the second takes its
// height. h0 holds the picked building's current height, taken from Extrusions[k]->y, and is the
// prompt's default.
bool TValidSunlightEdJig::EditHeights() {
    if (m_entity->Outlines.Length() == 0) return false;
    if (!begin_grip_edit(1)) return false;
    double h0 = 0;
    int passes = 2;
    if (m_entity->Outlines.Length() == 1) {
        m_gripPicked = 1;
        SetSysVarPoint(L"LASTPOINT", m_entity->Outlines[0]->Center());
        m_gripFilter.HotGrip = 0;
        h0 = m_entity->Extrusions[0]->y;
        passes = 1;
    } else {
        m_gripPicked = 0;
    }
    m_dragging = 1;
    m_lastDist = -1;
    m_gripFilter.Register();
    bool result = true;
    for (int pass = 0; pass < passes; ++pass) {
        std::wstring prompt = L"\n选取建筑<确定>:";
        if (m_gripPicked) prompt = L"\n输入建筑高度<" + std::wstring(FormatLinearValue(h0).c_str()) + L">:";
        const DragStatus st = drag_with(prompt.c_str());
        if (st == kNormal && !m_gripPicked) {
            m_gripPicked = 1;
            AcGePoint3d at;
            GetSysVarPoint(L"LASTPOINT", at);
            // The grip is found from LASTPOINT, the point the drag just ended on. A miss prints
            // the message and leaves no grip picked.
            const int k = m_gripFilter.HitGrip(at);
            if (k < 0) {
                acutPrintf(L"%ls", kNoGrip);
                m_gripPicked = 0;
            } else {
                h0 = m_entity->Extrusions[k]->y;
                m_lastDist = -1;
            }
        } else if (st == kNormal) {
            m_gripPicked = 0;
            m_entity->FillGripFilter(m_gripFilter);
        } else if (m_gripPicked) {
            // Enter or a cancel while a height was being given: the height it had.
            m_gripPicked = 0;
            AcGePoint3d g;
            const int k = m_gripFilter.GetHotGrip(g);
            m_entity->MoveEditGrip(k, AcGePoint3d(h0, 0, 0));
            m_entity->FillGripFilter(m_gripFilter);
        } else {
            // With nothing picked, Enter ends the edit normally and a cancel returns false to end
            // the command.
            result = st == kNull;
            break;
        }
    }
    end_grip_edit();
    return result;
}

// Each normal pick toggles between choosing a stretch grip and placing it. Enter or cancel with no
// grip picked ends the loop. Enter while placing leaves the grip where it was dragged, and a
// cancel puts it back.
bool TValidSunlightEdJig::EditStretch() {
    if (!begin_grip_edit(0)) return false;
    m_gripPicked = 0;
    m_dragging = 1;
    m_gripFilter.Register();
    bool result = true;
    for (;;) {
        const DragStatus st = drag_with(m_gripPicked ? L"\n选取目标点<确定>:" : L"\n选取拉伸点<确定>:");
        if (st == kNormal) {
            m_gripPicked = !m_gripPicked;
            if (m_gripPicked) {
                AcGePoint3d at;
                GetSysVarPoint(L"LASTPOINT", at);
                if (m_gripFilter.HitGrip(at) < 0) {
                    acutPrintf(L"%ls", kNoGrip);
                    m_gripPicked = 0;
                } else {
                    // Starting m_lastPoint at the picked grip makes a first sample at the same
                    // spot report no change.
                    m_lastPoint = at;
                }
            } else {
                m_entity->FillGripFilter(m_gripFilter);
            }
            continue;
        }
        if (!m_gripPicked) {
            result = st == kNull;
            break;
        }
        m_gripPicked = 0;
        if (st != kNull) {
            // A cancelled target: the grip goes back to where it was picked.
            AcGePoint3d g;
            const int k = m_gripFilter.GetHotGrip(g);
            m_entity->MoveEditGrip(k, g);
        }
        m_entity->FillGripFilter(m_gripFilter);
    }
    end_grip_edit();
    return result;
}

// --- The command ----------------------------------------------------------------------------------

Result<int> insolar::model::valid_sun_step_count(int start, int end, int step) {
    // A step that does not advance, or an end before the start, gives no steps to count.
    if (auto checked = CheckTimeSteps(start, end, step); !checked) return platform::Unexpected(checked.error());
    // For example, start 480, end 960 and step 60 give (480 / 60) + 1 = 9 steps, counting both
    // ends.
    return (end - start) / step + 1;
}

namespace {

/// The sunlight windows.
void window_filter(TRBList& f) {
    // DXF group codes: 0 entity type, 2 block name, 8 layer.
    f.Append(0, L"INSERT").Append(2, L"_SUNWD").Append(8, LAY_SUN_WINDOW);
}

/// Object buildings: slabs, and closed polylines and circles thicker than 10 mm, on the building layer.
void object_filter(TRBList& f) {
    // In the -4 groups, "<OR"/"<AND" open a test and "OR>"/"AND>" close it. The ">" before 39
    // makes the thickness test "greater than". Group 70 = 1 asks for closed polylines.
    const double thick = 10 * unit_factor();
    f.Append(-4, L"<OR");
    f.Append(-4, L"<AND").Append(0, L"VSK_SLAB").Append(8, LAY_SUN_BUILD).Append(-4, L"AND>");
    f.Append(-4, L"<AND").Append(0, L"POLYLINE,LWPOLYLINE").Append(8, LAY_SUN_BUILD).Append(70, 1);
    f.Append(-4, L">").Append(39, thick).Append(-4, L"AND>");
    f.Append(-4, L"<AND").Append(0, L"CIRCLE").Append(8, LAY_SUN_BUILD);
    f.Append(-4, L">").Append(39, thick).Append(-4, L"AND>");
    f.Append(-4, L"OR>");
}

/// Keeps the subject hidden for the command and shows it again on every way out, unless the
/// confirm took it over.
class HiddenSubject {
public:
    // The set is hidden when the object is built. The destructor shows it again unless show()
    // already did.
    explicit HiddenSubject(TPickEntSet& set) : set_(set) { VskExport::MakeVisible(set_, false); }
    ~HiddenSubject() {
        if (hidden_) VskExport::MakeVisible(set_, true);
    }
    HiddenSubject(const HiddenSubject&) = delete;
    HiddenSubject& operator=(const HiddenSubject&) = delete;
    void show() {
        if (hidden_) VskExport::MakeVisible(set_, true);
        hidden_ = false;
    }

private:
    TPickEntSet& set_;
    bool hidden_ = true;
};

}  // namespace

// Dialog, then selections, then the subject is built into a valid-sunlight entity. Obstruction
// shadows are precomputed and the samples placed, then the action loop runs until Enter confirms.
// Each early return leaves the subject shown again by HiddenSubject.
void TBudSunAna() {
    TResourceScope resources;
    double longitude = 0, latitude = 0, declination = 0, timeEquation = 0, height = 0, angle = 0;
    int start = 0, end = 0, step = 0, orientation = 0, statMethod = 0, orientation2 = 0;
    {
        CValidSunDlg dialog(acedGetAcadFrame());
        // The dialog is scoped so it is gone before any selection prompt.
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(longitude, latitude, declination, timeEquation, start, end, step, orientation, height,
                            statMethod, orientation2, angle);
    }
    const Result<int> steps = insolar::model::valid_sun_step_count(start, end, step);
    if (!steps) {
        acutPrintf(L"\n%ls", platform::win::widen(steps.error().message).c_str());
        return;
    }
    const bool moveSubject = CValidSunDlg::MoveMode != 0;
    // Moving the subject samples either chosen windows (SampleMode 0) or chosen object buildings.
    // Without moving, the subject's own outlines are sampled.
    const bool windowMode = moveSubject && CValidSunDlg::SampleMode == 0;
    const double u = unit_factor();

    DocGetPickFirst().Free();
    TPickEntSet windows, objects, subject;
    {
        TRBList modelFilter(BuildSunModelFilter());
        if (moveSubject) {
            if (windowMode) {
                TRBList filter;
                window_filter(filter);
                if (SelectEntities(L"\n选择需要分析的日照窗:", windows, filter) != RTNORM) return;
            } else {
                TRBList filter;
                object_filter(filter);
                if (SelectEntities(L"\n选择客体建筑:", objects, filter) != RTNORM) return;
            }
            if (SelectEntities(L"\n选择待调位置的主体建筑:", subject, modelFilter) != RTNORM) return;
            // Anything also picked as an object is dropped from the subject.
            subject -= objects;
        } else {
            if (SelectEntities(L"\n选择客体建筑:", subject, modelFilter) != RTNORM) return;
        }
    }

    TDbValidSunlight entity(*steps);
    entity.ShowDigits = CValidSunDlg::ShowDigits;
    entity.ShowShort = CValidSunDlg::ShowShort;
    // SampleDist is in millimetres and is scaled to drawing units here.
    entity.SampleDist = CValidSunDlg::SampleDist * u;
    entity.AnaHeight = height;

    // The subject: extruded buildings reaching above the analysis plane stand in the entity as
    // outlines (those wholly above it still cast shadows on it); other objects as faces.
    const double snap = VskGeLib::_DIST_SNAP;
    bool allSlabs = true;
    std::vector<AcDbObjectId> replaced;      // per subject outline: the slab it came from
    TPickEntSet carried;                     // subject slabs with no outline: moved at the end
    // A building becomes a subject outline when its top is above the analysis height by more than
    // the snap. For example, height 900 with elevation 0 and height 3000 gives 900 < 3000 − snap.
    // `replaced` gets one entry per outline: the slab's id, or a null id for other entities, so
    // MakeSlabs can match them by index. A slab whose top is not above the plane goes to
    // `carried`; other such buildings are dropped.
    for (int i = 0; i < subject.Length(); ++i) {
        const TEntitySet e = subject[i];
        const bool slab = e.Is(L"VSK_SLAB");
        if (!slab) allSlabs = false;
        TSunBuilding b;
        b.InitFromEntity(e, 0);
        if (b.Outline.Length() >= 2 && b.Outline.IsClosed() && b.Height > snap) {
            if (height < b.Elevation + b.Height - snap) {
                entity.AddSubject(b.Outline, b.Elevation, b.Height);
                replaced.push_back(slab ? e.ObjectId() : AcDbObjectId());
            } else if (slab) {
                carried += e;
            }
            continue;
        }
        // Inserts that are not buildings are skipped. Any other entity adds its shadow faces to
        // the entity.
        if (e.Is(L"INSERT")) continue;
        TShadowSource source;
        source.InitFromEntity(e, 0);
        entity.Faces.AppendList(source);
    }

    // The subject is hidden only after it has been read into the entity.
    HiddenSubject hidden(subject);

    TDPtrList<TSunBuilding> buildings(1);
    TDPtrList<TShadowSource> sources(1);
    {
        // The subject is kept out of the obstructions. In move mode, the object buildings are
        // added to them.
        TSunModelSelector selector(TSunModelSelector::kSubtractSet | (moveSubject ? TSunModelSelector::kAddSet : 0));
        selector.SubtractSet += subject;
        if (moveSubject) selector.AddSet += objects;
        if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;
    }

    entity.StatMethod = statMethod;
    entity.StartMinute = start;
    entity.Step = step;
    entity.EndMinute = end;
    entity.Orientation = orientation2;
    entity.Angle = angle;
    entity.Longitude = longitude;
    entity.Latitude = latitude;
    entity.Declination = declination;
    entity.MoveSubject = moveSubject ? 1 : 0;
    entity.AllSlabs = allSlabs ? 1 : 0;

    // Precision and fast mode stay pushed for the rest of the command, through the jig and the
    // writing of the results.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    if (!insolar::model::precompute_valid_sun_shadows(entity, buildings, sources, /*meter=*/true)) return;

    // In window mode the entity's model gets every obstruction and its extents, for testing the
    // windows.
    if (windowMode) {
        entity.Model->Buildings.AppendList(buildings);
        entity.Model->Sources.AppendList(sources);
        entity.Model->CalcExtents();
    }
    if (moveSubject && windowMode) entity.SampleObjects(windows, false);
    else if (moveSubject) entity.SampleObjects(objects, true);
    else entity.SampleOwnOutlines();

    TValidSunlightEdJig jig(&entity);
    const bool editable = moveSubject && allSlabs;
    // Each round clears the pending move and re-arms the first sample. RTNORM (a point pick) just
    // asks again, RTNONE confirms, a keyword runs its action, and anything else returns.
    for (;;) {
        entity.ResetMoveMatrix();
        jig.SetKeyword(editable ? kActionKeywordsAll : kActionKeywords);
        jig.SetPrompt(editable ? kActionPromptAll : kActionPrompt);
        jig.ArmFirstSample();
        entity.RecomputeAlways = 1;
        entity.RecomputeNext = 1;
        int keyword = -1;
        const int rc = jig.DoIt(&keyword);
        if (rc == RTNORM) continue;
        if (rc == RTNONE) break;
        if (rc != RTKWORD) return;
        bool go_on = true;
        switch (keyword) {
        case kMove: go_on = jig.EditMove(); break;
        case kQuarter: jig.TurnQuarter(); break;
        case kLeftRight: jig.Mirror(/*alongX=*/false); break;
        case kUpDown: jig.Mirror(/*alongX=*/true); break;
        case kRotate: go_on = jig.EditRotate(); break;
        case kBase: jig.PickBasePoint(); break;
        case kHeight: go_on = jig.EditHeights(); break;
        case kStretch: go_on = jig.EditStretch(); break;
        default: break;
        }
        // Actions that were cancelled end the whole command with nothing written.
        if (!go_on) return;
    }

    // Confirm.
    if (editable) {
        // The new slabs read the names of those they replace before these go.
        entity.MakeSlabs(&replaced);
        for (const AcDbObjectId& id : replaced)
            if (!id.isNull()) TEntitySet(id).Erase();
        // Slabs that stood below the analysis plane are not in the entity: they move as the rest did.
        VskExport::MakeVisible(carried, true);
        // The carried slabs are shown and moved by the same product of transforms as the rest.
        jig.TransformEntities(carried);
    } else {
        // Without slab editing, the subject is shown and its original entities take the whole
        // product of transforms.
        hidden.show();
        jig.TransformEntities(subject);
    }
    // The pending move matrix is cleared and a recompute forced, so the results are written for
    // the final position.
    entity.ResetMoveMatrix();
    entity.RecomputeNext = 1;
    entity.WriteResults();
}
