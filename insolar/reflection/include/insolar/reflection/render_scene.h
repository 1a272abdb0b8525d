#pragma once
// The scene of the sun scene renderer: a tree of render objects (entity nodes that own the planar
// faces made from a drawing entity), render layers that turn a layer name into an OpenGL material,
// and the sorted table of them that a renderer keeps. Drawing runs with the renderer's GL context
// current.
#include "nexcore/ge_face.h"
#include "nexcore/text_utils.h"
#include "nexcore/tpdlist.h"

#include "platform/host/dbid.h"

#include <span>
#include <string>
#include <vector>

class TRender;
class TRenderEntity;

/// A render layer: a name with a material. Colours hold red in the low byte, green in the second,
/// blue in the third.
class TRenderLayer : public TWFlag {
public:
    /// Layer `name` (empty becomes "0") in white, ambient and diffuse 1, no specular or emission,
    /// shininess 0.5. Any other name than "0" takes the colour of the working drawing's layer of
    /// that name, when there is one.
    explicit TRenderLayer(const std::wstring& name);
    virtual ~TRenderLayer() = default;

    /// Makes the layer the current front-face material.
    void Apply() const;

    std::wstring Name;
    std::uint32_t Color = 0xFFFFFF;
    double Ambient = 1.0;
    double Diffuse = 1.0;
    double Specular = 0.0;
    double Shininess = 0.5;   // 0 to 1
    double Emission = 0.0;
};

using TRenderLayerTable = TPDList<TRenderLayer>;

/// Bisection search of `key`'s name (code units, case counts) in the sorted table between `first`
/// and `last` (-1 or past the end: the last). True with the cursor on it; false with the cursor
/// where it belongs.
bool FindSortedLayer(TRenderLayerTable& table, const TRenderLayer& key, int first, int last);
/// Inserts `layer` at its sorted place; with `duplicates` false an equal name refuses it (false;
/// the caller still owns the layer).
bool InsertSortedLayer(TRenderLayerTable& table, TRenderLayer* layer, bool duplicates);

/// An object of the scene: extents, parent, layer name ("0": the parent's layer) and kind.
class TRenderObject : public TWFlag {
public:
    TRenderObject() = default;
    virtual ~TRenderObject() = default;
    TRenderObject(const TRenderObject&) = delete;
    TRenderObject& operator=(const TRenderObject&) = delete;

    virtual bool IsValid() = 0;
    /// Adds this object's own layer to the table unless it is "0" or its parent's own layer.
    virtual void AddLayer(TRenderLayerTable& table);
    virtual void CalcExtents() = 0;
    virtual void Draw(TRender& render) = 0;
    virtual void TransformBy(const AcGeMatrix3d& m) = 0;

    /// Stores `name`; empty becomes "0".
    void SetLayerName(const std::wstring& name);
    /// The object's own name, or its parent's effective name when it is "0" under a parent.
    const std::wstring& GetLayerName() const;
    const std::wstring& GetOwnLayerName() const { return layer_; }
    TADSGePoint3d GetMinPoint() const { return min_; }
    TADSGePoint3d GetMaxPoint() const { return max_; }
    /// Applies this object's own layer unless it is "0" or its parent's.
    void ApplyMaterial(TRender& render);
    /// Applies the parent's own layer again when ApplyMaterial changed it.
    void RestoreMaterial(TRender& render);

    TRenderEntity* Parent = nullptr;   // not owned
    int Kind = -1;                     // 0 face, 1 entity node

protected:
    TADSGePoint3d min_, max_;
    std::wstring layer_ = L"0";
};

/// A planar face of the scene.
class TRenderFace : public TRenderObject {
public:
    /// The outline's nodes (arcs tessellated) as the face.
    explicit TRenderFace(const QVGePoly2D& outline);
    explicit TRenderFace(const QVGe3DFace& face);
    explicit TRenderFace(const QVGePFace3D& polygon);
    explicit TRenderFace(QVGePFace3D&& polygon);

    /// At least 3 corners, in one plane, and 0.001 square units of area in that plane.
    bool IsValid() override;
    void CalcExtents() override;
    /// The normal, then the corners as one triangle, quad or polygon; no material change.
    void Draw(TRender& render) override;
    void TransformBy(const AcGeMatrix3d& m) override;

    const QVGePFace3D& Polygon() const { return polygon_; }
    const AcGeVector3d& Normal() const { return normal_; }

private:
    AcGeVector3d normal_;   // unit; computed once
    QVGePFace3D polygon_;
};

using TRenderFaceList = TDualPtrList<TRenderFace*>;

/// A node of the scene: a drawing entity (or none) with its children, owned.
class TRenderEntity : public TRenderObject {
public:
    TRenderEntity();
    /// The node of `id`, its faces loaded at once.
    explicit TRenderEntity(AcDbObjectId id);
    ~TRenderEntity() override = default;

    /// Takes `child` (this node becomes its parent).
    void AddChild(TRenderObject* child);
    /// Whether the node has a child.
    bool IsValid() override;
    void AddLayer(TRenderLayerTable& table) override;
    void CalcExtents() override;
    void Draw(TRender& render) override;
    void TransformBy(const AcGeMatrix3d& m) override;

    /// Replaces the children with the valid faces of the entity's model, taking the entity's layer;
    /// an entity that does not open gives no children.
    void LoadFaces();
    /// Appends the faces of the subtree whose effective layer is `name`, giving each that name.
    void CollectFaces(const std::wstring& name, TRenderFaceList& out);
    /// The same for several names in one walk: the faces of `names[i]` go to `out[i]`, in the
    /// order of the tree (`out` holds one list for each name).
    void CollectFaces(std::span<const std::wstring> names, std::span<std::vector<TRenderFace*>> out);
    /// Appends every face of the subtree, each given its effective layer name.
    void CollectAllFaces(TRenderFaceList& out);

    AcDbObjectId EntityId;
    TPDList<TRenderObject> Children;
};
