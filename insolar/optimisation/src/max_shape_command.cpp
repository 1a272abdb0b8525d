// The envelope search command: selections and prompts, the settings dialog, the pass loop with
// one worker thread per pass, and the slabs of the best candidate after every pass.
#include "insolar/optimisation/max_shape_command.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/prompt_real.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/optimisation/evolve_worker.h"
#include "insolar/optimisation/max_shape_dlg.h"
#include "insolar/optimisation/max_shape_settings.h"
#include "insolar/optimisation/shape.h"
#include "insolar/optimisation/shaper.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/dwg_file.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <string>
#include <thread>

namespace insolar::optimisation {
namespace {

PassWaitHook& pass_wait_hook() {
    static PassWaitHook hook;
    return hook;
}

/// What a typed line did to the search.
enum class LineOutcome { kEmpty, kEnded, kApplied, kRejected };

/// Applies one line typed for the search: empty says "go on", "@1" or "@CLOSE" ends the search as
/// "结束" does, another line goes to the panel ("@暂停"...).
LineOutcome apply_search_line(TShaper& shaper, const ui::ScriptLine& line) {
    const std::string text = line.trimmed();
    if (text.empty()) return LineOutcome::kEmpty;
    std::string word;
    for (char c : text) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "@1" || word == "@CLOSE") {
        shaper.m_dlg.DestroyWindow();
        return LineOutcome::kEnded;
    }
    Result<bool> offered = ui::offer_panel_line(line);
    if (offered && *offered) return LineOutcome::kApplied;
    const std::string message = offered ? "not a line for the envelope search: " + text : offered.error().message;
    if (!ui::current_reader().reject(message)) {
        shaper.m_dlg.DestroyWindow();
        return LineOutcome::kEnded;
    }
    return LineOutcome::kRejected;
}

/// True when a person at the terminal has begun typing: a line is waiting on standard input.
bool typed_line_waiting(const ui::ScriptReader& reader) {
    if (!reader.is_terminal()) return false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) == 1 && (in.revents & POLLIN);
}

/// Runs one pass of `shaper` on a worker thread of its own, published as the current worker, and
/// waits for it, applying what it shows on the panel meanwhile. A script's lines wait for the end
/// of the pass; at a terminal a line typed meanwhile is taken at once (the pass goes on while it
/// is typed, its updates shown when the line is done).
void run_pass(TShaper& shaper, int pass) {
    std::atomic<bool> finished{false};
    std::thread worker([&finished] {
        PassWorker me;
        {
            CurrentWorkerScope current(me);
            if (TShaper* search = TShaper::GetCurrent()) search->Evolve();
        }
        finished.store(true);
    });
    ui::ScriptReader& reader = ui::current_reader();
    while (!finished.load()) {
        shaper.m_dlg.ApplyUpdates();
        if (pass_wait_hook()) pass_wait_hook()(shaper, pass);
        else if (shaper.CanContinue() && typed_line_waiting(reader)) {
            reader.out() << "\n方案优化> " << std::flush;
            if (std::optional<ui::ScriptLine> line = reader.next_line()) apply_search_line(shaper, *line);
            else shaper.m_dlg.DestroyWindow();   // the terminal closed: end the search
        } else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    shaper.m_dlg.ApplyUpdates();
}

/// After a written pass: true to run the next one. One line decides: empty runs it, "@1" or
/// "@CLOSE" ends the search as "结束" does, a line for the panel is applied and the next read.
bool next_pass_wanted(TShaper& shaper) {
    ui::ScriptReader& reader = ui::current_reader();
    while (shaper.CanContinue()) {
        if (reader.is_terminal()) reader.out() << "\n方案优化: <回车>继续, @1 结束> " << std::flush;
        std::optional<ui::ScriptLine> line = reader.next_line();
        if (!line) {
            shaper.m_dlg.DestroyWindow();
            if (!reader.is_terminal()) reader.stop("end of input while the envelope search waits");
            return false;
        }
        switch (apply_search_line(shaper, *line)) {
        case LineOutcome::kEmpty: return true;
        case LineOutcome::kEnded: return false;
        case LineOutcome::kApplied:
        case LineOutcome::kRejected: break;
        }
    }
    return false;
}

/// Where the copy of pass `pass` goes: the drawing's folder as DWGPREFIX gives it, the drawing's
/// name, "_", the pass and ".dxf" (copies are written as DXF).
std::filesystem::path copy_path(int pass) {
    std::wstring prefix;
    resbuf rb{};
    if (acedGetVar(L"DWGPREFIX", &rb) == RTNORM && rb.restype == RTSTR && rb.resval.rstring) {
        prefix = rb.resval.rstring;
        acdbFree(rb.resval.rstring);
    }
    return std::filesystem::path(prefix + VskExport::GetCurDwgFileName() + L"_" + std::to_wstring(pass) + L".dxf");
}

/// Saves a copy of the whole working drawing as `path`: the copy, a database of its own, gets the
/// metre flag in its configuration in a metre drawing; an existing file at `path` is kept as
/// ".bak", replaced only once the new file is complete. False when any step fails.
bool save_copy(const std::filesystem::path& path) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return false;
    AcDbDatabase* whole = nullptr;
    if (db->wblock(whole) != Acad::eOk || !whole) return false;
    std::unique_ptr<AcDbDatabase> copy(whole);
    if (DocGetCurMeterUnitDraw()) {
        TDbConfig* config = nullptr;
        if (GetDwgGlobal(config, AcDb::kForWrite, copy.get(), /*create=*/true) != Acad::eOk || !config) return false;
        config->SetFlags(config->GetFlags() | TDbConfig::kMeterUnit);
        config->close();
        copy->setInsunits(AcDb::kUnitsMeters);
    }
    return copy->saveAs(path.wstring().c_str(), /*bakAndRename=*/true) == Acad::eOk;
}

/// Lengths typed and shown in drawing units, stored in millimetres.
double unit_factor() { return drawing_unit_factor(); }

}  // namespace

void set_pass_wait_hook(PassWaitHook hook) { pass_wait_hook() = std::move(hook); }

int run_search(TShaper& shaper) {
    int written = 0;
    for (int pass = 0; shaper.CanContinue(); ++pass) {
        run_pass(shaper, pass);
        // Stopped by the panel's end (or an unfinished initialisation): nothing of it is written.
        if (!shaper.CanContinue() || shaper.GetGeneration() < 0) break;
        WriteBestShape(shaper);
        ++written;
        // The panel's listing again: its statics now hold what the pass showed (unit count,
        // ratio, volume...), which the listing printed when it opened could not.
        if (shaper.m_dlg.GetSafeHwnd()) ui::print_dialog(shaper.m_dlg, ui::current_reader().out());
        if (!next_pass_wanted(shaper)) break;
    }
    return written;
}

}  // namespace insolar::optimisation

using namespace insolar::optimisation;

void WriteBestShape(TShaper& shaper) {
    if (shaper.GetLength() < 1) return;
    TShape& best = *static_cast<TShape*>(shaper[0]);
    const std::int32_t units = shaper.m_unitGroups.GetLength();
    if (shaper.m_slabIds.length() < units) shaper.m_slabIds.setLogicalLength(units);
    InitLayer(LAY_SUN_BUILD);
    for (std::int32_t i = 0; i < units && i < best.GetLength(); ++i) {
        TSunBuilding* unit = shaper.m_unitModel.Buildings[i];
        unit->Elevation = shaper.m_unitGroups[i].m_baseElevation;
        unit->Height = best.Gene(i).Height();

        TDbSlab* slab = nullptr;
        AcDbEntity* entity = nullptr;
        if (!shaper.m_slabIds[i].isNull() && acdbOpenObject(entity, shaper.m_slabIds[i], AcDb::kForWrite) == Acad::eOk) {
            slab = TDbSlab::cast(entity);
            if (!slab) entity->close();
        }
        if (!slab) {
            // The first write, or the user erased the slab: a new one.
            auto fresh = std::make_unique<TDbSlab>();
            fresh->setLayer(LAY_SUN_BUILD);
            fresh->setColorIndex(2);
            const AcDbObjectId id = fresh->AddToMSpace(/*close=*/0);
            if (id.isNull()) continue;
            slab = fresh.release();
            shaper.m_slabIds[i] = id;
        }
        slab->SetOutline(unit->Outline);
        slab->SetElevation(unit->Elevation);
        slab->SetThickness(unit->Height);
        slab->downgradeOpen();
        slab->close();
    }
    acedRedraw(nullptr, 1);
    if (shaper.m_maxVolume > 0) {
        shaper.m_dlg.m_values.AddTail(best.m_volume * 100 / shaper.m_maxVolume);
        shaper.m_dlg.DrawChart();
    }
    if (shaper.m_autoSave) {
        const std::filesystem::path path = copy_path(shaper.GetGeneration());
        if (!save_copy(path)) VskGeLib::adsout << L"\n保存" << path.wstring() << L"失败!";
    }
}

void TMaxShape() {
    TPushValue<int> pretest(g_bRayBoxTest, 1);
    DocGetPickFirst().Free();
    MaxShapeSettings& settings = max_shape_settings();
    const double u = unit_factor();

    // Windows to protect.
    TRBList window_filter;
    window_filter.Append(0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD");
    TPickEntSet windows;
    if (SelectEntities(L"\n请选择需要分析的日照窗<退出>:", windows, window_filter) != RTNORM) return;

    // Existing buildings; nothing selected is fine.
    TSunBuildingEx existing(true);
    TSunModelSelector selector;
    if (selector.SelectBuildings(existing.Buildings, existing.Sources, L"\n请选择可能造成遮挡的已建建筑:") == RTCAN) return;
    existing.CalcExtents();

    // Proposed outlines, each selection with its own maximum height and base elevation.
    TRBList outline_filter;
    outline_filter.Append(0, L"POLYLINE,LWPOLYLINE");
    TDPtrList<TSunBuilding> outlines;
    TPickEntSet all_outlines;
    double total_area = 0;
    bool cancelled = false;
    for (;;) {
        TPickEntSet picked;
        const int rc = SelectEntities(outlines.Length() == 0 ? L"\n请选择拟建建筑平面轮廓线<退出>:"
                                                             : L"\n请选择拟建建筑平面轮廓线<结束选择>:",
                                      picked, outline_filter);
        if (rc == RTCAN) {
            cancelled = true;
            break;
        }
        if (rc != RTNORM) break;
        double height = settings.max_height_mm * u;
        if (PromptRealDefault(L"\n请输入拟建建筑最大高度", height, 6) == RTCAN) {
            cancelled = true;
            break;
        }
        settings.max_height_mm = height / u;   // each answer is the next default at once
        double base = settings.base_elevation_mm * u;
        if (PromptRealDefault(L"\n请输入拟建建筑底标高", base, 0) == RTCAN) {
            cancelled = true;
            break;
        }
        settings.base_elevation_mm = base / u;
        all_outlines += picked;
        for (int k = 0; k < picked.Length(); ++k) {
            TEntitySet entity = picked[k];
            auto building = std::make_unique<TSunBuilding>();
            building->InitFromEntity(entity, 0);
            building->Height = height;
            building->Elevation = base;
            const QVGePoly2D& outline = building->Outline;
            if (outline.Length() < 2 || !outline.IsClosed() || !(building->Height > VskGeLib::_DIST_SNAP)) continue;
            total_area += std::fabs(outline.SignedArea());
            building->UpdateExtents();
            outlines.Append(building.release());
            entity.Redraw(3);
        }
    }
    if (cancelled || outlines.Length() == 0) {
        all_outlines.Redraw(4);
        return;
    }

    // The red line.
    TEntitySet red_line;
    if (SelectEntity(L"\n请选择拟建建筑规划范围(红线)<退出>:", red_line, outline_filter) != RTNORM) {
        all_outlines.Redraw(4);
        return;
    }
    QVGePoly2D site;
    {
        TAcDbObjectPtr object(red_line.ObjectId(), 1);
        if (auto* e = AcDbEntity::cast(object.get())) {
            site = QVGePoly2D(e);
            e->setColorIndex(1);
        }
    }
    all_outlines.Redraw(4);

    TResourceScope resources;
    CMaxShapeDlg dialog(total_area, acedGetAcadFrame());
    if (dialog.DoModal() != IDOK) return;
    TSunAnaParam param;
    {
        int start = 540, end = 900, step = 20, orientation = 0;
        dialog.GetSunParams(param.Longitude, param.Latitude, param.Declination, param.TimeEquation, start, end, step,
                            orientation);
        param.StartMinute = start;
        param.EndMinute = end;
        param.Step = step;
    }

    TShaper shaper;
    shaper.m_siteArea = std::fabs(site.SignedArea());
    shaper.m_totalArea = total_area;
    shaper.m_param = param;
    shaper.m_defaultMinutes = settings.min_sun_minutes;
    shaper.SetMaxNum(settings.max_scale);
    shaper.m_floorHeight = settings.floor_height_mm * u;
    shaper.m_budget = 10000000;
    shaper.SetMutationRatio(100);
    shaper.m_ratioMode = settings.limit_ratio ? 1 : 0;
    shaper.m_autoSave = settings.save_every_result;
    shaper.m_allowWorsening = settings.no_worsening ? 0 : 1;
    shaper.m_maxRatio = settings.max_ratio;
    shaper.m_minRatio = settings.min_ratio;

    // Window groups first, in grid order; then the selected windows in no group.
    WWinGroupGrid& grid = dialog.GroupGrid();
    for (int r = 0; r < grid.GetRowNum(); ++r) {
        WGroupWinData* data = grid.GroupData(r);
        if (!data || data->m_Set.Length() == 0) continue;
        auto* group = new TWinGroup;
        group->m_range = TTimeSeg::Parse(grid[r][WWinGroupGrid::kTimeRange].GetText());
        const CString minutes = grid[r][WWinGroupGrid::kMinutes].GetText();
        group->m_minutes = std::wcstod(minutes.GetString(), nullptr);
        shaper.m_groups.AddTail(group);
        for (int k = 0; k < data->m_Set.Length(); ++k) {
            group->AddTail(shaper.m_windows.GetLength());
            shaper.m_windows.AddTail(new TWinSunlightInfo(data->m_Set[k], 1));
        }
        windows -= data->m_Set;
    }
    for (int k = 0; k < windows.Length(); ++k) shaper.m_windows.AddTail(new TWinSunlightInfo(windows[k], 1));

    shaper.CalcExistingShade(existing);
    if (shaper.InitUnits(outlines, settings.grid_size_mm * u)) run_search(shaper);
    shaper.Clear();
}
