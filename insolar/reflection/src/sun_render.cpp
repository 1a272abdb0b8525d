// The sun scene's layers, lights and frame.
#include "insolar/reflection/sun_render.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// A sun this close to the horizon lights the ground with the shade light and casts nothing.
constexpr double kHorizonZ = -1e-6;
// Below this value of the plane normal dotted with the light, the light counts as parallel to the
// plane and GetShadowMatrix gives no matrix.
constexpr double kParallelTol = 1e-12;
// Stencil values of visible ground: sunlit 1, marked by a projected face 2, in shadow 3, so that no
// patch of mirrored light is marked on shadowed ground (each marked pixel once: it leaves 1).
constexpr GLint kLit = 1, kMarked = 2, kValueMask = 3;

struct FixedLayer {
    const wchar_t* name;
    std::uint32_t colour;   // red in the low byte
    bool glass;
};
// The sun scene's own layers; glass entries get full specular and shininess in CreateLayers.
constexpr FixedLayer kFixedLayers[] = {
    {kSceneGround, 0x46494B, false},       {kSceneWalls, 0x5F6969, false},  {kSceneBalconies, 0x735050, false},
    {kSceneRoofs, 0x26465F, false},        {kSceneCurtainWalls, 0xC82828, true}, {kSceneWindows, 0x8C7D1E, false},
};

// A directional light: w is 0 and the position points against the travel, so GL lights from where
// the light comes. One colour serves all three terms and there is no attenuation.
void light(GLenum which, GLfloat r, GLfloat g, GLfloat b, const AcGeVector3d& travel) {
    const GLfloat colour[4] = {r, g, b, 1};
    const GLfloat position[4] = {static_cast<GLfloat>(-travel.x), static_cast<GLfloat>(-travel.y),
                                 static_cast<GLfloat>(-travel.z), 0};
    glLightfv(which, GL_AMBIENT, colour);
    glLightfv(which, GL_DIFFUSE, colour);
    glLightfv(which, GL_SPECULAR, colour);
    glLightfv(which, GL_POSITION, position);
    glLightf(which, GL_QUADRATIC_ATTENUATION, 0);
    glLightf(which, GL_LINEAR_ATTENUATION, 0);
    glLightf(which, GL_CONSTANT_ATTENUATION, 1);
}

// Draws nothing visible: the depth test is off so every projected fragment counts, and only pixels
// still at 1 are raised to 2; a pixel already at 2 fails the test, so overlapping faces mark it
// once.
void marking_pass() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glStencilFunc(GL_EQUAL, kLit, kValueMask);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
}

// Turns depth and lighting back on and limits drawing to pixels at 2.
void marked_pass() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glStencilFunc(GL_EQUAL, kMarked, kValueMask);
}

}  // namespace

void TSunRender::CreateLayers() {
    // Fixed layers go in first; the tree's layers added afterwards with the same names are
    // rejected as duplicates, so the fixed colours win.
    for (const FixedLayer& f : kFixedLayers) {
        TRenderLayer* layer = FindOrAddLayer(f.name);
        layer->Color = f.colour;
        if (f.glass) {
            layer->Specular = 1.0;
            layer->Shininess = 1.0;
        }
    }
    AddLayer(Layers);
}

void TSunRender::SetLights() {
    // LIGHT1, the white sun, is left on; LIGHT2, the dimmer shade light, is set up but left off
    // for Draw to switch in.
    TRender::SetLights();
    glEnable(GL_LIGHT1);
    light(GL_LIGHT1, 1, 1, 1, SunDirection);
    glEnable(GL_LIGHT2);
    light(GL_LIGHT2, 0.7f, 0.7f, 0.7f, SunDirection);
    glDisable(GL_LIGHT2);
}

void TSunRender::SetReflectionLight(const AcGeVector3d& direction) {
    // The caller disables LIGHT3 after drawing with it.
    glEnable(GL_LIGHT3);
    light(GL_LIGHT3, 1, 1, 0.6f, direction);
}

bool TSunRender::GetShadowMatrix(const AcGeVector3d& l, const QVGePFace3D& face, float matrix[16]) {
    QVGePlane plane;
    face.GetPlane(plane);
    const double p[4] = {plane.GetParaA(), plane.GetParaB(), plane.GetParaC(), plane.GetParaD()};
    const double dot = p[0] * l.x + p[1] * l.y + p[2] * l.z;
    if (std::fabs(dot) < kParallelTol) return false;
    const double d[3] = {l.x, l.y, l.z};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row)
            matrix[col * 4 + row] = static_cast<float>((row == col ? 1.0 : 0.0) - d[row] * p[col] / dot);
        matrix[col * 4 + 3] = col == 3 ? 1.0f : 0.0f;
    }
    return true;
}

namespace {

void append(const std::vector<TRenderFace*>& faces, TRenderFaceList& out) {
    for (TRenderFace* f : faces) out.AddTail(f);
}

// The faces of the layers `names` in one walk of the tree, appended to `out` layer by layer.
void collect_layers(TRenderEntity& tree, std::initializer_list<const wchar_t*> names, TRenderFaceList& out) {
    // One walk of the tree instead of one per layer; faces are appended in the order of names.
    std::vector<std::wstring> keys(names.begin(), names.end());
    std::vector<std::vector<TRenderFace*>> faces(keys.size());
    tree.CollectFaces(keys, faces);
    for (const std::vector<TRenderFace*>& layer : faces) append(layer, out);
}

}  // namespace

void TSunRender::CollectFaceLists() {
    CurtainWallFaces.Clear();
    WindowFaces.Clear();
    SceneFaces.Clear();
    // Draw takes the first scene face as the ground, so ground faces lead; curtain walls come last
    // and also fill their own list, so they are drawn with the scene, cast shadows and reflect.
    const std::vector<std::wstring> names = {kSceneCurtainWalls, kSceneWindows, kSceneGround,
                                             kSceneWalls,        kSceneBalconies, kSceneRoofs};
    std::vector<std::vector<TRenderFace*>> faces(names.size());
    CollectFaces(names, faces);
    append(faces[0], CurtainWallFaces);
    append(faces[1], WindowFaces);
    for (std::size_t i : {2, 3, 4, 5, 0}) append(faces[i], SceneFaces);
}

void TSunRender::CollectCurtainWallFaces() {
    CurtainWallFaces.Clear();
    collect_layers(*this, {kSceneCurtainWalls}, CurtainWallFaces);
}

void TSunRender::CollectWindowFaces() {
    WindowFaces.Clear();
    collect_layers(*this, {kSceneWindows}, WindowFaces);
}

void TSunRender::CollectSceneFaces() {
    SceneFaces.Clear();
    collect_layers(*this, {kSceneGround, kSceneWalls, kSceneBalconies, kSceneRoofs, kSceneCurtainWalls}, SceneFaces);
}

void TSunRender::draw_with_material(TRenderFace& face) {
    // Uses the face's own name, which the collectors have set to its effective layer.
    if (TRenderLayer* layer = FindLayer(face.GetOwnLayerName())) layer->Apply();
    face.Draw(*this);
}

void TSunRender::Draw(TRender&) {
    if (SceneFaces.GetLength() == 0) return;
    TRenderFace& ground = **SceneFaces.GetFirst();
    // The lists are linked: they are walked, never indexed (an index walks from the cursor).
    for (TRenderFace* const* f = SceneFaces.GetNext(SceneFaces.GetFirst()); f; f = SceneFaces.GetNext(f))
        draw_with_material(**f);
    for (TRenderFace* const* f = WindowFaces.GetFirst(); f; f = WindowFaces.GetNext(f)) draw_with_material(**f);

    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    // Every ground pixel that passes the depth test is set to 1.
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_LIGHT0);
    const bool below = SunDirection.z > kHorizonZ;
    if (below) {
        glDisable(GL_LIGHT1);
        glEnable(GL_LIGHT2);
    }
    draw_with_material(ground);
    // The passes count to 2: a format with fewer stencil bits would mark wrong pixels.
    float shadow[16];
    // If any check fails, the ground stays drawn once with the lights chosen above and no shadow
    // or reflection is added.
    if (below || StencilBits < kStencilBitsNeeded || !GetShadowMatrix(SunDirection, ground.Polygon(), shadow)) {
        glDisable(GL_STENCIL_TEST);
        return;
    }

    // Every non-ground scene face, curtain walls included, is projected along the sun onto the
    // ground plane, marking shadowed ground with 2.
    marking_pass();
    glPushMatrix();
    glMultMatrixf(shadow);
    for (TRenderFace* const* f = SceneFaces.GetNext(SceneFaces.GetFirst()); f; f = SceneFaces.GetNext(f))
        (*f)->Draw(*this);
    glPopMatrix();

    marked_pass();
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);   // shadow: 2 becomes 3 and stays
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
    // The ground is redrawn only on marked pixels, with the shade light in place of the sun.
    draw_with_material(ground);
    glEnable(GL_LIGHT1);
    glDisable(GL_LIGHT2);

    for (TRenderFace* const* f = CurtainWallFaces.GetFirst(); f; f = CurtainWallFaces.GetNext(f)) {
        TRenderFace& wall = **f;
        AcGeVector3d r;
        // Walls whose Reflect gives no direction are skipped.
        if (!wall.Polygon().Reflect(SunDirection, r)) continue;
        float mirrored[16], unused[16];
        if (!GetShadowMatrix(r, ground.Polygon(), mirrored)) continue;
        // A wall is also skipped when the sun runs parallel to its plane; only the return value of
        // this call matters.
        if (!GetShadowMatrix(SunDirection, wall.Polygon(), unused)) continue;
        marking_pass();
        // Clockwise winding is set only while the projected wall is drawn.
        glFrontFace(GL_CW);
        glPushMatrix();
        glMultMatrixf(mirrored);
        wall.Draw(*this);
        glPopMatrix();
        glFrontFace(GL_CCW);

        marked_pass();
        // Returning to 1 lets a later wall's patch mark the same pixels again.
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);   // the patch: 2 back to 1
        // Only blue and alpha are rewritten by the ground lit with the reflected light, so red and
        // green keep their sunlit values.
        glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_TRUE);
        SetReflectionLight(r);
        draw_with_material(ground);
        glDisable(GL_LIGHT3);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDisable(GL_STENCIL_TEST);
}
