// TQueryInfo: the input loop of the hover query (tips on cursor moves, leader notes on picks), the
// choice among the objects under the cursor by their nearest snap point, and the note jig.
#include "insolar/reports/query_info.h"

#include "insolar/core/sun_xdata.h"
#include "insolar/shell/ui/object_tip_wnd.h"

#include "nexcore/annotation.h"
#include "nexcore/doc_data.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

/// acedGrRead's input kinds the loop follows, and its tracking flags (drag, keep the cursor,
/// report moves).
constexpr int kInputPicked = 3, kInputMoved = 5;
constexpr int kTrackFlags = 13;
/// The text height of notes on rays and polylines, in millimetres of the drawing (times the unit
/// factor, over the print scale), and their text style.
constexpr double kLineNoteHeightMm = 700;
constexpr int kLineNoteTextStyle = 8;

/// The drawing's query switch for one command: 1 while it runs, its old value after.
class QuerySwitchScope {
public:
    QuerySwitchScope() {
        if (VeskoPerDocData* data = GetCurDocData()) {
            saved_ = data->GetQueryInfoSwitch();
            data->SetQueryInfoSwitch(1);
        }
    }
    ~QuerySwitchScope() {
        if (VeskoPerDocData* data = GetCurDocData()) data->SetQueryInfoSwitch(saved_);
    }
    QuerySwitchScope(const QuerySwitchScope&) = delete;
    QuerySwitchScope& operator=(const QuerySwitchScope&) = delete;

private:
    int saved_ = 0;
};

int short_var(const wchar_t* name, int fallback) {
    resbuf rb{};
    return acedGetVar(name, &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : fallback;
}

/// World to display coordinates: the world origin and axes as acedTrans gives them in display
/// coordinates.
AcGeMatrix3d view_transform() {
    resbuf from{}, to{};
    from.restype = to.restype = RTSHORT;
    from.resval.rint = 0;
    to.resval.rint = 2;
    auto trans = [&](double x, double y, double z, int disp) {
        const ads_point in{x, y, z};
        ads_point out{0, 0, 0};
        acedTrans(in, &from, &to, disp, out);
        return AcGePoint3d(out[0], out[1], out[2]);
    };
    const AcGePoint3d origin = trans(0, 0, 0, 0);
    const AcGePoint3d x = trans(1, 0, 0, 1), y = trans(0, 1, 0, 1), z = trans(0, 0, 1, 1);
    AcGeMatrix3d m;
    m.setCoordSystem(origin, x - AcGePoint3d::kOrigin, y - AcGePoint3d::kOrigin, z - AcGePoint3d::kOrigin);
    return m;
}

/// The entities of a selection at `point` (UCS), in the order the host gives them.
std::vector<AcDbObjectId> select_at(const AcGePoint3d& point) {
    const ads_point p{point.x, point.y, point.z};
    TPickEntSet set;
    std::vector<AcDbObjectId> ids;
    if (set.Get(nullptr, p) != RTNORM) return ids;
    for (int i = 0; i < set.Length(); ++i) ids.push_back(set[i].ObjectId());
    return ids;
}

void append_tips(const TEntityBase& kernel, TDPtrList<TObjInfoUnit>& rows, bool with_scale) {
    std::vector<TObjInfoUnit> tips;
    kernel.GetTips(tips);
    for (const TObjInfoUnit& tip : tips) rows.Append(new TObjInfoUnit(tip.m_sName, tip.m_sValue));
    if (!with_scale) return;
    TWCString scale;
    scale.Format(L"%.0f", kernel.GetPScale());
    rows.Append(new TObjInfoUnit(L"比例", scale));
}

/// The tip window of the command: at most one, gone before any new selection and at the end.
class TipHolder {
public:
    ~TipHolder() { Close(); }
    void Close() {
        if (!tip_) return;
        if (tip_->GetSafeHwnd()) tip_->DestroyWindow();
        tip_.reset();
    }
    /// Shows `rows` beside the world point `at`, `offset` pixels right and down.
    void Show(TDPtrList<TObjInfoUnit>& rows, const AcGePoint3d& at, int offset) {
        CPoint pixel;
        const int viewport = short_var(L"CVPORT", 2);
        if (!acedCoordFromWorldToPixel(viewport, at, pixel)) return;
        acedGetAcadDwgView()->ClientToScreen(&pixel);
        acedGetAcadFrame()->ScreenToClient(&pixel);
        tip_ = std::make_unique<CObjectTipWnd>();
        tip_->CreateTip(rows, pixel.x + offset, pixel.y + offset);
    }

private:
    std::unique_ptr<CObjectTipWnd> tip_;
};

/// Builds the note for a pick on `id` when it is a text, a ray or a polyline with sunlight data;
/// null otherwise. `picked` is the pick in the UCS.
std::unique_ptr<TDbSymbComposing> note_for(AcDbObjectId id, const AcGePoint3d& picked) {
    TEntitySet entity(id);
    const bool is_text = entity.Is(L"TEXT");
    if (!is_text && !entity.Is(L"RAY,POLYLINE")) return nullptr;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    TDPtrList<TObjInfoUnit> units;
    AcDbText* text = is_text ? AcDbText::cast(ent) : nullptr;
    if (!is_text || text) CollectObjInfoUnits(*ent, units);
    if (units.Length() == 0) {
        ent->close();
        return nullptr;
    }
    auto note = std::make_unique<TDbSymbComposing>();
    note->setPropertiesFrom(ent);
    note->InitLayer(LAY_SUN_SHADOW);
    note->SetPScale(DocGetPScale());
    const double pscale = DocGetPScale() > 0 ? DocGetPScale() : 1.0;
    AcGePoint3d at;
    if (text) {
        // A left-aligned text keeps no alignment point: its insertion point is where it stands.
        at = text->isDefaultAlignment() ? text->position() : text->alignmentPoint();
        note->SetTextHeight(text->height() / pscale, /*paper=*/1);
        note->SetTextLayer(text->layerId());
        note->SetTextStyle(text->textStyle());
    } else {
        const TADSGePoint3d world = UcsToWcs(TADSGePoint3d(picked.x, picked.y, picked.z), 0);
        at = AcGePoint3d(world.x, world.y, world.z);
        const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
        note->SetTextHeight(kLineNoteHeightMm * unit / pscale, /*paper=*/1);
        note->SetTextLayer(InitLayer(LAY_TEXT));
        note->SetTextStyle(InitTextStyle(kLineNoteTextStyle));
    }
    ent->close();
    note->SetStartPoint(at);
    note->SetTurnPoint(at);
    note->SetText(insolar::reports::note_text(units).c_str());
    note->SetSideText(1);
    note->SetTextBaseLen(1, /*paper=*/1);
    return note;
}

/// The two drags of a note; on both ending with a point a copy goes into model space on the
/// result layer.
void place_note(TDbSymbComposing& note) {
    TComposingEdJig jig(&note);
    jig.SetPrompt(L"\n请给出标注第二点<退出>:");
    jig.m_nMode = TComposingEdJig::kTurnPoint;
    if (jig.DoIt() != RTNORM) return;
    jig.SetPrompt(L"\n请给出文字线方向和长度<退出>:");
    jig.m_nMode = TComposingEdJig::kTextLine;
    if (jig.DoIt() != RTNORM) return;
    auto* copy = TDbSymbComposing::cast(note.clone());
    if (!copy) return;
    copy->InitLayer(LAY_SUN_SHADOW);
    if (copy->AddToMSpace(/*close=*/1).isNull()) delete copy;
}

}  // namespace

// --- the note jig -------------------------------------------------------------------------------

int TComposingEdJig::DoIt(int* keyword) {
    TPushAcadVar<int, 0> osmode(L"OSMODE", 0);
    m_ptPick = m_nMode == kTurnPoint ? m_pNote->startPoint
                                     : m_pNote->turnPoint + AcGeVector3d(m_pNote->GetTextBaseLen(0), 0, 0);
    return TSymbEdJig::DoIt(keyword);
}

AcEdJig::DragStatus TComposingEdJig::AcquirePickPoint(AcGePoint3d& point) {
    return acquirePoint(point, m_nMode == kTextLine ? m_pNote->turnPoint : m_pNote->startPoint);
}

bool TComposingEdJig::update() {
    if (m_nMode == kTurnPoint) m_pNote->SetTurnPoint(m_ptPick);
    else if (m_nMode == kTextLine) m_pNote->SetTextBaseLen(m_ptPick.x - m_pNote->turnPoint.x, /*paper=*/0);
    return true;
}

AcDbEntity* TComposingEdJig::entity() const { return m_pNote; }

// --- rows and choices ---------------------------------------------------------------------------

namespace insolar::reports {

std::wstring color_name(int index) {
    static const wchar_t* const kNames[] = {L"随块",    L"红色(1)", L"黄色(2)", L"绿色(3)",
                                            L"青色(4)", L"蓝色(5)", L"粉红(6)", L"白色(7)"};
    if (index >= 0 && index <= 7) return kNames[index];
    if (index == 256) return L"随层";
    return std::to_wstring(index);
}

AcDbObjectId nearest_snap_entity(const std::vector<AcDbObjectId>& ids, const AcGePoint3d& cursor,
                                 const AcGeMatrix3d& viewXform) {
    AcDbObjectId best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3dArray snaps;
        AcDbIntArray geometry;
        ent->getOsnapPoints(AcDb::kOsModeNear, 0, cursor, AcGePoint3d(0, 0, 0), viewXform, snaps, geometry);
        ent->close();
        for (const AcGePoint3d& snap : snaps) {
            const double d = AcGePoint3d(snap.x, snap.y, cursor.z).distanceTo(cursor);
            if (d < best_distance) {
                best_distance = d;
                best = id;
            }
        }
    }
    if (best.isNull() && !ids.empty()) best = ids.front();
    return best;
}

void collect_query_rows(AcDbEntity& entity, TDPtrList<TObjInfoUnit>& rows) {
    CollectObjInfoUnits(entity, rows);
    if (auto* kernel = TDbEntity::cast(&entity)) append_tips(*kernel, rows, /*with_scale=*/true);
    else if (auto* curve = TDbCurveEntity::cast(&entity)) append_tips(*curve, rows, /*with_scale=*/true);
    else if (auto* insert = TDbBlockInsert::cast(&entity)) append_tips(*insert, rows, /*with_scale=*/false);
    rows.Append(new TObjInfoUnit(L"DXF类型", entity.isA()->dxfName()));
    if (!entity.layer_name().empty()) rows.Append(new TObjInfoUnit(L"图层", entity.layer_name().c_str()));
    rows.Append(new TObjInfoUnit(L"颜色", color_name(entity.colorIndex()).c_str()));
    if (!entity.linetype_name().empty()) rows.Append(new TObjInfoUnit(L"线型", entity.linetype_name().c_str()));
}

std::wstring note_text(TDPtrList<TObjInfoUnit>& units) {
    std::wstring text;
    for (int i = 0; i < units.Length(); ++i) {
        const TObjInfoUnit* unit = units[i];
        if (!unit) continue;
        if (!text.empty()) text += L";";
        text += std::wstring(unit->m_sName.c_str()) + L":" + unit->m_sValue.c_str();
    }
    return text;
}

}  // namespace insolar::reports

// --- the command --------------------------------------------------------------------------------

void TQueryInfo() {
    using namespace insolar::reports;
    QuerySwitchScope query_switch;
    const int pickbox = short_var(L"PICKBOX", 0);
    TipHolder tip;
    bool moved_once = false;
    AcGePoint3d last;
    for (;;) {
        int type = 0;
        resbuf input{};
        if (acedGrRead(kTrackFlags, &type, &input) != RTNORM) break;
        if (type != kInputMoved && type != kInputPicked) break;
        const AcGePoint3d point(input.resval.rpoint[0], input.resval.rpoint[1], 0);
        if (type == kInputPicked) {
            tip.Close();
            const std::vector<AcDbObjectId> ids = select_at(point);
            if (ids.empty()) continue;
            if (std::unique_ptr<TDbSymbComposing> note = note_for(ids.front(), point)) place_note(*note);
            continue;
        }
        if (moved_once && point.distanceTo(last) <= 0) continue;
        moved_once = true;
        last = point;
        tip.Close();
        const std::vector<AcDbObjectId> ids = select_at(point);
        if (ids.empty()) continue;
        const TADSGePoint3d world_point = UcsToWcs(TADSGePoint3d(point.x, point.y, point.z), 0);
        const AcGePoint3d world(world_point.x, world_point.y, world_point.z);
        const AcDbObjectId chosen = nearest_snap_entity(ids, world, view_transform());
        AcDbEntity* ent = nullptr;
        if (chosen.isNull() || acdbOpenAcDbEntity(ent, chosen, AcDb::kForRead) != Acad::eOk) continue;
        TDPtrList<TObjInfoUnit> rows;
        collect_query_rows(*ent, rows);
        ent->close();
        tip.Show(rows, world, 2 * pickbox);
    }
}
