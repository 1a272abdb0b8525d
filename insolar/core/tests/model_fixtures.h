#pragma once
// A drawing to build analysis models from, and a current sunlight standard with chosen rules:
// thick closed polylines as buildings, _SUNWD references with attributes as windows.
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/selection.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace model_test {

/// The rules of the current standard that the analyses read.
struct Rules {
    int effective_rule = 1;
    int min_wall_angle = 0;
    int win_method = 0;
    int time_basis = 0;
    int limit_width = 0;
    double min_width = 1200, max_width = 2400;
};

/// Installs one standard with `r` as the only, current one; the destructor removes it.
class CurrentStandard {
public:
    explicit CurrentStandard(const Rules& r = {}) {
        clear();
        TSunStdSet s;
        s.EffectiveRule = r.effective_rule;
        s.MinWallAngle = r.min_wall_angle;
        s.WinMethod = r.win_method;
        s.TimeBasis = r.time_basis;
        s.LimitWidth = r.limit_width;
        s.MinWidth = r.min_width;
        s.MaxWidth = r.max_width;
        s.LongestMinMinutes = 0;
        s.OtherMinMinutes = 0;
        s.AccumRule = 0;
        s.AccumAtLeast = 0;
        AddSunStd(&s);
        TSunSettings::CurStdIndex = 0;
    }
    ~CurrentStandard() { clear(); }
    TSunStdSet& rules() { return *GetCurSunStd(); }

private:
    static void clear() {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    }
};

/// A fresh working drawing in millimetres with the _INSOLAR application registered.
class Drawing {
public:
    Drawing() {
        VskSubExport::RegisterClassId();
        VskSubExport::RegisterEntityClasses();
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        acdbRegApp(L"_INSOLAR");
    }
    ~Drawing() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    AcDbDatabase& db() { return db_; }

    /// Appends `e` to model space (on `layer` when given, made if missing) and returns it.
    TEntitySet add(AcDbEntity* e, const wchar_t* layer = nullptr, resbuf* xdata = nullptr) {
        if (layer) {
            InitLayer(layer);
            e->setLayer(layer);
        }
        if (xdata) {
            e->setXData(xdata);
            acutRelRb(xdata);
        }
        AcDbObjectId id = VskExport::AddToModelSpace(e);
        EXPECT_FALSE(id.isNull());
        return TEntitySet(id);
    }

    /// A closed polyline through `corners` at `elevation` with `thickness`.
    TEntitySet add_prism(std::initializer_list<std::pair<double, double>> corners, double elevation,
                         double thickness, resbuf* xdata = nullptr, const wchar_t* layer = nullptr) {
        auto* pl = new AcDbPolyline;
        for (auto [x, y] : corners) pl->addVertexAt(pl->numVerts(), AcGePoint2d(x, y));
        pl->setClosed(true);
        pl->setElevation(elevation);
        pl->setThickness(thickness);
        return add(pl, layer, xdata);
    }

    /// A _SUNWD reference: insertion, rotation (radians), X scale = width, Z scale = height, and
    /// one attribute per text.
    TEntitySet add_window(const AcGePoint3d& at, double rotation, double width, double height,
                          std::initializer_list<const wchar_t*> attributes, resbuf* xdata = nullptr) {
        auto* ref = new AcDbBlockReference(at, InitBlock(L"_SUNWD"));
        ref->setRotation(rotation);
        ref->setScaleFactors(AcGeScale3d(width, 200, height));
        double y = 0;
        for (const wchar_t* text : attributes) ref->appendAttribute(new AcDbAttribute(AcGePoint3d(0, y++, 0), text, L"T"));
        return add(ref, nullptr, xdata);
    }

private:
    AcDbDatabase db_;
};

/// _INSOLAR extended data: the texts, then the 16-bit numbers.
inline resbuf* insolar_xdata(std::initializer_list<const wchar_t*> texts, std::initializer_list<int> numbers = {}) {
    resbuf* head = acutBuildList(1001, L"_INSOLAR", 0);
    resbuf* tail = head;
    for (const wchar_t* t : texts) tail = tail->rbnext = acutBuildList(1000, t, 0);
    for (int n : numbers) tail = tail->rbnext = acutBuildList(1070, n, 0);
    return head;
}

}  // namespace model_test
