// The scene tree of the sun scene renderer, its render layers and their sorted table.
#include "insolar/reflection/render_scene.h"

#include "insolar/reflection/render.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_face_plane.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"

#include "platform/host/acarray.h"
#include "platform/host/acedrgb.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastFaceArea = 0.001;   // square drawing units
constexpr int kExplodeConfigMode = 2;      // drawing mode while the kernel builds 3D models
constexpr int kShininessScale = 128;

// Maps an empty name to L"0", the name this file treats as "no own layer"; the layer constructor
// and SetLayerName both go through it, so every comparison with L"0" sees one form.
std::wstring or_zero(const std::wstring& name) { return name.empty() ? L"0" : name; }

// The colour of the working drawing's layer `name`, or white.
std::uint32_t drawing_layer_colour(const std::wstring& name) {
    // Starts as white, so a missing working database, an unreadable layer table or an unknown
    // layer name all yield white; the record and the table are closed once read.
    std::uint32_t colour = 0xFFFFFF;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbLayerTable* layers = nullptr;
    if (!db || db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return colour;
    AcDbLayerTableRecord* layer = nullptr;
    if (layers->getAt(name.c_str(), layer, AcDb::kForRead) == Acad::eOk) {
        colour = acedGetRGB(layer->color().colorIndex());
        layer->close();
    }
    layers->close();
    return colour;
}

// Sets one front-face material term: each channel is its byte scaled to 0..1 and then multiplied
// by factor, and alpha is factor itself; e.g. a red byte of 255 with factor 0.5 gives red 0.5 and
// alpha 0.5.
void material(GLenum what, std::uint32_t colour, double factor) {
    const GLfloat v[4] = {static_cast<GLfloat>((colour & 0xFF) / 255.0 * factor),
                          static_cast<GLfloat>(((colour >> 8) & 0xFF) / 255.0 * factor),
                          static_cast<GLfloat>(((colour >> 16) & 0xFF) / 255.0 * factor), static_cast<GLfloat>(factor)};
    glMaterialfv(GL_FRONT, what, v);
}

}  // namespace

// --- Render layers --------------------------------------------------------------------------------------

TRenderLayer::TRenderLayer(const std::wstring& name) : TWFlag(0), Name(or_zero(name)) {
    // Only named layers read their colour from the drawing; layer "0" keeps the Color the class
    // starts it with.
    if (Name != L"0") Color = drawing_layer_colour(Name);
}

// All four terms come from the one Color, each scaled by its own factor; Shininess in 0..1 is
// scaled to GL's 0..128 range, so 1.0 gives 128.
void TRenderLayer::Apply() const {
    material(GL_DIFFUSE, Color, Diffuse);
    material(GL_AMBIENT, Color, Ambient);
    material(GL_SPECULAR, Color, Specular);
    material(GL_EMISSION, Color, Emission);
    glMateriali(GL_FRONT, GL_SHININESS, static_cast<GLint>(Shininess * kShininessScale));
}

namespace {
// The bisection of FindSortedLayer: true when found at `at`; else `at` is where the key belongs
// (the length for after the last).
bool search(TRenderLayerTable& table, const std::wstring& k, int first, int last, int& at) {
    const int length = table.GetLength();
    // A negative or out-of-range last means the whole table; first is then clamped into [0, last].
    if (last < 0 || last >= length) last = length - 1;
    at = 0;
    if (length == 0) return false;
    first = std::clamp(first, 0, last);
    auto name = [&](int i) -> const std::wstring& { return table.GetAt(i)->Name; };
    if (k < name(first)) {
        at = first;
        return false;
    }
    if (k > name(last)) {
        at = last + 1;
        return false;
    }
    // Example: names A, C, E and key B: middle 1 holds C and B is smaller, so last becomes 0; the
    // loop ends at index 0, B is greater than A, so at becomes 1, the slot before C.
    while (first < last) {
        const int middle = (first + last) / 2;
        if (k == name(middle)) {
            at = middle;
            return true;
        }
        if (k < name(middle)) last = middle - 1;
        else first = middle + 1;
    }
    // One place left (none when the bisection crossed): the key is there, just after or before it.
    at = std::clamp(first, 0, length - 1);
    if (k == name(at)) return true;
    if (k > name(at)) ++at;
    return false;
}
}  // namespace

// The result is also carried in the table's cursor: on a match it rests on the found layer,
// otherwise on the insertion slot.
bool FindSortedLayer(TRenderLayerTable& table, const TRenderLayer& key, int first, int last) {
    int at = 0;
    const bool found = search(table, key.Name, first, last, at);
    table.MoveTo(at);   // past the end: no current layer
    return found;
}

// Takes ownership of layer only when it returns true; on false the table is unchanged, its cursor
// is on the existing layer of that name, and the caller must dispose of layer. With duplicates
// allowed, an equal name goes before the entry found.
bool InsertSortedLayer(TRenderLayerTable& table, TRenderLayer* layer, bool duplicates) {
    int at = 0;
    if (search(table, layer->Name, 0, -1, at) && !duplicates) {
        table.MoveTo(at);
        return false;
    }
    // An empty table gives at 0, which equals the length, so the first layer is appended too.
    if (at >= table.GetLength()) table.AddTail(layer);
    else table.Insert(at, layer);
    return true;
}

// --- Render objects -------------------------------------------------------------------------------------

void TRenderObject::AddLayer(TRenderLayerTable& table) {
    // A node on layer "0" or on its parent's own layer draws with the parent's material, so it
    // needs no entry; ApplyMaterial and RestoreMaterial skip the same two cases.
    if (Parent && (layer_ == Parent->GetOwnLayerName() || layer_ == L"0")) return;
    auto* layer = new TRenderLayer(layer_);
    // A rejected layer duplicates one already in the table, so the fresh copy is freed here.
    if (!InsertSortedLayer(table, layer, /*duplicates=*/false)) delete layer;
}

void TRenderObject::SetLayerName(const std::wstring& name) { layer_ = or_zero(name); }

const std::wstring& TRenderObject::GetLayerName() const {
    // Layer "0" inherits: the name is resolved through the parents until one has an own name; a
    // root on "0" returns "0".
    if (layer_ == L"0" && Parent) return Parent->GetLayerName();
    return layer_;
}

void TRenderObject::ApplyMaterial(TRender& render) {
    if (Parent && (layer_ == Parent->GetOwnLayerName() || layer_ == L"0")) return;
    // No material change when the renderer has no layer of this name.
    if (TRenderLayer* layer = render.FindLayer(layer_)) layer->Apply();
}

void TRenderObject::RestoreMaterial(TRender& render) {
    // Puts back the parent's own layer material after a child drew with its own, so later siblings
    // without own layers draw in the parent's colour again.
    if (!Parent || layer_ == Parent->GetOwnLayerName() || layer_ == L"0") return;
    if (TRenderLayer* layer = render.FindLayer(Parent->GetOwnLayerName())) layer->Apply();
}

// --- Faces ----------------------------------------------------------------------------------------------

TRenderFace::TRenderFace(const QVGePoly2D& outline) : polygon_(outline) {
    // Kind 0 marks a face leaf, which the collectors rely on before casting; the normal is
    // computed once from the polygon here.
    Kind = 0;
    normal_ = FaceNormal(polygon_, /*normalize=*/true);
}

TRenderFace::TRenderFace(const QVGe3DFace& face) : polygon_(face) {
    Kind = 0;
    normal_ = FaceNormal(polygon_, /*normalize=*/true);
}

TRenderFace::TRenderFace(const QVGePFace3D& polygon) : polygon_(polygon) {
    Kind = 0;
    normal_ = FaceNormal(polygon_, /*normalize=*/true);
}

TRenderFace::TRenderFace(QVGePFace3D&& polygon) : polygon_(std::move(polygon)) {
    Kind = 0;
    normal_ = FaceNormal(polygon_, /*normalize=*/true);
}

bool TRenderFace::IsValid() {
    // Fewer than three vertices or a non-planar outline is rejected; the area is measured after
    // mapping into the face's plane, so a right triangle with legs of 0.04 (area 0.0008) is
    // dropped.
    if (polygon_.VertexCount() < 3 || !IsPlanear(polygon_)) return false;
    QVGePoly2D flat(1);
    WcsToPlane(polygon_, flat);
    flat.SetElevation(0);
    return std::fabs(flat.SignedArea()) >= kLeastFaceArea;
}

void TRenderFace::CalcExtents() { polygon_.GetExtend(min_, max_); }

void TRenderFace::Draw(TRender&) {
    glNormal3d(normal_.x, normal_.y, normal_.z);
    const int n = polygon_.VertexCount();
    // Three vertices draw one triangle, four one quad, any other count one polygon, all with the
    // normal set above.
    glBegin(n == 3 ? GL_TRIANGLES : n == 4 ? GL_QUADS : GL_POLYGON);
    for (int i = 0; i < n; ++i) {
        const TADSGePoint3d& p = polygon_.GetVertex(i);
        glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
}

void TRenderFace::TransformBy(const AcGeMatrix3d& m) { polygon_.TransformBy(m); }

// --- Entity nodes ---------------------------------------------------------------------------------------

TRenderEntity::TRenderEntity() { Kind = 1; }

TRenderEntity::TRenderEntity(AcDbObjectId id) : EntityId(id) {
    // Kind 1 marks an inner node; building from an id loads its faces at once.
    Kind = 1;
    LoadFaces();
}

void TRenderEntity::AddChild(TRenderObject* child) {
    // The parent link is what makes layer "0" inheritance and the material skips work, so children
    // should be added through here.
    child->Parent = this;
    Children.AddTail(child);
}

// A node that loaded no valid faces and was given no children is invalid.
bool TRenderEntity::IsValid() { return Children.GetLength() > 0; }

void TRenderEntity::AddLayer(TRenderLayerTable& table) {
    TRenderObject::AddLayer(table);
    for (TRenderObject* const* c = Children.GetFirst(); c; c = Children.GetNext(c)) (*c)->AddLayer(table);
}

void TRenderEntity::CalcExtents() {
    // Children are measured first so nested boxes are current; the first child seeds the box and
    // each later one widens it, while with no children min_ and max_ are left as they were.
    for (TRenderObject* const* c = Children.GetFirst(); c; c = Children.GetNext(c)) (*c)->CalcExtents();
    for (TRenderObject* const* p = Children.GetFirst(); p; p = Children.GetNext(p)) {
        const TRenderObject* c = *p;
        const bool first = p == Children.GetFirst();
        min_ = first ? c->GetMinPoint() : MinPoint(min_, c->GetMinPoint());
        max_ = first ? c->GetMaxPoint() : MaxPoint(max_, c->GetMaxPoint());
    }
}

void TRenderEntity::Draw(TRender& render) {
    for (TRenderObject* const* p = Children.GetFirst(); p; p = Children.GetNext(p)) {
        TRenderObject* c = *p;
        c->ApplyMaterial(render);
        c->Draw(render);
        c->RestoreMaterial(render);
    }
}

void TRenderEntity::TransformBy(const AcGeMatrix3d& m) {
    for (TRenderObject* const* c = Children.GetFirst(); c; c = Children.GetNext(c)) (*c)->TransformBy(m);
}

// Clears the children, exports the entity into parts with the polyline flag and drawing mode
// changed, then keeps only valid 3D faces.
void TRenderEntity::LoadFaces() {
    Children.Clear();
    TPushValue<int> thick(VskGeLib::g_bSlabThickPolyline, 1);
    // The mode is saved here and restored after the export, whether or not the entity could be
    // opened.
    const int mode = GetDwgConfigMode();
    SetDwgConfigMode(kExplodeConfigMode);
    AcDbVoidPtrArray parts;
    AcDbEntity* entity = nullptr;
    // If the entity cannot be opened, parts stays empty, no children are added and the layer name
    // is left unchanged.
    if (acdbOpenAcDbEntity(entity, EntityId, AcDb::kForRead) == Acad::eOk) {
        TMasterProperties props;
        VskExport2::InitModel(props, entity, nullptr, parts);
        ACHAR* layer = entity->layer();
        SetLayerName(layer ? layer : L"0");
        // The buffer returned by layer() is freed with acutDelBuffer after SetLayerName has copied
        // it.
        acutDelBuffer(layer);
        entity->close();
    }
    SetDwgConfigMode(mode);
    for (int i = 0; i < parts.length(); ++i) {
        // Parts other than AcDbFace are skipped; faces failing IsValid are deleted, so only valid
        // faces become children.
        const AcDbFace* f = AcDbFace::cast(static_cast<AcRxObject*>(parts[i]));
        if (!f) continue;
        auto* face = new TRenderFace(QVGe3DFace(f));
        if (face->IsValid()) AddChild(face);
        else delete face;
    }
    VskExport::ReleaseEntSet(parts);
}

// Appends faces whose effective name equals name and writes that name into the face, so it no
// longer depends on its parents; each face resolves its name by walking up the parents.
void TRenderEntity::CollectFaces(const std::wstring& name, TRenderFaceList& out) {
    for (TRenderObject* const* p = Children.GetFirst(); p; p = Children.GetNext(p)) {
        TRenderObject* c = *p;
        // Kind 0 is a face and a Kind above 0 a node to recurse into; any other kind is skipped.
        if (c->Kind == 0) {
            if (c->GetLayerName() != name) continue;
            if (c->GetOwnLayerName() != name) c->SetLayerName(name);
            out.AddTail(static_cast<TRenderFace*>(c));
        } else if (c->Kind > 0) {
            static_cast<TRenderEntity*>(c)->CollectFaces(name, out);
        }
    }
}

namespace {

// One walk of the subtree under `node`, whose effective layer name is `inherited`.
void collect_by_name(TRenderEntity& node, const std::wstring& inherited, std::span<const std::wstring> names,
                     std::span<std::vector<TRenderFace*>> out) {
    for (TRenderObject* const* p = node.Children.GetFirst(); p; p = node.Children.GetNext(p)) {
        TRenderObject* c = *p;
        const std::wstring& own = c->GetOwnLayerName();
        // The effective name is passed down once per level instead of being resolved from each
        // face up through its parents.
        const std::wstring& effective = own == L"0" ? inherited : own;
        if (c->Kind == 0) {
            // A face goes only into the list of the first matching name, so a repeated entry in
            // names gets no faces; out needs at least names.size() lists.
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (effective != names[i]) continue;
                if (own != names[i]) c->SetLayerName(names[i]);
                out[i].push_back(static_cast<TRenderFace*>(c));
                break;
            }
        } else if (c->Kind > 0) {
            collect_by_name(*static_cast<TRenderEntity*>(c), effective, names, out);
        }
    }
}

}  // namespace

void TRenderEntity::CollectFaces(std::span<const std::wstring> names, std::span<std::vector<TRenderFace*>> out) {
    // Starting from this node's effective name lets faces on "0" at the top level resolve as
    // GetLayerName would.
    collect_by_name(*this, GetLayerName(), names, out);
}

void TRenderEntity::CollectAllFaces(TRenderFaceList& out) {
    for (TRenderObject* const* p = Children.GetFirst(); p; p = Children.GetNext(p)) {
        TRenderObject* c = *p;
        if (c->Kind == 0) {
            // Stores each face's effective layer name in the face itself before collecting it.
            c->SetLayerName(c->GetLayerName());
            out.AddTail(static_cast<TRenderFace*>(c));
        } else if (c->Kind > 0) {
            static_cast<TRenderEntity*>(c)->CollectAllFaces(out);
        }
    }
}
