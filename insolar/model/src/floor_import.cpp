// TFloor2Build: the analysis model of a building made from the floor plans of a project. Each
// floor's plan drawing is read unopened; its walls give the floor's slab, their openings sunlight
// windows, and its roofs and balconies are copied in. A run of identical floors thickens the slab
// of its first floor and repeats that floor's windows, roofs and balconies upwards. At the end the
// user drags the whole model into place.
#include "insolar/model/building_commands.h"

#include "floor_import_dlg.h"
#include "model_resources.h"
#include "slab_making.h"

#include "insolar/core/sun_blocks.h"

#include "dbf/recordset.h"
#include "nexcore/acstring.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/files.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/selection.h"
#include "nexcore/space_search.h"
#include "nexcore/wall.h"
#include "nexkit/floor_data.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbfiler.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

CImportOptionDlg::CImportOptionDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Each check box exchanges with an int member: 1 when ticked, 0 when clear.
void CImportOptionDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kWindowsCheck, m_bWindow);
    DDX_Check(dx, kRoofsCheck, m_bRoof);
    DDX_Check(dx, kBalconiesCheck, m_bBalcony);
}

namespace {

namespace fs = std::filesystem;
using namespace insolar::model;

/// The import options, kept while the plug-in is loaded: all ticked at first.
int g_import_windows = 1, g_import_roofs = 1, g_import_balconies = 1;

// The bits of `options` built in TFloor2Build from the three ticks.
enum ImportBits : int { kImportWindows = 1, kImportRoofs = 2, kImportBalconies = 4 };

/// Outlines are split into chords this long (millimetres) to find the point nearest an opening.
constexpr double kPlacementChord = 50;

fs::path to_path(const std::wstring& w) { return fs::path(platform::win::narrow(w)); }
std::wstring to_wide(const fs::path& p) { return platform::win::widen(p.string()); }

// Case-insensitive suffix test. For example, "F1.DWG" ends with ".dwg". A string shorter than the
// tail gives false.
bool ends_with_nocase(const std::wstring& s, const wchar_t* tail) {
    const std::size_t n = std::wcslen(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::towupper(s[s.size() - n + i]) != std::towupper(tail[i])) return false;
    return true;
}

// Equal lengths plus a matching suffix means the whole strings match, ignoring case.
bool same_nocase(const std::wstring& a, const wchar_t* b) {
    return a.size() == std::wcslen(b) && ends_with_nocase(a, b);
}

/// Gives the current layer back at the end of the command.
class CurrentLayerScope {
public:
    // The current layer is saved and `layer` made current unless it is null. The destructor
    // restores it only if a working database exists and a layer was saved.
    explicit CurrentLayerScope(AcDbObjectId layer) {
        if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) {
            saved_ = db->clayer();
            if (!layer.isNull()) db->setClayer(layer);
        }
    }
    ~CurrentLayerScope() {
        if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase(); db && !saved_.isNull())
            db->setClayer(saved_);
    }
    CurrentLayerScope(const CurrentLayerScope&) = delete;
    CurrentLayerScope& operator=(const CurrentLayerScope&) = delete;

private:
    AcDbObjectId saved_;
};

/// Sets the drawing's print scale for the windows and gives the filed one back.
class PrintScaleScope {
public:
    PrintScaleScope(double scale, double saved) : saved_(saved) { SetDrawingPrintScale(scale); }
    ~PrintScaleScope() { SetDrawingPrintScale(saved_); }
    PrintScaleScope(const PrintScaleScope&) = delete;
    PrintScaleScope& operator=(const PrintScaleScope&) = delete;

private:
    double saved_;
};

/// Reads the floors of the chosen file into `floors`; false (message printed) when they cannot be
/// had. `table` tells whether the file was a floor table.
bool read_floors(const std::wstring& path, TDPtrList<XFloorData>& floors, bool& table) {
    std::wstring upper = path;
    for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    table = upper.find(L".DBF") != std::wstring::npos;
    if (table) {
        const std::wstring folder = to_wide(to_path(path).parent_path());
        DbfTableHolder holder;
        holder.m_nOpenMode = 1;
        DbfTable* dbf = holder.Open(path.c_str());
        if (!dbf) {
            acutPrintf(L"\n无法打开楼层表文件: %ls", path.c_str());
            return false;
        }
        std::string why;
        // CheckFloorData runs only if GetFloorData succeeded. The table is closed before any error
        // is reported.
        const bool ok = GetFloorData(folder.c_str(), *dbf, floors, &why) == RTNORM && CheckFloorData(floors) == RTNORM;
        dbf->CloseTable();
        if (!ok) {
            // Like a project file's refusal: the table and what is wrong in it, where the reading says.
            if (why.empty()) acutPrintf(L"\n楼层表数据有错误!");
            else acutPrintf(L"\n楼层表数据有错误! %ls: %ls", path.c_str(), platform::win::widen(why).c_str());
            return false;
        }
        return true;
    }
    // A current project that has a file name is saved before the chosen one is loaded into a
    // separate TProject.
    if (!g_project.GetFileFullName().IsEmpty()) g_project.Save();
    TProject project(nullptr);
    if (!project.Load(path.c_str())) {
        acutPrintf(L"\n工程文件有错误! %ls", platform::win::widen(project.LoadError()).c_str());
        return false;
    }
    if (project.GetFloorData(floors) != RTNORM || CheckFloorData(floors) != RTNORM) {
        acutPrintf(L"\n楼层表数据有错误!");
        return false;
    }
    return true;
}

/// The insertion base ($INSBASE) of a drawing; the origin when it has none.
AcGePoint3d insertion_base(const AcDbDatabase& db) {
    AcGePoint3d p;
    if (const HostHeaderVar* var = db.host_header("$INSBASE")) {
        for (const DxfTag& t : var->tags) {
            double v = 0;
            if (!host_parse_double(t.value, v)) continue;
            if (t.code == 10) p.x = v;
            else if (t.code == 20) p.y = v;
            else if (t.code == 30) p.z = v;
        }
    }
    return p;
}

/// The point of `outline` (straight segments) nearest `p` in plan, and the run's direction there.
bool nearest_on_outline(const QVGePoly2D& outline, const TADSGePoint3d& p, TADSGePoint3d& at, double& angle) {
    const int n = outline.Length();
    if (n < 2) return false;
    double best = INFINITY;
    for (int i = 0; i < n; ++i) {
        const TADSGePoint3d& a = outline[i];
        const TADSGePoint3d& b = outline[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        if (!(len2 > 0)) continue;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
        const double x = a.x + t * dx, y = a.y + t * dy, d = std::hypot(p.x - x, p.y - y);
        if (d < best) {
            best = d;
            at = TADSGePoint3d(x, y, p.z);
            angle = std::atan2(dy, dx);
        }
    }
    return std::isfinite(best);
}

/// The whole run of one import.
class FloorImport {
public:
    FloorImport(int options, bool table, double print_scale, double window_scale)
        : options_(options), table_(table), print_scale_(print_scale), window_scale_(window_scale) {}

    /// Builds every floor; false when the command must stop (message printed).
    bool build(TDPtrList<XFloorData>& floors);
    AcGePoint3d model_base() const { return model_base_; }

private:
    bool repeat_floor(const XFloorData& floor, const XFloorData& previous);
    bool new_floor(const XFloorData& floor, const std::wstring& folder_of_table);
    void add_windows(const XFloorData& floor, const TAecSpaceCell& cell, const QVGePoly2D& placement,
                     const AcGeMatrix3d& move);
    void clone_into_drawing(AcDbDatabase& db, const AcDbObjectIdArray& ids, const wchar_t* layer,
                            const AcGeMatrix3d& move);

    int options_;
    bool table_;
    double print_scale_, window_scale_;
    double base_elevation_ = 0;
    AcGePoint3d model_base_;
    AcDbObjectId run_slab_;
    std::vector<AcDbObjectId> windows_;
    std::vector<AcDbObjectId> roofs_and_balconies_;
    std::wstring table_folder_;

public:
    void set_table_folder(const std::wstring& folder) { table_folder_ = folder; }
};

// Floors numbered below 0 are skipped. A floor repeats the one before it when it is not first in
// the list, is numbered above 1 and has the same data as the preceding entry. The first failure
// stops the build.
bool FloorImport::build(TDPtrList<XFloorData>& floors) {
    for (int i = 0; i < floors.Length(); ++i) {
        const XFloorData& floor = *floors[i];
        if (floor.Number < 0) continue;
        if (i > 0 && floor.Number > 1 && floor.IsSameData(*floors[i - 1])) {
            if (!repeat_floor(floor, *floors[i - 1])) return false;
            continue;
        }
        if (!new_floor(floor, table_folder_)) return false;
    }
    return true;
}

// The run's slab is thickened by this floor's height; for example, 3000 plus 3000 gives 6000.
// Windows, roofs and balconies are copied up from the last set by the previous floor's height.
// Each repeat then lifts its own copies, and window numbers restart at 1 under this floor's
// number.
bool FloorImport::repeat_floor(const XFloorData& floor, const XFloorData& previous) {
    if (!run_slab_.isNull()) {
        TAcDbObjectPtr object(run_slab_, /*write=*/1);
        if (auto* slab = TDbSlab::cast(object.get())) slab->SetThickness(slab->GetThickness() + floor.Height);
    }
    const double rise = previous.Height;
    if ((options_ & kImportWindows) && !windows_.empty()) {
        PrintScaleScope scale(window_scale_, print_scale_);
        std::vector<AcDbObjectId> copies;
        int number = 1;
        for (const AcDbObjectId& id : windows_) {
            AcGePoint3d at;
            double rotation = 0;
            AcGeScale3d factors;
            {
                TAcDbObjectPtr object(id);
                const auto* insert = AcDbBlockReference::cast(object.get());
                // An id that no longer opens as a block reference is skipped and not carried into
                // the next repeat.
                if (!insert) continue;
                at = insert->position();
                rotation = insert->rotation();
                factors = insert->scaleFactors();
            }
            at.z += rise;
            if (InsertSunWindowBlock(TADSGePoint3d(at.x, at.y, at.z), rotation,
                                     TADSGePoint3d(factors.sx, factors.sy, factors.sz), floor.Number,
                                     number) != RTNORM)
                continue;
            TEntitySet last;
            if (last.GetLast() != RTNORM) continue;
            MoveWindowAttribsToTextLayer(last, nullptr);
            copies.push_back(last.ObjectId());
            ++number;
        }
        // The copies replace the originals, so the next repeated floor copies from these.
        windows_ = std::move(copies);
    }
    if (!roofs_and_balconies_.empty()) {
        TPickEntSet set;
        for (const AcDbObjectId& id : roofs_and_balconies_) set += TEntitySet(id);
        TPickEntSet copies;
        // The COPY command's new entities are caught between IncludeBegin and IncludeEnd. They
        // become the set for the next repeat.
        copies.IncludeBegin();
        ads_point from = {0, 0, 0}, to = {0, 0, rise};
        ads_name picks = {set.Name()[0], set.Name()[1]};
        // The host ends the selection after the set's entities itself.
        acedCommand(RTSTR, L".COPY", RTPICKS, picks, RT3DPOINT, from, RT3DPOINT, to, 0);
        copies.IncludeEnd();
        roofs_and_balconies_.clear();
        for (int k = 0; k < copies.Length(); ++k) roofs_and_balconies_.push_back(copies[k].ObjectId());
    }
    base_elevation_ += floor.Height;
    return true;
}

// A new run starts, so state from earlier floors is cleared first. The plan is read from its DXF
// into a side database. Walls give the slab outline and windows, and the roofs and balconies are
// cloned in, all shifted onto the model base.
bool FloorImport::new_floor(const XFloorData& floor, const std::wstring& folder_of_table) {
    run_slab_ = AcDbObjectId();
    windows_.clear();
    roofs_and_balconies_.clear();

    // The plan: a name without folder in a floor table belongs to the table's folder, as NAME.dwg.
    std::wstring plan = floor.PlanFile.c_str();
    // A bare name in a floor table becomes the table folder's NAME.dwg. For example, "F1" becomes
    // folder/F1.dwg.
    if (table_ && !plan.empty() && plan.find_first_of(L"/\\") == std::wstring::npos &&
        !(plan.size() > 1 && plan[1] == L':'))
        plan = to_wide(to_path(folder_of_table) / to_path(plan).stem()) + L".dwg";
    // Plans are read as DXF: NAME.dwg stands for the NAME.dxf beside it.
    const fs::path plan_path = to_path(plan);
    fs::path readable = plan_path;
    if (ends_with_nocase(plan, L".dwg")) readable = fs::path(plan_path).replace_extension(".dxf");
    std::error_code ec;
    // The error is raised only if neither file exists. Only the .dxf is read, so a plan with a
    // .dwg but no .dxf fails at the next check.
    if (!fs::exists(plan_path, ec) && !fs::exists(readable, ec)) {
        acutPrintf(L"\n找不到文件: %ls", plan.c_str());
        return false;
    }
    // The side database is owned here and goes when the function returns; the clones are made
    // before then.
    auto db = std::make_unique<AcDbDatabase>(/*buildDefaultDrawing=*/false, /*noDocument=*/true);
    if (!fs::exists(readable, ec) || db->readDxfFile(to_wide(readable).c_str()) != Acad::eOk) {
        acutPrintf(L"\n无法读取文件: %ls", plan.c_str());
        return false;
    }

    // A plan in a frame uses the frame's base point. Otherwise the drawing's $INSBASE is used.
    const AcGePoint3d floor_base = floor.InFrame ? AcGePoint3d(floor.BasePoint.x, floor.BasePoint.y, 0) : insertion_base(*db);
    // Floor 1 fixes the model base and takes its starting elevation from the plan's config level.
    if (floor.Number == 1) {
        model_base_ = floor_base;
        AcDbDictionary* nod = nullptr;
        if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) == Acad::eOk) {
            if (TDbConfig* config = GetDbConfigFromDict(nod, AcDb::kForRead)) {
                base_elevation_ = config->GetLevel();
                config->close();
            }
            nod->close();
        }
    }
    // Each floor is shifted so its base lands on the model base. For example, floor base (1000,0)
    // and model base (0,0) shift x by −1000.
    const AcGeMatrix3d move = AcGeMatrix3d::translation(model_base_ - floor_base);
    const AcGePoint3d c1(floor.Corner1.x, floor.Corner1.y, 0), c2(floor.Corner2.x, floor.Corner2.y, 0);
    // Corners are passed only for framed plans, which limits the entity search to the frame.
    const AcGePoint3d* corner1 = floor.InFrame ? &c1 : nullptr;
    const AcGePoint3d* corner2 = floor.InFrame ? &c2 : nullptr;
    auto entities = [&](const wchar_t* types, int flag, AcDbObjectIdArray& ids) {
        return VskExport::GetEntityFromDatabase(ids, db.get(), types, flag, ACDB_MODEL_SPACE, corner1, corner2);
    };

    AcDbObjectIdArray walls, columns;
    bool nothing = false;
    // Columns are optional. A wall-based space search that throws ends the import with a message.
    if (entities(L"VSK_WALL,VSK_CURTAIN_WALL", 1, walls) == Acad::eOk) {
        (void)entities(L"VSK_COLUMN", 0, columns);
        TSearchSpaceFromWall search;
        TAecSpaceCell* cell = nullptr;
        try {
            search.InitStart(walls, columns);
            cell = search.SearchSpaces();
        } catch (const std::exception&) {
            acutPrintf(L"\n发生例外情况!");
            return false;
        }
        if (cell) {
            search.UpdateWallFlags();
            QVGePoly2D outline(1);
            bool have = cell->InternalPoly2D(outline, 0, 0);
            if (!have) {
                acutPrintf(L"\n求外轮廓失败！");
                have = cell->CenterPoly2D(outline);
            }
            if (!have) {
                nothing = true;
            } else {
                // An outline with positive PathArea is reversed, so every slab outline runs the
                // same way. The placement copy is split before the move, so it stays in plan
                // coordinates like the openings.
                outline.Compress(false);
                if (outline.PathArea() > 0) outline.Reverse();
                const QVGePoly2D placement = outline.Disperse1(kPlacementChord);
                outline.TransformBy(move);
                if (options_ & kImportWindows) add_windows(floor, *cell, placement, move);
                // Floor 1's slab starts at 0 and also spans the starting elevation. For example,
                // level 600 and height 3000 give thickness 3600. Later floors sit at
                // base_elevation_ with their own height.
                const bool first = floor.Number == 1;
                const double elevation = first ? 0 : base_elevation_;
                const double thickness = first ? floor.Height + base_elevation_ : floor.Height;
                run_slab_ = add_slab(outline, elevation, thickness, InitLayer(LAY_SUN_BUILD, 1), /*by_layer_colour=*/false);
            }
        }
    }
    // Only a found space without any outline skips roofs and balconies. A plan with no walls still
    // gets them. The elevation rises either way.
    if (nothing) {
        base_elevation_ += floor.Height;
        return true;
    }
    if (options_ & kImportRoofs) {
        AcDbObjectIdArray roofs;
        (void)entities(L"VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF", 1, roofs);
        AcDbObjectIdArray solids;
        (void)entities(L"3DSOLID", 0, solids);
        for (const AcDbObjectId& id : solids) {
            TAcDbObjectPtr object(id);
            const auto* e = AcDbEntity::cast(object.get());
            if (!e) continue;
            const std::wstring& layer = e->layer_name();
            if (same_nocase(layer, LAY_ROOF) || same_nocase(layer, L"3D_ROOF")) roofs.append(id);
        }
        clone_into_drawing(*db, roofs, LAY_ROOF, move);
    }
    if (options_ & kImportBalconies) {
        AcDbObjectIdArray balconies;
        (void)entities(L"VSK_BALCONY", 0, balconies);
        clone_into_drawing(*db, balconies, LAY_BALCONY, move);
    }
    base_elevation_ += floor.Height;
    return true;
}

// Openings are taken wall by wall in sorted order; kinds that are not windows are skipped. Each
// window is snapped onto the placement outline and its direction. It is then stepped back half its
// width against that direction, so the block goes in at one end of the opening. The block gets
// scale (width, wall width, height) and a number that rises only on success.
void FloorImport::add_windows(const XFloorData& floor, const TAecSpaceCell& cell, const QVGePoly2D& placement,
                              const AcGeMatrix3d& move) {
    PrintScaleScope scale(window_scale_, print_scale_);
    int number = 1;
    for (const TAecWallSegment& wall : cell.Walls) {
        std::vector<TOpeningData> openings;
        wall.GetOpenings(openings, 0);
        TWallData::SortOpening(openings);
        const QVGeCurveSegment& curve = wall.GetCurve();
        for (const TOpeningData& op : openings) {
            double width = op.width, height = op.height;
            TADSGePoint3d position = op.position;
            switch (op.kind) {
            case TOpeningData::kWindow:
            case TOpeningData::kHighWindow:
            case TOpeningData::kCornerWindow:
                break;
            case TOpeningData::kBayWindow:
                // Built straight across an arc wall: as wide as its chord.
                if (!curve.Is(QVGeCurveSegment::kLine) && curve.Radius() > 0) {
                    // For example, r = 5000 and width 3000 give θ = 0.6 and chord 2·5000·sin 0.3 ≈
                    // 2955.2. Arcs close to a half-circle or more keep the arc length.
                    const double r = curve.Radius(), theta = op.width / r;
                    if (theta < std::numbers::pi - VskGeLib::_angSnap) width = 2 * r * std::sin(theta / 2);
                }
                break;
            case TOpeningData::kDoorWindow:
                // A door-window places only its window part: window height and window position.
                height = op.winHeight;
                position = op.GetWinPos();
                break;
            default:
                continue;
            }
            position.z += base_elevation_;
            TADSGePoint3d at;
            double angle = op.angle;
            if (!nearest_on_outline(placement, position, at, angle)) at = position;
            // The snapped point keeps the opening's lifted height rather than the outline's.
            at.z = position.z;
            at = TADSGePoint3d(at.x + width / 2 * std::cos(angle + std::numbers::pi),
                               at.y + width / 2 * std::sin(angle + std::numbers::pi), at.z);
            AcGePoint3d moved(at.x, at.y, at.z);
            moved.transformBy(move);
            if (InsertSunWindowBlock(TADSGePoint3d(moved.x, moved.y, moved.z), angle,
                                     TADSGePoint3d(width, wall.GetWidth(), height), floor.Number, number) != RTNORM)
                continue;
            TEntitySet last;
            if (last.GetLast() != RTNORM) continue;
            MoveWindowAttribsToTextLayer(last, nullptr);
            windows_.push_back(last.ObjectId());
            ++number;
        }
    }
}

// The ids are cloned from the side database into the current model space. Each clone is raised by
// the current base elevation and shifted by `move`, put on `layer`, and recorded for repeats.
// Clones that fail to open for write are skipped.
void FloorImport::clone_into_drawing(AcDbDatabase& db, const AcDbObjectIdArray& ids, const wchar_t* layer,
                                     const AcGeMatrix3d& move) {
    if (ids.isEmpty()) return;
    AcDbDatabase* current = acdbHostApplicationServices()->workingDatabase();
    if (!current) return;
    AcDbObjectIdArray clones;
    if (current->wblockCloneObjects(ids, VskExport::GetMSpaceId(current), clones) != Acad::eOk) return;
    (void)db;
    const AcGeMatrix3d lift = move * AcGeMatrix3d::translation(AcGeVector3d(0, 0, base_elevation_));
    const AcDbObjectId layer_id = InitLayer(layer, 1);
    for (const AcDbObjectId& id : clones) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
        e->transformBy(lift);
        e->setLayer(layer_id);
        // A balcony's reference layer belongs to the plan's drawing: take the one of that name here.
        if (auto* balcony = TDbBalcony::cast(e)) balcony->m_refLayerId = AcDbObjectId();
        e->close();
        roofs_and_balconies_.push_back(id);
    }
}

/// Scales what the import made by `factor` about the origin: a metre drawing gets its millimetre
/// model in metres. Heights that the kernel's entities keep apart from their points scale too.
void scale_made(TPickEntSet& made, double factor) {
    const AcGeMatrix3d m = AcGeMatrix3d::scaling(factor, AcGePoint3d::kOrigin);
    const double pscale = DocGetPScale();
    for (int i = 0; i < made.Length(); ++i) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, made[i].ObjectId(), AcDb::kForWrite) != Acad::eOk) continue;
        e->transformBy(m);
        if (auto* slab = TDbSlab::cast(e)) slab->SetThickness(slab->GetThickness() * factor);
        if (auto* balcony = TDbBalcony::cast(e)) {
            balcony->SetSlabThickness(balcony->GetSlabThickness() * factor);
            balcony->SetRailHeight(balcony->GetRailHeight() * factor);
            balcony->SetRailWidth(balcony->GetRailWidth() * factor);
            balcony->SetGirderThickness(balcony->GetGirderThickness() * factor);
        }
        if (auto* kernel = dynamic_cast<TEntityBase*>(e)) {
            kernel->UnionScale(factor);
            kernel->SetPScale(pscale);
        }
        e->close();
    }
}

}  // namespace

// OSMODE and CMDECHO are 0 for the whole command. Building runs in millimetres inside the
// TPushMMUnit block, and everything made is caught in `made`. A metre drawing then scales the
// result by 0.001. The user drags the model from its base, and a cancelled drag erases it.
void TFloor2Build() {
    TPushAcadVar<int, 0> osmode(L"OSMODE", 0);
    TPushAcadVar<int, 0> cmdecho(L"CMDECHO", 0);
    const bool metres = DocGetCurMeterUnitDraw() != 0;
    // The filed print scale serves the windows in either unit (a metre drawing's DocGetPScale is
    // the same times 0.001) and is given back exactly when the command ends.
    const double print_scale = GetDrawingPrintScale();
    TPickEntSet made;
    AcGePoint3d model_base;
    {
        TPushMMUnit millimetres;
        TACString chosen;
        if (VskExport::GetFileDia(0, "qpf;dbf", TACString(L"选择工程文件或砚衡建筑6楼层表").c_str(), chosen) != RTNORM)
            return;
        const std::wstring path = chosen.Wide();
        TDPtrList<XFloorData> floors;
        bool table = false;
        if (!read_floors(path, floors, table)) return;
        // Floors below ground are skipped: a list of nothing else builds nothing, which is said
        // before the options are asked for.
        bool above_ground = false;
        // For example, a list holding only floor −1 gives the empty-table message.
        for (int i = 0; i < floors.Length(); ++i) above_ground = above_ground || floors[i]->Number >= 0;
        if (!above_ground) {
            acutPrintf(L"\n楼层表为空!");
            return;
        }
        int options = 0;
        {
            ui::ResourceScope resources(model_resources());
            CImportOptionDlg dialog(AfxGetMainWnd());
            dialog.m_bWindow = g_import_windows;
            dialog.m_bRoof = g_import_roofs;
            dialog.m_bBalcony = g_import_balconies;
            if (dialog.DoModal() != IDOK) return;
            // Ticks are remembered only after OK, so a cancel keeps the previous choices.
            g_import_windows = dialog.m_bWindow;
            g_import_roofs = dialog.m_bRoof;
            g_import_balconies = dialog.m_bBalcony;
            options = (g_import_windows ? kImportWindows : 0) | (g_import_roofs ? kImportRoofs : 0) |
                      (g_import_balconies ? kImportBalconies : 0);
        }
        InitLayer(LAY_SUN_BUILD, 1);
        InitLayer(LAY_ROOF, 1);
        InitLayer(LAY_BALCONY, 1);
        // New entities go on the window layer while the build runs; the previous layer comes back
        // when the block ends.
        CurrentLayerScope current(InitLayer(LAY_SUN_WINDOW, 1));
        // Windows are inserted at the filed print scale, and the same value is restored after each
        // batch.
        FloorImport import(options, table, print_scale, print_scale);
        import.set_table_folder(to_wide(to_path(path).parent_path()));
        made.IncludeBegin();
        const bool built = import.build(floors);
        made.IncludeEnd();
        if (!built) {
            // Nothing half made stays: the floors built before the fault go again.
            made.Erase();
            return;
        }
        model_base = import.model_base();
    }
    if (!made.Length()) return;
    if (metres) {
        scale_made(made, 0.001);
        // The base point is scaled with the model, so the drag starts from the same spot.
        model_base = AcGePoint3d(model_base.x * 0.001, model_base.y * 0.001, model_base.z * 0.001);
    }
    if (VskExport::DragPickSet(made, model_base) != RTNORM) made.Erase();
}
