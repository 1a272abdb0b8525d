// Height contours over slab blocks (TEqHCurve) and the floor-area ratio of a planning region
// (TVolRatio) with its result dialog.
#include "insolar/optimisation/floor_area.h"

#include "insolar/core/sun_xdata.h"

#include "nexcore/annotation.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_poly.h"
#include "nexcore/input.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace insolar::optimisation {

// The interval is kept in millimetres for the session, so a later run offers it again as its
// default, scaled to the drawing's units; it starts at 3000.
double& contour_interval_mm() {
    static double interval = 3000;
    return interval;
}

// The floor height is stored in millimetres like the interval above, so a metre drawing shows the
// 3000 default as 3.
double& ratio_floor_height_mm() {
    static double height = 3000;
    return height;
}

// A partial floor counts only when the leftover is more than `metre`: with floor height 3000 and
// metre 1000, thickness 10000 leaves 1000 and gives 3 floors, while 10500 leaves 1500 and gives 4.
int floors_of(double thickness, double floor_height, double metre) {
    int floors = static_cast<int>(thickness / floor_height);
    if (std::fabs(std::fmod(thickness, floor_height)) > metre) ++floors;
    return floors;
}

namespace {

constexpr wchar_t kNotPositive[] = L"\n输入值必须为正且非零";

/// Drawing units per millimetre: 0.001 in a metre drawing, else 1.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// Template 1143, "计算结果": the four read-only figures with their labels and units.
ui::ResourceModule& floor_area_resources() {
    // The template module is built on the first call and the same one is returned from then on.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_optimisation_floor_area");
        ui::DialogTemplate t;
        t.id = CLayoutRegion::IDD;
        t.caption = L"计算结果";
        t.font_name = L"宋体";
        t.font_size = 9;
        using K = ui::ControlKind;
        auto figure = [&](const wchar_t* label, int id, const wchar_t* unit) {
            t.add_control(-1, K::Static, label);
            t.add_control(id, K::Edit, L"", ES_READONLY);
            // Only figures with a unit get a unit label, so the ratio has none.
            if (*unit) t.add_control(-1, K::Static, unit);
        };
        figure(L"总用地面积：", CLayoutRegion::kSiteArea, L"平方米");
        figure(L"地上建筑总面积：", CLayoutRegion::kFloorArea, L"平方米");
        figure(L"设计层高：", CLayoutRegion::kFloorHeight, L"米");
        figure(L"容积率：", CLayoutRegion::kRatio, L"");
        t.add_control(IDOK, K::Button, L"确定", WS_GROUP);
        t.add_control(CLayoutRegion::kMark, K::Button, L"标注<");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

/// Asks `prompt` (with the stored value in drawing units as its default) until the answer is
/// positive. The new value in drawing units, or nothing when the user cancelled.
std::optional<double> ask_positive(const wchar_t* format, double stored_mm, bool enter_keeps) {
    const double f = unit_factor();
    for (;;) {
        const double shown = stored_mm * f;
        TWCString prompt;
        prompt.Format(format, FormatLinearValue(shown).c_str());
        double value = shown;
        const int rc = acedGetReal(prompt.c_str(), &value);
        // Enter keeps the shown value, which is in drawing units; any other result but a number
        // ends the prompt with nothing, and a value of zero or less prints the message and asks
        // again.
        if (rc == RTNONE && enter_keeps) return shown;
        if (rc != RTNORM) return std::nullopt;
        if (value > 0.000001) return value;
        acutPrintf(L"%ls", kNotPositive);
    }
}

/// One contour piece as a spline-fitted 2D polyline on `layer` in colour `colour`, carrying its
/// height; closed only when the traced piece is.
void add_contour(const QVObject& piece, int colour, AcDbObjectId layer, const wchar_t* height_text) {
    std::unique_ptr<AcDbEntity> entity(VskSubExport::Obj2Entity(piece));
    auto* pline = dynamic_cast<AcDbPolyline*>(entity.get());
    if (!pline) return;
    // Closure is read before the conversion, because the fitted polyline is made closed or open to
    // match it.
    const bool closed = pline->isClosed();
    pline->setColorIndex(static_cast<std::int16_t>(colour));
    pline->setLayer(layer);
    if (VskExport::AddToModelSpace(pline, /*close=*/0).isNull()) return;
    // The pointer lets go only once the drawing holds the entity; on failure it deletes it.
    entity.release();
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(L"高度", height_text));
    WriteObjInfoUnits(*pline, units);
    AcDb2dPolyline* fitted = nullptr;
    if (pline->convertTo(fitted, /*transferId=*/true) != Acad::eOk || !fitted) {
        pline->close();
        return;
    }
    // Since `transferId` hands the drawing's id to the fitted polyline, the original is no longer
    // in the drawing and is deleted here.
    delete pline;   // the fitted polyline took its place in the drawing
    fitted->splineFit();
    if (closed) fitted->makeClosed();
    else fitted->makeOpen();
    fitted->close();
}

}  // namespace
}  // namespace insolar::optimisation

using namespace insolar::optimisation;

void TEqHCurve() {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SLAB");
    TPickEntSet set;
    if (SelectEntities(L"\n选择方案优化生成的建筑体块单元<退出>:", set, filter) != RTNORM) return;
    const double f = unit_factor();
    // An interval of zero or less would never reach the top: it is asked again.
    const std::optional<double> interval = ask_positive(L"\n输入等高距<%s>:", contour_interval_mm(), /*enter_keeps=*/true);
    if (!interval) return;
    // The answer is stored back in millimetres: 3 in a metre drawing (f = 0.001) becomes 3000.
    contour_interval_mm() = *interval / f;

    TPGeFitGraph graph;
    // `largest` is the widest extent of any slab and is passed, plus one, as the edge limit;
    // `tallest` bounds the contour heights.
    double largest = 0, tallest = 0;
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId());
        const auto* slab = dynamic_cast<const TDbSlab*>(object.get());
        if (!slab) continue;
        QVGePoly2D outline(1);
        slab->GetOutline(outline);
        const TADSGePoint3d centre = outline.Center();
        AcDbExtents extents;
        if (slab->getGeomExtents(extents) == Acad::eOk) {
            const AcGeVector3d size = extents.maxPoint() - extents.minPoint();
            largest = std::max({largest, size.x, size.y});
        }
        tallest = std::max(tallest, slab->GetThickness());
        // Each slab gives one point, at its outline's centre, with its thickness as the height.
        graph.AppendPoint({centre.x, centre.y, slab->GetThickness()});
    }
    graph.MakeEdge(largest + 1);
    // With no triangles there are no contours to draw.
    if (graph.MakeTriangle() == 0) return;

    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW);
    int number = 0;
    // Levels run 0, interval, 2×interval while below tallest + 1, and `number` counts them and
    // colours each level: interval 3000 with tallest 9000 draws 0, 3000, 6000 and 9000 in colours
    // 0 to 3.
    for (double h = 0; h < tallest + 1; h += *interval, ++number) {
        graph.Fit(h, -1000000 * f);
        QVObjectList pieces;
        graph.CreateCurve(pieces);
        const TWCString text = FormatLinearValue(h);
        for (int k = 0; k < pieces.GetLength(); ++k)
            if (const QVObject* piece = pieces.GetAt(k)) add_contour(*piece, number, layer, text.c_str());
        // The traced paths are cleared so that the next level's curves do not carry this level's
        // pieces.
        graph.Paths().Clear();
    }
}

void TVolRatio() {
    const double f = unit_factor();
    TRBList boundary_filter;
    // DXF group 70 with value 1 restricts the pick to closed polylines.
    boundary_filter.Append(RTDXF0, L"POLYLINE,LWPOLYLINE").Append(70, 1);
    TEntitySet boundary;
    if (boundary.FilterSelect(L"\n请选择闭合多段线限定规划区域边界<退出>:", boundary_filter) != RTNORM) return;
    double site = 0;
    {
        TAcDbObjectPtr object(boundary.ObjectId());
        if (auto* entity = AcDbEntity::cast(object.get())) site = std::fabs(QVGePoly2D(entity).PathArea());
    }
    // Square drawing units become square metres: in a millimetre drawing (f = 1) the area is
    // divided by 1,000,000.
    site = site / (1000 * f) / (1000 * f);

    TRBList slab_filter;
    // Group 8 limits the pick to slabs on the sunlight building layer.
    slab_filter.Append(RTDXF0, L"VSK_SLAB").Append(8, LAY_SUN_BUILD);
    TPickEntSet set;
    if (SelectEntities(L"\n请选择规划区域内的平板建筑:", set, slab_filter) != RTNORM) return;
    // Enter takes the stored height in drawing units.
    const std::optional<double> h = ask_positive(L"\n请输入层高<%s>:", ratio_floor_height_mm(), /*enter_keeps=*/true);
    if (!h) return;
    ratio_floor_height_mm() = *h / f;

    double total = 0;
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId());
        const auto* slab = dynamic_cast<const TDbSlab*>(object.get());
        if (!slab) continue;
        // `1000 * f` is one metre in drawing units, the leftover that still counts as a floor.
        const int floors = floors_of(slab->GetThickness(), *h, 1000 * f);
        // Each slab adds its floors times its outline area in square metres: 4 floors on a 500 m²
        // outline add 2000.
        total += floors * std::fabs(OutlineArea(slab->GetOutline())) / (1000 * f) / (1000 * f);
    }
    // The site area is checked after the slabs are summed, since the ratio divides by it.
    if (!(site > 0)) {
        acutPrintf(L"\n规划区域边界的面积为零，无法计算容积率!");
        return;
    }

    ui::ResourceScope resources(floor_area_resources());
    CLayoutRegion dialog(acedGetAcadFrame());
    dialog.m_sSiteArea.Format(L"%.2f", site);
    dialog.m_sFloorArea.Format(L"%.2f", total);
    // The height is shown in metres: 3000 in a millimetre drawing gives 3.00.
    dialog.m_sFloorHeight.Format(L"%.2f", *h / f / 1000);
    dialog.m_sRatio.Format(L"%.2f", total / site);
    dialog.DoModal();
}

IMPLEMENT_DYNAMIC(CLayoutRegion, CDialog)

BEGIN_MESSAGE_MAP(CLayoutRegion, CDialog)
    ON_BN_CLICKED(CLayoutRegion::kMark, &CLayoutRegion::OnMark)
END_MESSAGE_MAP()

CLayoutRegion::CLayoutRegion(CWnd* parent) : CDialog(IDD, parent) {}

void CLayoutRegion::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kSiteArea, m_sSiteArea);
    DDX_Text(dx, kFloorArea, m_sFloorArea);
    DDX_Text(dx, kFloorHeight, m_sFloorHeight);
    DDX_Text(dx, kRatio, m_sRatio);
}

void CLayoutRegion::OnMark() {
    // The dialog ends first and its strings keep their values, so the pick point and text below
    // use the figures it showed.
    CDialog::OnOK();
    AcGePoint3d at;
    if (VskExport::GetPickPoint(L"\n左上角", at) != RTNORM) return;
    AcDbObjectId style;
    resbuf value{};
    // The current text style comes from the TEXTSTYLE variable, and the string it returns is
    // freed; without it the note keeps its default style.
    if (acedGetVar(L"TEXTSTYLE", &value) == RTNORM && value.restype == RTSTR && value.resval.rstring) {
        style = VskExport::GetTextStyleId(value.resval.rstring);
        acdbFree(value.resval.rstring);
    }
    CString text;
    text.Format(L"总用地面积：     %s m^U2^U\n地上建筑总面积：%s m^U2^U\n设计层高：       %s m\n容积率：         %s\n",
                m_sSiteArea.GetString(), m_sFloorArea.GetString(), m_sFloorHeight.GetString(), m_sRatio.GetString());
    auto note = std::make_unique<TDbMText>();
    if (!style.isNull()) note->SetStyleId(style);
    note->location = at;
    note->SetHeight(3.5, 1);
    note->contents = text.GetString();
    note->SetLineSpace(0.875, 1);
    // The note is released only once it has been added to the current space; otherwise the pointer
    // deletes it.
    if (!note->AddToCSpace(1).isNull()) note.release();
}
