/*
 * Builds a test drawing with one object of each kind the building-model filters handle, each
 * tagged with a text label. ModelFixture::add puts an entity on its layer in model space. When a
 * name is given it also attaches "_INSOLAR" extended data with the name and an optional group, and
 * it records the id, label and handle. Tests can then turn a selection set or a stored handle back
 * into labels and compare sets of labels instead of ids. fill_model_drawing places the objects on
 * a grid of 20000-unit steps, pairing the same shape on admitting and refusing layers. Lookups are
 * linear scans in the order the objects were added.
 */
#pragma once
// A drawing of every kind of object the building-model filters meet, each with a label, on the
// layers that admit or refuse it: slabs, closed and open polylines with and without thickness,
// circles, balconies, roofs, terrain, 3D faces, polyface meshes, dormers and window blocks.
// Objects may carry "_INSOLAR" names and groups.
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/dbents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace insolar_core_test {

using Labels = std::set<std::string>;

class ModelFixture {
public:
    /// Adds `entity` on `layer` (made when missing) with the label; a name (and group) gives it
    /// "_INSOLAR" extended data. The handle text of the new object, as records keep it.
    std::wstring add(const std::string& label, AcDbEntity* entity, const wchar_t* layer,
                     const wchar_t* name = nullptr, const wchar_t* group = nullptr) {
        // The layer is made when missing before setLayer, so the fixture can use layers such as
        // "3D_ROOF" that the drawing does not yet hold.
        InitLayer(layer);
        entity->setLayer(layer);
        AcDbObjectId id = VskExport::AddToModelSpace(entity);
        // EXPECT rather than ASSERT, so a failed add is still recorded, with a null id, and the
        // label lookups keep working.
        EXPECT_FALSE(id.isNull()) << label;
        if (name) {
            TRBList xdata;
            // The record is the 1001 application name followed by 1000 strings: the name, then the
            // group only if given. A group passed without a name is dropped, because the whole
            // block depends on `name`.
            xdata.Append(1001, L"_INSOLAR").Append(1000, name);
            if (group) xdata.Append(1000, group);
            EXPECT_EQ(TEntitySet(id).SetXData(xdata), RTNORM) << label;
        }
        // The zeroed buffer has room for sixteen characters and the terminator, enough for the
        // hexadecimal text of a database handle.
        wchar_t handle[17] = {};
        id.handle().getIntoAsciiBuffer(handle);
        entries_.push_back({id, label, handle});
        return handle;
    }

    /// Labels of the objects in `set` (an unknown object shows as "?").
    Labels labels_of(const TPickEntSet& set) const {
        Labels out;
        // Labels is a set, so duplicates collapse, and any number of unknown objects show as a
        // single "?".
        for (int i = 0; i < set.Length(); ++i) out.insert(label_of(set[i].ObjectId()));
        return out;
    }
    std::string label_of(AcDbObjectId id) const {
        for (const Entry& e : entries_)
            if (e.id == id) return e.label;
        return "?";
    }
    std::string label_of_handle(const std::wstring& handle) const {
        for (const Entry& e : entries_)
            if (e.handle == handle) return e.label;
        return "?";
    }
    // An unknown label gives a null id, and if labels repeat the first entry added wins, as in
    // label_of and label_of_handle.
    AcDbObjectId id_of(const std::string& label) const {
        for (const Entry& e : entries_)
            if (e.label == label) return e.id;
        return AcDbObjectId();
    }

    // Entity makers: a square of `size` at (x, y).
    static AcDbPolyline* square_pline(double x, double y, double size, double thickness, bool closed = true) {
        auto* p = new AcDbPolyline;
        const double c[4][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
        // The corners run counter-clockwise from (x, y). With closed = false the same four
        // vertices form an open polyline, which "lw-open" relies on.
        for (unsigned i = 0; i < 4; ++i) p->addVertexAt(i, AcGePoint2d(c[i][0], c[i][1]));
        p->setClosed(closed);
        p->setThickness(thickness);
        return p;
    }
    static AcDb2dPolyline* square_2d(double x, double y, double size, double thickness) {
        AcGePoint3dArray v;
        v.append(AcGePoint3d(x, y, 0));
        v.append(AcGePoint3d(x + size, y, 0));
        v.append(AcGePoint3d(x + size, y + size, 0));
        v.append(AcGePoint3d(x, y + size, 0));
        auto* p = new AcDb2dPolyline(AcDb::k2dSimplePoly, v, 0, /*closed=*/true);
        p->setThickness(thickness);
        return p;
    }
    static TBulgeOutline square_outline(double x, double y, double size) {
        return {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    }
    static AcDbCircle* circle(double x, double y, double r, double thickness) {
        auto* c = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d(0, 0, 1), r);
        c->setThickness(thickness);
        return c;
    }
    // The edge at y + size is raised by size, so the face is tilted rather than flat at z.
    static AcDbFace* face(double x, double y, double size, double z) {
        return new AcDbFace(AcGePoint3d(x, y, z), AcGePoint3d(x + size, y, z), AcGePoint3d(x + size, y + size, z + size),
                            AcGePoint3d(x, y + size, z + size));
    }
    /// A one-face polyface mesh (a tilted square).
    static AcDbPolyFaceMesh* mesh(double x, double y, double size) {
        auto* m = new AcDbPolyFaceMesh;
        m->appendVertex(new AcDbPolyFaceMeshVertex(AcGePoint3d(x, y, 0)));
        m->appendVertex(new AcDbPolyFaceMeshVertex(AcGePoint3d(x + size, y, 0)));
        m->appendVertex(new AcDbPolyFaceMeshVertex(AcGePoint3d(x + size, y + size, size)));
        m->appendVertex(new AcDbPolyFaceMeshVertex(AcGePoint3d(x, y + size, size)));
        // The face record indices are 1-based and refer to the four vertices appended above, in
        // order.
        m->appendFaceRecord(new AcDbFaceRecord(1, 2, 3, 4));
        return m;
    }
    template <class FaceSet>
    static FaceSet* face_set(double x, double y, double size, double z) {
        auto* f = new FaceSet;
        f->AddFace({AcGePoint3d(x, y, z), AcGePoint3d(x + size, y, z), AcGePoint3d(x + size, y + size, z + size),
                    AcGePoint3d(x, y + size, z + size)});
        return f;
    }
    static AcDbBlockReference* insert(const wchar_t* block, double x, double y) {
        auto* r = new AcDbBlockReference(AcGePoint3d(x, y, 0), InitBlock(block));
        // Every insert gets the same fixed scale factors, so window blocks differ only by block
        // name, place and layer.
        r->setScaleFactors(AcGeScale3d(1500, 200, 1800));
        return r;
    }

private:
    struct Entry {
        AcDbObjectId id;
        std::string label;
        std::wstring handle;
    };
    std::vector<Entry> entries_;
};

/// The standard fixture: every kind at its own place (the grid keeps extents apart).
inline void fill_model_drawing(ModelFixture& f) {
    using M = ModelFixture;
    // "slab" and "slab-layer0" differ only in layer and position, so a filter's handling of the
    // layer is seen alone.
    f.add("slab", new TDbSlab(M::square_outline(0, 0, 10000), 0, 30000), LAY_SUN_BUILD, L"A", L"G1");
    f.add("slab-layer0", new TDbSlab(M::square_outline(20000, 0, 10000), 0, 30000), L"0", L"A", L"G1");
    // The group is written "g1" in lower case, unlike the "G1" of the slabs and balcony.
    f.add("lw-closed", M::square_pline(40000, 0, 10000, 3000), LAY_SUN_BUILD, L"A", L"g1");
    // Thicknesses of 10 and 0.5, against 3000 elsewhere, give the filters thin closed polylines to
    // admit or refuse by thickness.
    f.add("lw-thick10", M::square_pline(60000, 0, 10000, 10), LAY_SUN_BUILD);
    f.add("lw-thin", M::square_pline(80000, 0, 10000, 0.5), LAY_SUN_BUILD);
    f.add("lw-open", M::square_pline(100000, 0, 10000, 3000, /*closed=*/false), LAY_SUN_BUILD);
    f.add("lw-plinegen", M::square_pline(120000, 0, 10000, 3000), LAY_SUN_BUILD);
    {
        TEntitySet e(f.id_of("lw-plinegen"));
        // The already added polyline gets group 70 set to 129, committed by Modify. It then
        // differs from "lw-closed" only in that flag value and its place.
        EXPECT_TRUE(e.SetData(70, 129));
        EXPECT_EQ(e.Modify(), RTNORM);
    }
    f.add("lw-g2", M::square_pline(140000, 0, 10000, 6000), LAY_ROOF, L"A", L"G2");
    f.add("2d-closed", M::square_2d(0, 20000, 10000, 2000), LAY_ROOF);
    f.add("circle", M::circle(25000, 25000, 5000, 500), LAY_BALCONY, L"B", L"G2");
    f.add("circle-flat", M::circle(45000, 25000, 5000, 0), LAY_SUN_BUILD);
    // Every balcony is a 3000 square on the y = 40000 row with the same elevation, slab thickness
    // and rail height, so the two differ only by layer and naming.
    auto balcony = [](double x) {
        auto* b = new TDbBalcony;
        b->SetOutline(ModelFixture::square_outline(x, 40000, 3000));
        b->SetElevation(3000);
        b->SetSlabThickness(100);
        b->SetRailHeight(1100);
        return b;
    };
    f.add("balcony", balcony(0), LAY_BALCONY, L"A", L"G1");
    f.add("balcony-build", balcony(20000), LAY_SUN_BUILD);
    f.add("sloperoof", M::face_set<TDbSlopeRoof>(40000, 40000, 5000, 30000), LAY_ROOF);
    f.add("sloperoof-ground", M::face_set<TDbSlopeRoof>(60000, 40000, 5000, 30000), LAY_GROUND);
    f.add("landform", M::face_set<TDbLandform>(80000, 40000, 5000, 0), LAY_GROUND);
    f.add("face-3d", M::face(0, 60000, 5000, 1000), L"3D_ROOF", L"C", L"G3");
    f.add("face-sun", M::face(20000, 60000, 5000, 1000), LAY_SUN_BUILD);
    f.add("mesh-3d", M::mesh(40000, 60000, 5000), L"3D_MESH");
    f.add("mesh-ground", M::mesh(60000, 60000, 5000), LAY_GROUND);
    f.add("mesh-0", M::mesh(80000, 60000, 5000), L"0");
    f.add("dormer", M::face_set<TDbDormer>(100000, 60000, 2000, 28000), L"0");
    // The inserts sit below the x axis. InitBlock supplies the block by name, so "_SUNWD",
    // "_SUNPT" and "FOO" differ by block while sharing a layer.
    f.add("window", M::insert(L"_SUNWD", 5000, -1000), LAY_SUN_WINDOW, L"A");
    f.add("point", M::insert(L"_SUNPT", 30000, -5000), LAY_SUN_WINDOW);
    f.add("window-0", M::insert(L"_SUNWD", 50000, -5000), L"0");
    f.add("other-block", M::insert(L"FOO", 70000, -5000), LAY_SUN_WINDOW);
    f.add("line", new AcDbLine(AcGePoint3d(0, -20000, 0), AcGePoint3d(5000, -20000, 0)), LAY_SUN_BUILD, L"A", L"G1");
}

}  // namespace insolar_core_test
