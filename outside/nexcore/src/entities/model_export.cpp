// Models as 3D faces, the release of exploded sets, and the registration of the entity classes
// (also the kernel's entry point when cadhost loads it as a plug-in).
#include "nexcore/model_export.h"

#include "nexcore/annotation.h"
#include "nexcore/arch_entities.h"
#include "nexcore/wall.h"
#include "nexcore/ge_poly.h"
#include "nexcore/sheet.h"

#include "entities_internal.h"

#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/osnap.h"
#include "platform/host/rxentry.h"

#include <cmath>

using namespace nexcore::entities;

namespace {

// Collects only the 3D faces a model stream yields.
class FaceCollector : public QVGiExplodeDrawBase {
public:
    // The collector appends to the caller's array, so faces from earlier calls stay in front of
    // the new ones.
    FaceCollector(AcDbVoidPtrArray& out, const AcDbEntity* source) : QVGiExplodeDrawBase(source), out_(out) {}
    // Counts faces kept over the collector's whole life, not per call.
    int count = 0;

protected:
    // Takes ownership of each produced entity: 3D faces go to the output array, anything else is
    // deleted at once.
    void OnEntity(AcDbEntity* e) override {
        if (AcDbFace::cast(e)) {
            out_.append(e);
            ++count;
        } else {
            delete e;
        }
    }

private:
    AcDbVoidPtrArray& out_;
};

// Gathers every vertex first and every face record second, so a face record can refer to a vertex
// listed after it.
int polyface_faces(FaceCollector& s, const AcDbPolyFaceMesh* mesh) {
    std::vector<AcGePoint3d> verts;
    std::vector<const AcDbFaceRecord*> faces;
    for (AcDbEntity* child : mesh->host_children()) {
        if (auto* v = AcDbPolyFaceMeshVertex::cast(child)) verts.push_back(v->position());
        else if (auto* f = AcDbFaceRecord::cast(child)) faces.push_back(f);
    }
    for (const auto* f : faces) {
        std::vector<AcGePoint3d> c;
        for (std::uint16_t k = 0; k < 4; ++k) {
            std::int16_t i = 0;
            f->getVertexAt(k, i);
            // The sign of an index is dropped, so a negative index picks the same vertex as its
            // positive value.
            i = static_cast<std::int16_t>(std::abs(i));
            // Indices are 1-based; 0 or one past the vertex count adds no corner. For example,
            // indices 1, -2, 3, 0 give three corners.
            if (i >= 1 && i <= static_cast<int>(verts.size())) c.push_back(verts[i - 1]);
        }
        // A triangle repeats its third corner to fill the fourth slot; records with fewer than
        // three valid corners yield no face.
        if (c.size() == 3) c.push_back(c[2]);
        if (c.size() == 4) s.Face(c[0], c[1], c[2], c[3]);
    }
    // Returns the collector's running total, which can include faces from before this mesh.
    return s.count;
}

}  // namespace

// Turns one entity into 3D faces appended to out and returns how many were added by this call.
// Kernel entities draw themselves, and plain faces pass through. Closed, thick polylines and thick
// circles become prisms. 3DSOLID proxies are only counted, and other types add nothing.
int VskExport2::InitModel(TMasterProperties& props, const AcDbEntity* entity, const AcGeMatrix3d* xform,
                          AcDbVoidPtrArray& out) {
    if (!entity) return 0;
    // Marks where this call's faces start, so the transform and the returned count cover only
    // them.
    int first = out.length();
    FaceCollector s(out, entity);
    if (auto* kernel = dynamic_cast<const TEntityBase*>(entity)) {
        kernel->ExplodeOrDraw3d(s);
    } else if (auto* face = AcDbFace::cast(entity)) {
        AcGePoint3d p[4];
        for (std::uint16_t k = 0; k < 4; ++k) face->getVertexAt(k, p[k]);
        s.Face(p[0], p[1], p[2], p[3]);
    } else if (auto* mesh = AcDbPolyFaceMesh::cast(entity)) {
        polyface_faces(s, mesh);
    } else if (auto* pl = AcDbPolyline::cast(entity)) {
        // Only closed outlines with nonzero thickness form a prism; open or flat polylines add
        // nothing.
        if (pl->isClosed() && std::fabs(pl->thickness()) > 0) {
            TBulgeOutline o;
            for (unsigned i = 0; i < pl->numVerts(); ++i) {
                AcGePoint2d p;
                double b = 0;
                pl->getPointAt(i, p);
                pl->getBulgeAt(i, b);
                o.push_back({p.x, p.y, b});
            }
            // min and max keep the bottom below the top for negative thickness: elevation 5 with
            // thickness -2 gives the range 3 to 5.
            double z0 = pl->elevation(), z1 = z0 + pl->thickness();
            prism_faces(s, FlattenOutline(o, true, 0), std::min(z0, z1), std::max(z0, z1));
        }
    } else if (auto* p2 = AcDb2dPolyline::cast(entity)) {
        if (p2->isClosed() && std::fabs(p2->thickness()) > 0) {
            TBulgeOutline o;
            for (AcDbEntity* child : p2->host_children())
                if (auto* v = AcDb2dVertex::cast(child)) o.push_back({v->position().x, v->position().y, v->bulge()});
            double z0 = p2->elevation(), z1 = z0 + p2->thickness();
            prism_faces(s, FlattenOutline(o, true, 0), std::min(z0, z1), std::max(z0, z1));
        }
    } else if (auto* circle = AcDbCircle::cast(entity)) {
        if (std::fabs(circle->thickness()) > 0 && circle->radius() > 0) {
            // The ring uses at least 8 segments, whatever the setting; a setting of 4 still gives
            // 8.
            int n = std::max(8, props.m_nCircleSegments);
            std::vector<AcGePoint3d> ring;
            AcGePoint3d c = circle->center();
            for (int i = 0; i < n; ++i) {
                // Evenly spaced angles: with n = 8, point i sits at i times 45 degrees.
                double a = 2 * 3.14159265358979323846 * i / n;
                ring.emplace_back(c.x + circle->radius() * std::cos(a), c.y + circle->radius() * std::sin(a), 0);
            }
            double z0 = c.z, z1 = c.z + circle->thickness();
            prism_faces(s, ring, std::min(z0, z1), std::max(z0, z1));
        }
    } else if (auto* proxy = AcDbProxyEntity::cast(entity)) {
        if (std::wstring(proxy->originalDxfName()) == L"3DSOLID") {
            // The skip count lives in props, so the message shows the running total over every
            // call sharing those properties.
            ++props.m_nSkippedSolids;
            VskGeLib::adsout << TWCString().Format(L"\n3DSOLID 实体不能分解为面, 已跳过 %d 个.", props.m_nSkippedSolids);
        }
    }
    // The transform is applied after all faces exist, to the new ones only.
    if (xform)
        for (int i = first; i < out.length(); ++i) static_cast<AcDbEntity*>(out[i])->transformBy(*xform);
    return out.length() - first;
}

// Deletes every entry as an entity, so the set must hold only entities it owns, then empties it
// for reuse.
void VskExport::ReleaseEntSet(AcDbVoidPtrArray& set) {
    for (void* p : set) delete static_cast<AcDbEntity*>(p);
    set.removeAll();
}

int VskSubExport::RegisterEntityClasses() {
    // Registration runs once per process; later calls return 1 without repeating it.
    static bool done = false;
    if (done) return 1;
    // The flag is set before registering, so a nested call during registration returns at once.
    done = true;
    RegisterClassId();
    TDbEntity::rxInit();
    TDbCurveEntity::rxInit();
    TDbBlockInsert::rxInit();
    TDbSlab::rxInit();
    TDbWall::rxInit();
    TDbOpening::rxInit();
    TDbBalcony::rxInit();
    TDbColumn::rxInit();
    TDbFaceSet::rxInit();
    TDbSlopeRoof::rxInit();
    TDbMountRoof::rxInit();
    TDbCuspRoof::rxInit();
    TDbDualRoof::rxInit();
    TDbLandform::rxInit();
    TDbDormer::rxInit();
    TDbText::rxInit();
    TDbMText::rxInit();
    TDbPromptMark::rxInit();
    TDbSymbElevation::rxInit();
    TDbErrorMsg::rxInit();
    TDbSymbWithText::rxInit();
    TDbSymbComposing::rxInit();
    TDbSymbArrow::rxInit();
    TDbSheet::rxInit();
    // The class hierarchy is built only after every class above has been initialized.
    acrxBuildClassHierarchy();
    nexcore::entities::register_edit_command();
    platform::host::set_osnap_hook(nexcore::entities::nearest_plan_snap);
    // Outlines of slabs and balconies for the geometry that takes them from entities.
    QVGePoly2D::SetEntityOutlineHook([](const AcDbEntity* e, QVGePoly2D& out) {
        if (auto* slab = TDbSlab::cast(e)) slab->GetOutline(out);
        else if (auto* balcony = TDbBalcony::cast(e)) balcony->GetOutline(out);
        else return false;
        return true;
    });
    return 1;
}

// The kernel loaded on its own by cadhost (--load nexcore) registers its classes so that drawings
// holding its entities open with them. It stays loaded: its entities may outlive any command.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
    // Only the init message registers classes; every other message is acknowledged with no action.
    if (msg == AcRx::kInitAppMsg) VskSubExport::RegisterEntityClasses();
    return AcRx::kRetOK;
}
