// Sunlight along outlines ("线上日照"): samples spaced along object buildings or drawn outlines on a
// horizontal plane, measured against obstructions whose shadows are computed once per time step,
// and in the deterioration form measured twice (without and with the planned buildings).
#include "insolar/model/valid_sunlight.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/polygon_input.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ucs_angle.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/settings_commands.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dwgview.h"
#include "platform/host/resbuf.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The scale from millimetre values to drawing units: 1 in millimetre drawings and 0.001 in metre
// drawings. For example, a 1000 mm sample distance becomes 1.0 in a metre drawing.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// The paper height of the parameter note's text.
constexpr double kNoteHeight = 2.0;

}  // namespace

namespace insolar::model {

// Filters the obstructions once. Then, for each time step, it computes the light direction, the
// shadows on the plane at AnaHeight, their boxes in the azimuth-turned frame, and the sun vector.
// All results are stored per step index. It returns false only when the user breaks off while the
// meter is shown.
bool precompute_valid_sun_shadows(TDbValidSunlight& entity, TDPtrList<TSunBuilding>& buildings,
                                  TDPtrList<TShadowSource>& sources, bool meter) {
    const double snap = VskGeLib::_DIST_SNAP;
    const double H = entity.AnaHeight;
    struct Kept {
        QVGePoly2D outline{1};
        double base = 0, height = 0;
    };
    std::vector<Kept> kept;
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        // The building is skipped when it is null, has fewer than two vertices, is open, or has no
        // height above snap. The negated comparison also rejects a NaN height.
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        // A building whose top does not reach above the plane at H casts no shadow on it. For
        // example, elevation 0 and height 30 with H = 30 gives a top of 30, which is below 30 +
        // snap, so the building is skipped.
        if (b->Elevation + b->Height < H + snap) continue;
        Kept k;
        k.outline = b->Outline;
        // The outline is flattened to elevation 0 because base and height are passed separately to
        // GetOutlineShadow.
        k.outline.SetElevation(0);
        k.base = b->Elevation;
        k.height = b->Height;
        kept.push_back(std::move(k));
    }
    if (meter) acedSetStatusBarProgressMeter(L"阴影轮廓", 0, entity.EndMinute - entity.StartMinute);
    int k = 0;
    // The loop stops at EndMinute or after StepCount steps, whichever comes first, so k never
    // passes the per-step arrays. For example, start 480, end 960 and step 60 give t = 480, 540,
    // …, 960, which is 9 steps.
    for (int t = entity.StartMinute; t <= entity.EndMinute && k < entity.StepCount; t += entity.Step, ++k) {
        if (meter) {
            // The status bar is restored before returning, so a break does not leave the meter on
            // screen.
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return false;
            }
            acedSetStatusBarProgressMeterPos(t - entity.StartMinute);
        }
        double altitude = 0, azimuth = 0;
        // Minutes become hours for the sun position: t = 540 gives 9.0.
        CalcSunPosition(entity.Longitude, entity.Latitude, entity.Declination, t / 60.0, &altitude, &azimuth, nullptr);
        // The angle a = π/2 − azimuth turns an angle measured clockwise from +y into one measured
        // counterclockwise from +x.
        const double a = std::numbers::pi / 2 - azimuth;
        // A unit vector pointing downward, with horizontal length cos(altitude). At an altitude of
        // 30° it is z = −0.5 and about 0.866 across.
        const double light[3] = {std::cos(altitude) * std::cos(a), std::cos(altitude) * std::sin(a), -std::sin(altitude)};
        const size_t step = static_cast<size_t>(k);
        TADSGePoint3d(0, 0, 0).GetRotationMatrix(azimuth, &entity.Rotations[step].entry[0][0]);
        TDPtrList<QVGePoly2D>& shadows = entity.Shadows[step];
        for (const Kept& b : kept) {
            auto out = std::make_unique<QVGePoly2D>(1);
            // The polygon is released to the list only when a shadow was produced. Otherwise
            // unique_ptr frees it at the end of the iteration.
            if (GetOutlineShadow(*out, b.outline, b.base, b.height, light, H)) shadows.Append(out.release());
        }
        const TADSGePoint3d light_vector(light[0], light[1], light[2]);
        for (int i = 0; i < sources.Length(); ++i) {
            TShadowSource* source = sources[i];
            auto out = std::make_unique<QVGePoly2D>(1);
            if (source && source->GetShadow(*out, light_vector, H)) shadows.Append(out.release());
        }
        // ShadowBoxes[step] receives exactly one box per shadow, in the same order, so index i
        // names the same shadow in both lists. An empty extent gives a zero box at the origin to
        // keep that alignment.
        for (int i = 0; i < shadows.Length(); ++i) {
            QVGePoly2D turned(*shadows[i]);
            turned.TransUCS(&entity.Rotations[step].entry[0][0]);
            TADSGePoint3d lo, hi;
            if (!turned.GetExtend(lo, hi)) lo = hi = TADSGePoint3d(0, 0, 0);
            entity.ShadowBoxes[step].Append(new QVGeLine(lo, hi));
        }
        entity.SunVectors[step] = AcGeVector3d(light[0], light[1], light[2]);
    }
    if (meter) acedRestoreStatusBar();
    return true;
}

}  // namespace insolar::model

namespace {

/// What the dialog gave, for every pass.
struct OutlineSunParams {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, height = 0, angle = 0;
    int start = 0, end = 0, step = 0, orientation = 0, stat_method = 0, orientation2 = 0;
};

std::unique_ptr<TDbValidSunlight> make_calculator(const OutlineSunParams& p) {
    // The step count (end − start) / step + 1 sizes the per-step arrays. For example, 480 to 960
    // by 60 gives 9. TOutlineSun runs CheckTimeSteps before it calls this.
    auto e = std::make_unique<TDbValidSunlight>((p.end - p.start) / p.step + 1);
    e->ShowDigits = CValidSunDlg::ShowDigits;
    e->ShowShort = CValidSunDlg::ShowShort;
    e->MoveSubject = 0;
    // SampleDist is held in millimetres (the note prints it divided by 1000), so it is scaled into
    // drawing units here.
    e->SampleDist = CValidSunDlg::SampleDist * unit_factor();
    e->StatMethod = p.stat_method;
    e->StartMinute = p.start;
    e->Step = p.step;
    e->EndMinute = p.end;
    e->Orientation = p.orientation2;
    e->Angle = p.angle;
    e->Longitude = p.longitude;
    e->Latitude = p.latitude;
    e->Declination = p.declination;
    e->AnaHeight = p.height;
    return e;
}

}  // namespace

// Returns an empty string when there is no current sunlight standard.
CString insolar::model::outline_note_text(double height) {
    const TSunStdSet* standard = GetCurSunStd();
    CString text;
    if (!standard) return text;
    text += L"日照标准: ";
    text += standard->Name;
    text += L" , 分析地点: ";
    text += TSunSettings::CurCity;
    text += L"\n";
    insolar::shell::append_analysis_time(text, *standard);
    // The division converts the height to metres in either unit. In a millimetre drawing 1500 /
    // (1000 × 1) gives 1.500. In a metre drawing 1.5 / (1000 × 0.001) also gives 1.500.
    text.AppendFormat(L"计算精度: %d分钟 , 计算高度: %.3lf米\n", standard->Interval, height / (1000 * unit_factor()));
    text.AppendFormat(L"采样点距: %.3lf米\n", CValidSunDlg::SampleDist / 1000);
    return text;
}

namespace {

/// The "B" note of the analysis parameters, placed by the user; removed again when the user
/// gives no place.
void place_parameter_note(double height) {
    // Without a standard the note text would be empty, so nothing is placed.
    if (!GetCurSunStd()) return;
    std::wstring style;
    resbuf value{};
    // The style name is copied before acdbFree releases the string that acedGetVar allocated.
    if (acedGetVar(L"TEXTSTYLE", &value) == RTNORM && value.restype == RTSTR && value.resval.rstring) {
        style = value.resval.rstring;
        acdbFree(value.resval.rstring);
    }
    // A current text style that the drawing cannot resolve is replaced by an empty name.
    if (VskExport::GetTextStyleId(style.c_str()).isNull()) style.clear();

    insolar::shell::place_note(insolar::model::outline_note_text(height), kNoteHeight, style);
}

/// The selection filter of object outlines: closed polylines, circles and slabs.
void outline_filter(TRBList& filter) {
    // The first branch matches polylines whose group 70 equals exactly 1. Circles and slabs match
    // by type alone.
    filter.Append(-4, L"<OR")
        .Append(-4, L"<AND")
        .Append(0, L"POLYLINE,LWPOLYLINE")
        .Append(70, 1)
        .Append(-4, L"AND>")
        .Append(0, L"CIRCLE")
        .Append(0, L"VSK_SLAB")
        .Append(-4, L"OR>");
}

/// A non-owning list of the items of `a` followed by those of `b`.
template <class T>
void join_views(TDPtrList<T>& a, TDPtrList<T>& b, TDPtrList<T>& out) {
    // Only the pointers are copied, so out must not be used after a or b are freed.
    for (int i = 0; i < a.Length(); ++i) out.Append(a[i]);
    for (int i = 0; i < b.Length(); ++i) out.Append(b[i]);
}

// Next keeps prompting with the same calculators. NewHeight leaves the prompt loop so that the
// shadows are rebuilt for the new height.
enum class CycleEnd { Next, NewHeight };

}  // namespace

void TOutlineSun() {
    OutlineSunParams p;
    std::unique_ptr<COutlineSunDlg> dialog;
    {
        // The resource scope covers only the creation and showing of the dialog. The dialog object
        // outlives it so its values can be read afterwards.
        TResourceScope resources;
        dialog = std::make_unique<COutlineSunDlg>(acedGetAcadFrame());
        if (dialog->DoModal() != IDOK) return;
    }
    dialog->GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                         p.orientation, p.height, p.stat_method, p.orientation2, p.angle);
    const bool deteriorate = COutlineSunDlg::Deteriorate != 0;
    // A step that does not advance, or an end before the start, would make no step count.
    if (auto checked = CheckTimeSteps(p.start, p.end, p.step); !checked) {
        acutPrintf(L"\n%ls", platform::win::widen(checked.error().message).c_str());
        return;
    }
    if (!(CValidSunDlg::SampleDist > 0)) {
        acutPrintf(L"\n采样点距须大于0!");
        return;
    }
    // The pick-first set is emptied before the selection prompts.
    DocGetPickFirst().Free();

    TDPtrList<TSunBuilding> existing(1), planned(1);
    TDPtrList<TShadowSource> existingSources(1), plannedSources(1);
    TSunModelSelector selector(0);
    if (deteriorate) {
        // Here Enter means no obstructions and only cancel ends the command. The planned buildings
        // in the next line are mandatory: any answer but RTNORM ends it.
        if (selector.SelectBuildings(existing, existingSources, L"\n选择已建遮挡物<无遮挡物>:") == RTCAN) return;
        if (selector.SelectBuildings(planned, plannedSources, L"\n选择拟建建筑<退出>:") != RTNORM) return;
    } else {
        if (selector.SelectBuildings(existing, existingSources, L"\n选择遮挡物<无遮挡物>:") == RTCAN) return;
    }
    // The planned entity sees existing and planned obstructions together; the lists themselves
    // stay apart so that every pass compares the same two situations.
    TDPtrList<TSunBuilding> allBuildings(0);
    TDPtrList<TShadowSource> allSources(0);
    join_views(existing, planned, allBuildings);
    join_views(existingSources, plannedSources, allSources);

    const double snap = VskGeLib::_DIST_SNAP;
    const double u = unit_factor();
    // Each pass rebuilds both calculators and their shadows, because these depend on the height.
    // The loop ends only through a return.
    for (;;) {
        auto before = make_calculator(p);
        std::unique_ptr<TDbValidSunlight> after;
        if (deteriorate) after = make_calculator(p);
        // Both objects are locals of the pass, scoped to one set of shadow computations and
        // measurements.
        TPushPrec precision(SunDistPrec * u, SunAngPrec);
        TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
        // A break during the shadow computation ends the command.
        if (!insolar::model::precompute_valid_sun_shadows(*before, existing, existingSources, /*meter=*/true)) return;
        if (after && !insolar::model::precompute_valid_sun_shadows(*after, allBuildings, allSources, /*meter=*/true))
            return;
        TRBList filter;
        outline_filter(filter);
        const double H = p.height;

        CycleEnd end = CycleEnd::Next;
        while (end == CycleEnd::Next) {
            // Both calculators are cleared and then fed the same subjects, so before and after
            // always measure the same outlines.
            before->ResetSubject();
            if (after) after->ResetSubject();
            auto add_subject = [&](const QVGePoly2D& outline, double base, double height) {
                before->AddSubject(outline, base, height);
                if (after) after->AddSubject(outline, base, height);
            };
            VskExport::InitGetBegin(0, L"D E B");
            wchar_t keyword[64] = {};
            const int rc = acedGetKword(L"\n[绘制客体建筑轮廓线(D)/改变计算高度(E)/标注计算参数(B)]<选择客体建筑轮廓线>:", keyword);
            VskExport::InitLocalMsg(0);
            // acedGetKword answers a keyword with RTNORM.
            const std::wstring answer = rc == RTNORM || rc == RTKWORD ? keyword : L"";
            bool measure = false;
            // RTNONE (plain Enter) means the default answer: select the outlines.
            if (rc == RTNONE) {
                TPickEntSet set;
                if (SelectEntities(L"\n选择客体建筑或客体建筑轮廓线<退出>:", set, filter) != RTNORM) return;
                for (int i = 0; i < set.Length(); ++i) {
                    TSunBuilding b;
                    b.InitFromEntity(set[i], 0);
                    if (b.Outline.Length() < 2 || !b.Outline.IsClosed()) continue;
                    // An entity counts when it has height, its base is at or below H (within
                    // snap), and its top is above H. For example, elevation 0, height 30 and H =
                    // 1.5 qualify. A flat entity is measured on the plane at H. A building with
                    // height that does not span H is ignored.
                    const bool reaches = b.Height > snap && (std::fabs(H - b.Elevation) < snap || H > b.Elevation) &&
                                         b.Elevation + b.Height - snap > H;
                    if (reaches) add_subject(b.Outline, b.Elevation, b.Height);
                    else if (b.Height < snap) add_subject(b.Outline, H, 0);
                }
                measure = true;
            } else if (answer == L"D") {
                QVGePoly2D outline(1);
                if (InputPolygon(outline) != RTNORM) return;
                // An invalid outline is reported and the prompt repeats. The calculators keep
                // their shadows.
                if (outline.Length() < 3 || std::fabs(outline.PathArea()) <= 0 || outline.IsSelfIntersect()) {
                    acutPrintf(L"\n无效轮廓线!");
                    continue;
                }
                // The outline is reversed when needed, so every drawn outline is kept with a
                // non-positive PathArea.
                if (outline.PathArea() > 0) outline.Reverse();
                outline.Make();
                add_subject(outline, H, 0);
                measure = true;
            } else if (answer == L"E") {
                const std::wstring prompt = L"\n请输入新的计算高度<" + std::wstring(FormatLinearValue(H).c_str()) + L">:";
                double value = H;
                // Enter keeps the current height and shows the prompt again. A new value ends the
                // prompt loop so the next pass rebuilds the shadows. Cancel or an error ends the
                // command.
                const int got = acedGetReal(prompt.c_str(), &value);
                if (got == RTNORM) {
                    p.height = value;
                    end = CycleEnd::NewHeight;
                } else if (got != RTNONE) {
                    return;
                }
                continue;
            } else if (answer == L"B") {
                place_parameter_note(H);
                continue;
            } else {
                return;
            }
            if (!measure || before->Outlines.Length() == 0) continue;
            // The negated test also rejects a NaN count. Only before is checked, because after has
            // the same subjects.
            if (const double samples = before->CountOwnSamples(); !(samples <= kMaxOutlineSamples)) {
                acutPrintf(L"\n采样点过多(%.0f个，最多%.0f个)，请加大采样点距或减少轮廓线!", samples,
                           kMaxOutlineSamples);
                continue;
            }
            before->SampleOwnOutlines();
            // In the deterioration form, before is drawn into a scratch stream whose entities are
            // released at once. Its Values then go into after's cleared PriorValues, and only
            // after writes results, so it holds both situations.
            if (after) {
                after->SampleOwnOutlines();
                AcDbVoidPtrArray scratch;
                QVGiExplodeDraw stream(scratch);
                before->ExplodeOrDraw2d(stream);
                VskExport::ReleaseEntSet(scratch);
                after->PriorValues.Reset();
                before->Values.CopyTo(after->PriorValues);
                after->WriteResults();
            } else {
                before->WriteResults();
            }
        }
    }
}
