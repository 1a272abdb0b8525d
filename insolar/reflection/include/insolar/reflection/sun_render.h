#pragma once
// The sun scene: the building model lit by the sun of a place, date and time, its shadows on the
// ground and the patches of ground lit by sunlight that curtain-wall glass mirrors, drawn with the
// stencil buffer as planar projections onto the plane of the ground face.
#include "insolar/reflection/render.h"

/// Fixed render layers of the sun scene.
inline constexpr const wchar_t* kSceneGround = L"地面";
inline constexpr const wchar_t* kSceneWalls = L"墙面";
inline constexpr const wchar_t* kSceneBalconies = L"阳台";
inline constexpr const wchar_t* kSceneRoofs = L"屋顶";
inline constexpr const wchar_t* kSceneCurtainWalls = L"幕墙";
inline constexpr const wchar_t* kSceneWindows = L"窗";

class TSunRender : public TRender {
public:
    TSunRender() = default;
    ~TSunRender() override = default;

    /// Colours the fixed layers, then adds the layers of the tree.
    void CreateLayers() override;
    /// The default light, the sun (GL_LIGHT1) and the shade light (GL_LIGHT2, left off).
    void SetLights() override;
    /// GL_LIGHT3, on, for light mirrored along `direction`.
    void SetReflectionLight(const AcGeVector3d& direction);
    /// The projection along `direction` onto the plane of `face`, as 16 floats in column order for
    /// glMultMatrixf. False when the direction runs along the plane.
    static bool GetShadowMatrix(const AcGeVector3d& direction, const QVGePFace3D& face, float matrix[16]);

    void CollectCurtainWallFaces();
    void CollectWindowFaces();
    /// Ground, walls, balconies, roofs and curtain walls, in that order: the ground face first.
    void CollectSceneFaces();
    /// The three lists above in one walk of the tree.
    void CollectFaceLists();

    /// The frame: the faces, the ground lit or shaded, the shadows cast on it and the patches the
    /// glass lights. Without at least two stencil bits no shadows or patches are drawn.
    void Draw(TRender& render) override;

    double ShadowHeight = 0;
    AcGeVector3d SunDirection{0, 0, 0};   // unit, travelling (down while the sun is up)
    bool AllShadows = false;
    TRenderFaceList CurtainWallFaces;
    TRenderFaceList WindowFaces;
    TRenderFaceList SceneFaces;

private:
    void draw_with_material(TRenderFace& face);
};
