// Equal-sunlight-hour lines on facades: the picking of walls and slab buildings, the sample grid
// of every wall, the hours of its samples, and the lines drawn on the facade and unfolded.
#include "insolar/analysis/equal_hour_facade.h"

#include "insolar/analysis/equal_hour.h"
#include "insolar/analysis/grid_engine.h"
#include "insolar/analysis/reference_note.h"

#include "insolar/core/parallel_periods.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/annotation.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <memory>
#include <vector>

namespace {

/// Samples per call of the threaded period routine in DrawEqualHourLines (whole rows, at least one).
constexpr int kSamplesPerBatch = 256;

// Draws equal-sunlight-hour lines on building facades. DrawFacadeEqualHourLines lets the user pick
// walls or whole slabs, lays the walls side by side in an unfolded strip and bounds their total
// sample count. Then, for each CSunSpreadWall, it draws the unfolded outline and windows, builds
// the sample grid, computes the hours in batches and fits a curve per level. Each curve is drawn
// twice, flat in the strip and mapped back onto the facade in 3D, and only the facade copies are
// collected in Results. Afterwards only the strip drawing is dragged to a point the user picks,
// and a reference note follows it.
double unit_scale() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// Colour index of an hour value in the current standard's colour table, or 256 when no standard is
// set.
std::int16_t level_colour(double hours) {
    const TSunStdSet* standard = GetCurSunStd();
    return static_cast<std::int16_t>(standard ? standard->ColorTable.GetColorIndex(hours) : 256);
}

/// Appends `entity` to model space on `layer` with `colour`; the id, or null (the entity is freed).
AcDbObjectId add_entity(AcDbEntity* entity, const wchar_t* layer, int colour = -1) {
    if (!entity) return AcDbObjectId::kNull;
    entity->setLayer(InitLayer(layer, 1));
    // The default -1 leaves the entity's colour unchanged.
    if (colour >= 0) entity->setColorIndex(static_cast<std::int16_t>(colour));
    const AcDbObjectId id = VskExport::AddToModelSpace(entity, /*close=*/1);
    // A refused entity is freed here, so a caller must not touch it after a null id.
    if (id.isNull()) delete entity;
    return id;
}

/// A rectangle about `centre` on `layer` in `colour`.
void add_rectangle(const TADSGePoint3d& centre, double width, double height, int colour) {
    // Make always puts the rectangle on LAY_SUN_SHADOW; it is reopened for write only to set the
    // colour.
    const AcDbObjectId id = QVGeRectAngle(centre, width, height).Make(LAY_SUN_SHADOW);
    if (id.isNull()) return;
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk || !entity) return;
    entity->setColorIndex(static_cast<std::int16_t>(colour));
    entity->close();
}

/// A text of the hours at `at` with the result attribute; `normal` turns it onto the facade.
AcDbObjectId add_hour_text(const AcGePoint3d& at, double hours, double size, int rule, const AcGeVector3d* normal) {
    // Coloured by its own hour value; because add_entity closes the text, it is reopened to write
    // the result attribute.
    auto* text = new AcDbText(at, CDegree(hours).FormatTime(false).GetString());
    text->setHeight(size);
    text->setTextStyle(InitTextStyle(8));
    if (normal) text->setNormal(*normal);
    const AcDbObjectId id = add_entity(text, LAY_SUN_SHADOW, level_colour(hours));
    AcDbObject* object = nullptr;
    if (!id.isNull() && acdbOpenObject(object, id, AcDb::kForWrite) == Acad::eOk && object) {
        insolar::analysis::WriteEqualHourAttribute(*object, hours, rule);
        object->close();
    }
    return id;
}

// The cell count of FacadeCellCount as a real number, so that a tiny spacing cannot overflow.
double facade_cells(double length, double spacing) {
    // The negated tests also reject NaN, which gives 0 cells.
    if (!(spacing > 0) || !(length > 0)) return 0;
    double n = std::floor(length / spacing);
    // A remainder above a tenth of the spacing adds a cell, and a smaller one is absorbed into the
    // last cell. Length 10 with spacing 3 gives 3 cells plus 1 for the remainder 1, so 4. Length
    // 10.2 with spacing 5 leaves 0.2, below 0.5, so 2 cells.
    if (std::fabs(std::fmod(length, spacing)) > 0.1 * spacing) n += 1;
    return n;
}

}  // namespace

int FacadeCellCount(double length, double spacing) {
    // Clamped to the largest int, so the conversion cannot overflow.
    const double n = facade_cells(length, spacing);
    return n < static_cast<double>(std::numeric_limits<int>::max()) ? static_cast<int>(n)
                                                                    : std::numeric_limits<int>::max();
}

double FacadeNodeCount(double length, double height, double spacing) {
    const double nx = facade_cells(length, spacing), ny = facade_cells(height, spacing);
    // A wall without a whole cell in either direction has no nodes.
    if (nx < 1 || ny < 1) return 0;
    // Nodes are one more than cells in each direction: length 10, height 6 and spacing 3 give 4
    // and 2 cells, so 5 * 3 = 15 nodes.
    return (nx + 1) * (ny + 1);
}

void CSunSpreadWall::DrawUnfolded() {
    const double length = wall.GetLength();
    // The wall's outline in the strip, colour 41, spanning the wall's length and height from
    // origin.
    add_rectangle(TADSGePoint3d(origin.x + length / 2, origin.y + height / 2, 0), length, height, 41);
    int skipped = 0;
    for (int i = 0; i < windows_.Length(); ++i)
        if (!DrawWindow(windows_[i])) ++skipped;
    // Windows without a LAYER attribute are only counted and reported.
    if (skipped) acutPrintf(L"\n%d个窗块没有LAYER属性，未画入展开图。", skipped);
}

// Draws a window block as a colour-6 rectangle with its LAYER text in the strip, using only the
// first LAYER attribute. Returns false when the entity is not a block reference or has no LAYER
// attribute.
bool CSunSpreadWall::DrawWindow(const TEntitySet& block) {
    TAcDbObjectPtr object(block.ObjectId());
    const AcDbBlockReference* insert = !object ? nullptr : AcDbBlockReference::cast(object.get());
    if (!insert) return false;
    std::unique_ptr<AcDbObjectIterator> it(insert->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        const AcDbAttribute* attribute = AcDbAttribute::cast(it->entity());
        if (!attribute || std::wcscmp(attribute->tagConst(), L"LAYER") != 0) continue;
        // The attribute's position is used under default alignment, otherwise its alignment point.
        const AcGePoint3d p = attribute->isDefaultAlignment() ? attribute->position() : attribute->alignmentPoint();
        TADSGePoint3d foot;
        const TADSGePoint3d at(p.x, p.y, 0);
        // If the point does not project onto the wall, its own plan position is measured instead.
        if (wall.ProjectToMe(at, foot) != RTNORM) foot = at;
        const double a = wall.PathDistance(foot);
        // Across the strip is the distance along the wall; up is the attribute's elevation above
        // the wall's base, added to origin.y.
        const TADSGePoint3d centre(origin.x + a, origin.y - base_elevation + p.z, 0);
        // Width and height come from the block's x and z scales, taken as positive.
        add_rectangle(centre, std::fabs(insert->scaleFactors().sx), std::fabs(insert->scaleFactors().sz), 6);
        auto* text = new AcDbText(AcGePoint3d(centre.x, centre.y, 0), attribute->textStringConst());
        // The text is half the attribute's height, in its style and horizontal mode, centred on
        // the rectangle.
        text->setHeight(attribute->height() / 2);
        text->setTextStyle(attribute->textStyle());
        text->setHorizontalMode(attribute->horizontalMode());
        text->setAlignmentPoint(AcGePoint3d(centre.x, centre.y, 0));
        add_entity(text, LAY_SUN_SHADOW);
        return true;
    }
    return false;
}

// Fills unfolded with strip nodes and samples with their facade points, (ny + 1) rows by (nx + 1)
// columns; a wall without a whole cell either way is left empty.
void CSunSpreadWall::BuildSampleGrid() {
    const double length = wall.GetLength(), s = spacing, snap = VskGeLib::_DIST_SNAP;
    const int nx = FacadeCellCount(length, s), ny = FacadeCellCount(height, s);
    // Cleared first, so an empty wall leaves no stale grid.
    unfolded.SetSize(0, 0, false);
    samples.clear();
    if (nx < 1 || ny < 1) return;
    unfolded.SetSize(ny + 1, nx + 1, false);
    samples.assign(ny + 1, std::vector<TADSGePointDir2d>(nx + 1));
    for (int i = 0; i <= ny; ++i) {
        // Rows fall at each spacing, and the last row sits at the wall's top.
        double y = i < ny ? origin.y + i * s : origin.y + height;
        // Border nodes are pulled in by the snap distance, so no sample lies exactly on the wall's
        // base, top or ends.
        if (i == 0) y += snap;
        if (i == ny) y -= snap;
        for (int j = 0; j <= nx; ++j) {
            // Length 10 with spacing 3 gives 4 cells and x offsets 0, 3, 6, 9 and 10 before the
            // snap.
            double x = j < nx ? origin.x + j * s : origin.x + length;
            if (j == 0) x += snap;
            if (j == nx) x -= snap;
            const TADSGePoint3d node(x, y, 0);
            (*unfolded.GetRow(i))[j] = node;
            samples[i][j] = GetFacadePoint(node);
        }
    }
}

TADSGePointDir2d CSunSpreadWall::GetFacadePoint(const TADSGePoint3d& p) const {
    // x in the strip is the distance along the wall from its start.
    const double distance = p.x - origin.x;
    const TADSGePoint3d on_wall = wall.Polar(distance);
    // The sample faces the wall's normalized ortho direction at that distance, and the angle is
    // returned with the point.
    const double angle = NormalizeAngle(wall.OrthoDirection(distance));
    // The sample is set SunWinOffset off the wall along that direction, scaled by 0.001 in
    // metre-unit drawings.
    const double offset = SunWinOffset * unit_scale();
    // Height above origin.y in the strip becomes elevation above the wall's base.
    return TADSGePointDir2d(TADSGePoint3d(on_wall.x + offset * std::cos(angle), on_wall.y + offset * std::sin(angle),
                                          base_elevation + p.y - origin.y),
                            angle);
}

void CSunSpreadWall::DrawEqualHourLines(TSunBuildingEx& model, const TSunAnaParam& param, TDPtrList<double>& levels,
                                        int rule, bool smooth) {
    const int rows = Rows(), columns = Columns();
    // With fewer than two rows or columns nothing is computed or drawn.
    if (rows < 2 || columns < 2) return;
    // The rows go to the threaded period routine a batch at a time, so that the meter moves
    // between batches while each batch still keeps every core busy.
    const int batch = std::max(1, kSamplesPerBatch / columns);
    acedSetStatusBarProgressMeter(L"立面多点计算", 0, rows);
    for (int first = 0; first < rows; first += batch) {
        acedSetStatusBarProgressMeterPos(first);
        const int last = std::min(rows, first + batch);
        std::vector<TADSGePointDir2d> points;
        // Row-major, so sample (i, j) of the batch is entry (i - first) * columns + j, as it is
        // read back below.
        points.reserve(static_cast<std::size_t>(last - first) * columns);
        for (int i = first; i < last; ++i)
            for (int j = 0; j < columns; ++j) points.push_back(samples[i][j]);
        auto periods = insolar::core::ComputePointPeriods(model, param, points, /*threads=*/0);
        if (!periods) {
            // The status bar is restored before the message, and this wall gets no curves.
            acedRestoreStatusBar();
            acutPrintf(L"\n%s", platform::win::widen(periods.error().message).c_str());
            return;
        }
        for (int i = first; i < last; ++i)
            for (int j = 0; j < columns; ++j) {
                // Minutes become hours: the longest effective period when rule is 1, otherwise the
                // total.
                TTimeList& list = (*periods)[static_cast<std::size_t>(i - first) * columns + j];
                (*unfolded.GetRow(i))[j].z = (rule == 1 ? list.GetLongestEffective() : list.GetTotalEffective()) / 60;
            }
    }
    acedSetStatusBarProgressMeterPos(rows);
    acedRestoreStatusBar();

    TPGeFitGraph graph;
    // The fit runs over the strip nodes, whose z is the hour value.
    if (!VskSubExport::PrepareFit(unfolded, graph)) return;
    for (int n = 0; n < levels.Length(); ++n) {
        const double level = *levels[n];
        const std::int16_t colour = level_colour(level);
        graph.Fit(level, -1);
        QVObjectList pieces;
        graph.CreateCurve(pieces);
        for (int k = 0; k < pieces.GetLength(); ++k) {
            const auto* piece = dynamic_cast<const QVPLine2D*>(pieces.GetAt(k));
            // Pieces that are not polylines, or have fewer than two points, are skipped.
            if (!piece || piece->Points().size() < 2) continue;
            // The flat copy in the strip; it is not added to results_, so it stays in the set that
            // is dragged later.
            insolar::analysis::AddEqualHourCurve(*piece, level, rule, smooth, InitLayer(LAY_SUN_SHADOW, 1));
            AcGePoint3dArray vertices;
            for (const AcGePoint3d& v : piece->Points()) {
                // Each strip vertex is mapped through GetFacadePoint, which places it on the wall
                // by its distance along the path.
                const TADSGePointDir2d f = GetFacadePoint(TADSGePoint3d(v.x, v.y, 0));
                vertices.append(AcGePoint3d(f.GetPoint().x, f.GetPoint().y, f.GetPoint().z));
            }
            auto* line = new AcDb3dPolyline(AcDb::k3dSimplePoly, vertices, piece->IsClosed());
            // With smoothing on, the 3D polyline becomes a cubic spline polyline.
            if (smooth) line->convertToPolyType(AcDb::k3dCubicSplinePoly);
            const AcDbObjectId id = add_entity(line, LAY_SUN_SHADOW, colour);
            AcDbObject* object = nullptr;
            // A facade line that cannot be added or reopened gets no attribute and is not
            // collected.
            if (id.isNull() || acdbOpenObject(object, id, AcDb::kForWrite) != Acad::eOk || !object) continue;
            insolar::analysis::WriteEqualHourAttribute(*object, level, rule);
            object->close();
            results_ += TEntitySet(id);
        }
        // Cleared so the next level's CreateCurve starts empty.
        graph.Paths().Clear();
    }
}

void CSunSpreadWall::DrawNumberGrid(int label_step, int rule) {
    // Steps below 1 become 1, which labels every node.
    label_step = std::max(label_step, 1);
    const int rows = Rows(), columns = Columns();
    if (rows < 2 || columns < 2) return;
    const double length = wall.GetLength(), s = spacing;
    const int n = FacadeCellCount(height, s), m = FacadeCellCount(length, s);
    // Strip lines are drawn only at inner multiples of the spacing, since DrawUnfolded's outline
    // forms the borders: height 6 with spacing 3 gives n 2 and one line at 3.
    for (int i = 1; i < n; ++i)
        add_entity(new AcDbLine(AcGePoint3d(origin.x, origin.y + i * s, 0), AcGePoint3d(origin.x + length, origin.y + i * s, 0)),
                   LAY_SUN_SHADOW);
    for (int j = 1; j < m; ++j)
        add_entity(new AcDbLine(AcGePoint3d(origin.x + j * s, origin.y, 0), AcGePoint3d(origin.x + j * s, origin.y + height, 0)),
                   LAY_SUN_SHADOW);
    auto facade = [](const TADSGePointDir2d& p) { return AcGePoint3d(p.GetPoint().x, p.GetPoint().y, p.GetPoint().z); };
    // Facade grid lines run through the inner sample rows and columns; each row takes the wall's
    // arc angle, so it follows an arc wall.
    for (int i = 1; i + 1 < rows; ++i) {
        const TADSGePoint3d a = samples[i][0].GetPoint(), b = samples[i][columns - 1].GetPoint();
        QVGeCurveSegment segment(a, b, wall.GetArcAngle());
        segment.SetElevation(a.z);
        const AcDbObjectId id = add_entity(segment.AsAcDbCurve(), LAY_SUN_SHADOW);
        if (!id.isNull()) results_ += TEntitySet(id);
    }
    for (int j = 1; j + 1 < columns; ++j) {
        const AcDbObjectId id = add_entity(
            new AcDbLine(facade(samples[0][j]), facade(samples[rows - 1][j])), LAY_SUN_SHADOW);
        if (!id.isNull()) results_ += TEntitySet(id);
    }
    // Labels every label_step-th row and column from 0: step 2 over 5 columns labels columns 0, 2
    // and 4. Each node gets one flat label in the strip and one facade label turned to the
    // sample's direction, both a tenth of the spacing high. Only the facade labels go to results_.
    for (int i = 0; i < rows; i += label_step)
        for (int j = 0; j < columns; j += label_step) {
            const TADSGePoint3d& node = (*unfolded.GetRow(i))[j];
            add_hour_text(AcGePoint3d(node.x, node.y, 0), node.z, s * 0.1, rule, nullptr);
            const TADSGePointDir2d& sample = samples[i][j];
            const AcGeVector3d normal(std::cos(sample.GetAngle()), std::sin(sample.GetAngle()), 0);
            const AcDbObjectId id = add_hour_text(facade(sample), node.z, s * 0.1, rule, &normal);
            if (!id.isNull()) results_ += TEntitySet(id);
        }
}

namespace {

/// What the picking collected: the walls in order and the slabs picked whole.
struct FacadePicks {
    // Walls in pick order, which is the order place_walls lays them out in the strip.
    TDPtrList<CSunSpreadWall> walls{true};
    // Ids of slabs already picked, used to refuse a second pick.
    std::vector<AcDbObjectId> slabs;
    // Preview curves of the picked walls, erased when picking ends.
    TPickEntSet temporary{TPickEntSet::kAutoFree};
};

/// Appends `segment` of a slab as a wall, unless it repeats one; draws it as a temporary curve.
void add_wall(FacadePicks& picks, QVGeCurveSegment segment, double base, double height) {
    // Elevation is zeroed so walls compare in plan; a segment equal to one already picked is
    // refused with a message.
    segment.SetElevation(0);
    for (int i = 0; i < picks.walls.Length(); ++i)
        if (picks.walls[i]->wall == segment) {
            acutPrintf(L"\n墙线已经选择！");
            return;
        }
    // The base is the slab's elevation and the height is its thickness, as set by slab_outline.
    auto* wall = new CSunSpreadWall;
    wall->wall = segment;
    wall->base_elevation = base;
    wall->height = height;
    picks.walls.Append(wall);
    const AcDbObjectId id = add_entity(segment.AsAcDbCurve(), LAY_SUN_BUILD);
    if (id.isNull()) return;
    TEntitySet curve(id);
    // Redrawn with mode 3 and kept in temporary, so the caller can erase it and a later pick on it
    // is recognised.
    curve.Redraw(3);
    picks.temporary += curve;
}

/// The slab's outline running counter-clockwise, so that the outside of every wall is on its right.
bool slab_outline(const TEntitySet& entity, QVGePoly2D& outline, double& base, double& height) {
    TAcDbObjectPtr object(entity.ObjectId());
    const TDbSlab* slab = !object ? nullptr : TDbSlab::cast(object.get());
    if (!slab) return false;
    slab->GetOutline(outline);
    base = slab->GetElevation();
    height = slab->GetThickness();
    // Reversed when PathArea is positive, so every outline passed on has a non-positive PathArea
    // and its segments run in one fixed sense.
    if (outline.PathArea() > 0) outline.Reverse();
    return true;
}

/// Wall mode: the segment of the slab outline under the picked point.
void pick_wall(FacadePicks& picks, const TEntitySet& entity, const AcGePoint3d& picked) {
    QVGePoly2D outline;
    double base = 0, height = 0;
    if (!slab_outline(entity, outline, base, height)) return;
    const TADSGePoint3d point(picked.x, picked.y, outline.GetElevation());
    // HitTestOnCurve returns a 1-based segment number; 0 or less is a miss and picks nothing.
    const int hit = outline.HitTestOnCurve(point, VskGeLib::_DIST_SNAP);
    QVGeCurveSegment segment;
    if (hit <= 0 || outline.Nth(hit - 1, segment) != RTNORM) return;
    const int before = picks.walls.Length();
    add_wall(picks, segment, base, height);
    // The count is printed only when the wall was new.
    if (picks.walls.Length() > before) acutPrintf(L"\n已选择%d条墙线。", picks.walls.Length());
}

/// Slab mode: every wall of the slab from the vertex nearest its top-left corner, except a
/// straight side running exactly towards −x; a prompt mark on the start vertex.
void pick_slab(FacadePicks& picks, const TEntitySet& entity) {
    QVGePoly2D outline;
    double base = 0, height = 0;
    if (!slab_outline(entity, outline, base, height)) return;
    const AcDbObjectId id = entity.ObjectId();
    // A slab picked again is refused by its object id.
    for (const AcDbObjectId& slab : picks.slabs)
        if (slab == id) {
            acutPrintf(L"\n此平板建筑已经选择！");
            return;
        }
    // Recorded before the vertex check, so a slab with fewer than two vertices still counts as
    // picked.
    picks.slabs.push_back(id);
    acutPrintf(L"\n已选择%d个平板建筑。", static_cast<int>(picks.slabs.size()));
    const int count = outline.Length();
    if (count < 2) return;
    // The bounding-box corner at the smallest x and largest y.
    double left = outline[0]->x, top = outline[0]->y;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, outline[i]->x);
        top = std::max(top, outline[i]->y);
    }
    int start = 0;
    double best = std::hypot(outline[0]->x - left, outline[0]->y - top);
    // A later vertex must be closer by more than 1e-6, so a tie keeps the first. For (0,0),
    // (10,0), (10,5), (0,5) the corner is (0,5), so vertex 3 is the start.
    for (int i = 1; i < count; ++i)
        if (const double d = std::hypot(outline[i]->x - left, outline[i]->y - top); d < best - 1e-6) {
            best = d;
            start = i;
        }

    auto* mark = new TDbPromptMark;
    mark->position = AcGePoint3d(outline[start]->x, outline[start]->y, 0);
    mark->notePosition = mark->position;
    mark->SetTextStyle(InitTextStyle(8));
    // 700 drawing units, scaled by 0.001 in metre-unit drawings.
    mark->SetSizeX(700 * unit_scale());
    mark->SetSizeY(700 * unit_scale());
    mark->SetShape(6);
    mark->SetDrawText(0);
    add_entity(mark, LAY_SUN_SHADOW, 1);

    const int segments = outline.TotalSegments();
    // Segments are taken from start and wrap with the modulo, so the walls come in outline order
    // from the marked vertex.
    for (int k = 0; k < segments; ++k) {
        QVGeCurveSegment segment;
        if (outline.Nth((start + k) % segments, segment) != RTNORM) continue;
        if (segment.Is(QVGeCurveSegment::kLine)) {
            const TADSGePoint3d a = segment.StartPoint(), b = segment.EndPoint();
            // A straight side is left out when its end lies left of its start by more than 1e-6
            // and its y changes by less than 1e-6.
            if (b.x - a.x < -1e-6 && std::fabs(b.y - a.y) < 1e-6) continue;
        }
        add_wall(picks, segment, base, height);
    }
}

/// The picking loop. True when the calculation is to run; false when it ended without output (the
/// temporary curves are erased by the caller either way).
bool pick_walls(FacadePicks& picks) {
    // Slabs and polylines on LAY_SUN_BUILD pass the filter; anything but VSK_SLAB is passed over
    // below.
    const TRBList filter(acutBuildList(RTDXF0, L"VSK_SLAB,LWPOLYLINE,POLYLINE", 8, LAY_SUN_BUILD, 0));
    bool wall_mode = true;
    while (true) {
        // The first pick uses its own prompts and ends differently from later picks.
        const bool first = picks.walls.Length() == 0;
        TEntitySet entity;
        AcGePoint3d picked;
        int status = 0;
        if (wall_mode) {
            if (first) {
                status = entity.FilterSelect1(100 * unit_scale(), L"\n请点取要生成等照时线的外墙线<选取平板建筑>：", filter, &picked);
            } else {
                // Later wall picks offer keyword S; any keyword toggles the mode below.
                VskExport::InitGetBegin(0, L"S");
                status = entity.FilterSelect1(
                    100 * unit_scale(), L"\n请点取下一段要生成等照时线的外墙线，连续墙线按逆时针顺序点取或 [选取平板建筑(S)]<结束>：",
                    filter, &picked);
                VskExport::InitLocalMsg(0);
            }
        } else {
            if (first) {
                status = SelectEntity(L"\n请选取要生成等照时线的平板建筑<点取外墙线>：", entity, filter, &picked);
            } else {
                VskExport::InitGetBegin(0, L"D");
                status = SelectEntity(L"\n请选取下一个要生成等照时线的平板建筑或 [点取外墙线(D)]<结束>：", entity, filter,
                                      &picked);
                VskExport::InitLocalMsg(0);
            }
        }
        if (first) {
            // On the first pick, Enter in wall mode switches to slab mode and RTERROR in slab mode
            // switches back; any other non-normal status ends with no output.
            if (wall_mode && status == RTNONE) { wall_mode = false; continue; }
            if (!wall_mode && status == RTERROR) { wall_mode = true; continue; }
            if (status != RTNORM) return false;
        } else {
            // On later picks a keyword toggles the mode and cancel abandons; Enter or any other
            // status ends picking and runs the calculation.
            if (status == RTKWORD) { wall_mode = !wall_mode; continue; }
            if (status == RTCAN) return false;
            if (status != RTNORM) return true;
        }
        // A pick on a wall's temporary curve designates that wall again.
        if (wall_mode && picks.temporary.Contains(entity.Name())) {
            acutPrintf(L"\n墙线已经选择！");
            continue;
        }
        if (!entity.Is(L"VSK_SLAB")) continue;
        if (wall_mode) pick_wall(picks, entity, picked);
        else pick_slab(picks, entity);
    }
}

/// Spacing, windows and unfolded origin of every wall in order: walls that meet run on edge to
/// edge, others 5000 (millimetres) apart.
void place_walls(FacadePicks& picks, double spacing) {
    // Windows are INSERT blocks on LAY_SUN_WINDOW.
    const TRBList filter(acutBuildList(RTDXF0, L"INSERT", 8, LAY_SUN_WINDOW, 0));
    for (int i = 0; i < picks.walls.Length(); ++i) {
        CSunSpreadWall& wall = *picks.walls[i];
        wall.spacing = spacing;
        // The windows are those crossed by a fence along the wall; the fence buffer is released
        // right after.
        resbuf* fence = wall.wall.AsFence(20);
        wall.Windows().Get(L"F", fence, nullptr, filter);
        acutRelRb(fence);
        double x = 0;
        if (i > 0) {
            const CSunSpreadWall& previous = *picks.walls[i - 1];
            const TADSGePoint3d& end = previous.wall.EndPoint();
            const TADSGePoint3d& start = wall.wall.StartPoint();
            const bool meet = std::hypot(end.x - start.x, end.y - start.y) <= 1e-6;
            // Each wall starts in the strip where the previous one ends, plus a gap when their
            // plan ends are more than 1e-6 apart. Walls of 6000 and 4000 that do not meet start at
            // 0 and 11000; if they meet, at 0 and 6000.
            x = previous.origin.x + previous.wall.GetLength() + (meet ? 0 : 5000 * unit_scale());
        }
        // origin.y is the base elevation, so strip heights read as elevations; DrawWindow's
        // centre.y thus comes out as the attribute's own z.
        wall.origin = TADSGePoint3d(x, wall.base_elevation, 0);
    }
}

}  // namespace

void DrawFacadeEqualHourLines(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions,
                              TDPtrList<double>& levels, const TSunAnaParam& param, double spacing, int rule,
                              bool smooth, bool number_grid, int label_step) {
    // The negation also rejects NaN, and infinite spacings are refused as well.
    if (!(spacing > 0) || !std::isfinite(spacing)) {
        acutPrintf(L"\n网格间距须大于0!");
        return;
    }
    // Ray box testing stays on for the whole command and is restored on return.
    TPushValue<int> ray_box(g_bRayBoxTest, 1);
    FacadePicks picks;
    const bool go = pick_walls(picks);
    // Preview curves are erased on every way out of picking.
    picks.temporary.Erase();
    if (!go || picks.walls.Length() == 0) return;
    place_walls(picks, spacing);
    // The samples of all walls together are bounded as the plan grid's nodes are, before anything
    // is drawn or allocated.
    double nodes = 0;
    // Counts every wall, e.g. three walls of 15 nodes give 45, checked against kMaxGridNodes
    // before any grid is built.
    for (int i = 0; i < picks.walls.Length(); ++i)
        nodes += FacadeNodeCount(picks.walls[i]->wall.GetLength(), picks.walls[i]->height, spacing);
    if (!std::isfinite(nodes) || nodes > kMaxGridNodes) {
        acutPrintf(L"\n网格节点过多(%.0f个，最多%.0f个)，请加大间距或缩小范围!", nodes, kMaxGridNodes);
        return;
    }

    // Gathers every entity created between IncludeBegin and IncludeEnd.
    TPickEntSet drawn(TPickEntSet::kAutoFree);
    drawn.IncludeBegin();
    // Built once and shared by every wall's calculation.
    TSunBuildingEx model(/*owns=*/true);
    model.Buildings.AppendList(buildings);
    model.Sources.AppendList(obstructions);
    model.CalcExtents();
    for (int i = 0; i < picks.walls.Length(); ++i) {
        CSunSpreadWall& wall = *picks.walls[i];
        wall.DrawUnfolded();
        // The grid must be built before DrawEqualHourLines and DrawNumberGrid read it, and it is
        // dropped after each wall to free its memory.
        wall.BuildSampleGrid();
        wall.DrawEqualHourLines(model, param, levels, rule, smooth);
        if (number_grid) wall.DrawNumberGrid(label_step, rule);
        wall.unfolded.SetSize(0, 0, false);
        wall.samples.clear();
    }
    drawn.IncludeEnd();
    // Facade entities are taken out, so only the strip drawing is dragged, or erased on cancel.
    for (int i = 0; i < picks.walls.Length(); ++i) drawn -= picks.walls[i]->Results();

    AcGePoint3d before_min, before_max, after_min, after_max;
    const bool has_extents = drawn.GetExtend(before_min, before_max);
    if (VskExport::DragMovePickSet(L"\n请点取插入位置<取消>: ", drawn, AcGePoint3d(0, 0, 0)) != RTNORM) {
        // A cancelled drag erases the strip drawing, while the facade lines stay.
        drawn.Erase();
        return;
    }
    AcGePoint3d at(0, 0, 0);
    // The note is placed at the drag's displacement, the shift of the extents' lowest corner;
    // without extents it stays at (0,0,0).
    if (has_extents && drawn.GetExtend(after_min, after_max)) at += after_min - before_min;
    insolar::analysis::AddReferenceNote(at, /*attachment=*/1, /*pageWidth=*/100);
}
