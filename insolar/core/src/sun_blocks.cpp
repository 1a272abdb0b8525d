// Insertion of sunlight window and point blocks and the layout of their attribute texts.
#include "insolar/core/sun_blocks.h"

#include "insolar/core/ucs_convert.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

/// Millimetre values become drawing units: 0.001 in metre drawings.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// One INSERT of `block` with the three scales, holding the variables and layer it needs.
int insert_block(const wchar_t* block, TADSGePoint3d at, double rotation, double sx, double sy, double sz,
                 int floorNo, int windowNo) {
    TPushAcadVar<int, 0> osmode(L"OSMODE", 0);
    TPushAcadVar<int, 0> cmdecho(L"CMDECHO", 0);
    TPushAcadVar<int, 0> attreq(L"ATTREQ", 1);
    TADSGePoint3d ucs_point = WcsToUcs(at, /*displacement=*/0);
    double ucs_rotation = WcsAngleToUcs(rotation);
    InitLayer(LAY_SUN_WINDOW, 1);
    TPushVarStr clayer(L"CLAYER", LAY_SUN_WINDOW);
    TWCString label;
    label.Format(L"%d-%d", floorNo, windowNo);
    return acedCommand(RTSTR, L".INSERT", RTSTR, block, RT3DPOINT, static_cast<const double*>(ucs_point), RTSTR,
                       L"XYZ", RTREAL, sx, RTREAL, sy, RTREAL, sz, RTREAL, ucs_rotation * 180.0 / kPi, RTSTR,
                       label.c_str(), RTSHORT, windowNo, 0);
}

/// Where and how large the two texts of one kind of reference go.
struct TextLayout {
    double first_back;     // the first text moves back along the normal by this part of the X scale
    double first_height;   // first text height: times the Z scale (window) or the print scale (point)
    bool first_by_zscale;
    double second_front;   // the second text moves forward by this many print-scale units
    double second_height;  // second text height in print-scale units
};
constexpr TextLayout kWindowLayout{0.0, 0.6, true, 2.0, 2.5};
constexpr TextLayout kPointLayout{0.5, 0.6, false, 1.5, 1.0};
constexpr double kTextWidthFactor = 0.7;

void layout_attributes(TEntitySet insert, resbuf* xdata, const TextLayout& layout) {
    TWCString text_layer = SunWindowTextLayer();
    InitLayer(text_layer, 1);
    if (!insert.Is(L"INSERT")) return;
    double r = 0, sx = 1, sz = 1;
    AcGePoint3d at(0, 0, 0);
    {
        // The rotation from the reference itself: the host's group lists carry angles as the DXF
        // file does (degrees), while the layout works in radians.
        TAcDbObjectPtr object(insert.ObjectId());
        if (auto* ref = AcDbBlockReference::cast(object.get())) r = ref->rotation();
    }
    insert.GetData(41, sx);
    insert.GetData(43, sz);
    insert.GetData(10, at);
    TADSGePoint3d middle;
    acutPolar(TADSGePoint3d(at), r, sx / 2, middle);
    const TADSGePoint3d normal(std::cos(r - kPi / 2), std::sin(r - kPi / 2), 0);
    const double pscale = DocGetPScale();

    TEntitySet first;
    if (insert.GetNext(first) != RTNORM || !first.Is(L"ATTRIB")) return;
    TADSGePoint3d pos = middle;
    pos.x -= normal.x * sx * layout.first_back;
    pos.y -= normal.y * sx * layout.first_back;
    pos.z += sz / 2;
    TADSGePoint3d ocs = WcsToOcs(pos, normal, /*displacement=*/0);
    first.SetData(8, text_layer.c_str());
    first.SetData(210, normal);
    first.SetData(10, ocs);
    first.SetData(11, ocs);
    first.SetData(40, layout.first_height * (layout.first_by_zscale ? sz : pscale));
    first.SetData(41, kTextWidthFactor);
    first.SetData(50, 0.0);
    first.Modify();

    TEntitySet second;
    if (first.GetNext(second) == RTNORM && second.Is(L"ATTRIB")) {
        TADSGePoint3d front = middle;
        front.x += normal.x * layout.second_front * pscale;
        front.y += normal.y * layout.second_front * pscale;
        second.SetData(10, front);
        second.SetData(11, front);
        second.SetData(8, text_layer.c_str());
        second.SetData(40, layout.second_height * pscale);
        second.SetData(41, kTextWidthFactor);
        second.Modify();
    }

    if (xdata) {
        TAcDbObjectPtr object(insert.ObjectId(), /*write=*/1);
        if (!!object) object->setXData(xdata);   // a refused list is not reported
    } else {
        insert.Update();
    }
}

}  // namespace

TWCString SunWindowTextLayer() {
    TWCString name;
    name.Format(L"%s_TEXT", LAY_SUN_WINDOW);
    return name;
}

int InsertSunWindowBlock(TADSGePoint3d insertionPoint, double rotation, TADSGePoint3d scale, int floorNo,
                         int windowNo) {
    return insert_block(L"_SUNWD", insertionPoint, rotation, scale.x, TSunConfig::SunWinThick * unit_factor(),
                        scale.z, floorNo, windowNo);
}

int InsertSunPointBlock(TADSGePoint3d point, double rotation, int floorNo, int windowNo) {
    const double thick = TSunConfig::SunWinThick * unit_factor();
    return insert_block(L"_SUNPT", point, rotation, thick, thick, 1.0, floorNo, windowNo);
}

void MoveWindowAttribsToTextLayer(TEntitySet insert, resbuf* xdata) { layout_attributes(insert, xdata, kWindowLayout); }

void MovePointAttribsToTextLayer(TEntitySet insert, resbuf* xdata) { layout_attributes(insert, xdata, kPointLayout); }
