// One frame of the simulation view: the sky, the model in sunlight and its shadows, drawn with the
// stencil buffer one receiving surface at a time (the ground, or every face in the all-shadows
// mode), and the windows over them.
#include "insolar/simulation/sun_sample.h"

#include "nexcore/ge_point.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/gegeom.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef GL_BGR_EXT
// The fallback value lets glDrawPixels take the sky's BGR byte order from headers that lack the
// extension name.
#define GL_BGR_EXT 0x80E0
#endif

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kSkySunZ = -1e-6;      // the sky shows while the sun stands higher than this
constexpr double kParallel = 1e-12;     // |P·L| below this: the light runs along the plane

void material(const float a[4], const float d[4], const float s[4], float shininess) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, a);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, d);
    glMaterialfv(GL_FRONT, GL_SPECULAR, s);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

/// The normal of an outline edge from p to q, on the right of its direction.
void edge_normal(const TADSGePoint3d& p, const TADSGePoint3d& q) {
    // acutAngle gives the angle of p→q in the XY plane, and subtracting a right angle turns it
    // clockwise; for example, an edge along +x gives angle -π/2 and normal (0,-1,0).
    const double a = acutAngle(p, q) - kHalfPi;
    glNormal3f(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f);
}

void vertex(double x, double y, double z) {
    glVertex3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

}  // namespace

// The order matters: the sky comes first without depth, then the lit model, then the stencil
// shadows, and the windows are blended last so the glass shows what lies behind it.
void CSunSample::Render() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // m_sunDir is the direction of travel, so a negative z means the sun is above the horizon; the
    // sky is stretched to the client area, for example by a zoom of 2 for an 800×600 client and a
    // 400×300 sky.
    if (m_skyBits && m_sunDir.z < kSkySunZ && IsWindow(m_hWnd)) {
        CRect client;
        GetClientRect(&client);
        // Depth testing is off while the sky is drawn, so the sky cannot hide the model drawn
        // after it.
        glDisable(GL_DEPTH_TEST);
        glPixelZoom(static_cast<float>(client.Width()) / static_cast<float>(m_skyWidth),
                    static_cast<float>(client.Height()) / static_cast<float>(m_skyHeight));
        glDrawPixels(m_skyWidth, m_skyHeight, GL_BGR_EXT, GL_UNSIGNED_BYTE, m_skyBits);
        glEnable(GL_DEPTH_TEST);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    SetupLights(false);
    // In the all-shadows mode, DrawAllShadows draws every face itself, so walls and caps are not
    // drawn here.
    if (!m_bAllShadows) {
        SetWallMaterial();
        DrawSlabWalls(true);
        SetCapMaterial();
        DrawCapsAndRoofs(true);
    }
    DrawShadows();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetGlassMaterial();
    DrawWindows(!m_bAllShadows);
    glFlush();
}

void CSunSample::SetupLights(bool shadowPass) {
    // Full light is used only outside the shadow pass and only while face 0, the ground, is lit;
    // the shadow pass and a sun below the ground get dim ambient and diffuse light with no
    // specular.
    const bool full = !shadowPass && IsFaceLit(0);
    static const GLfloat kFullAmbient[4] = {0.4f, 0.4f, 0.4f, 0.4f}, kFullDiffuse[4] = {0.4f, 0.4f, 0.4f, 0.4f},
                         kFullSpecular[4] = {0.1f, 0.1f, 0.1f, 0.5f}, kDim[4] = {0.2f, 0.2f, 0.2f, 1.0f},
                         kNoSpecular[4] = {0, 0, 0, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, full ? kFullAmbient : kDim);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, full ? kFullDiffuse : kDim);
    glLightfv(GL_LIGHT0, GL_SPECULAR, full ? kFullSpecular : kNoSpecular);
    // The light position is the reverse of the travel direction with w=0, which makes GL_LIGHT0 a
    // directional light.
    const GLfloat sun[4] = {static_cast<float>(-m_sunDir.x), static_cast<float>(-m_sunDir.y),
                            static_cast<float>(-m_sunDir.z), 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    static const GLfloat kEyeAmbient[4] = {0.1f, 0.1f, 0.1f, 1}, kEyeDiffuse[4] = {0.3f, 0.3f, 0.3f, 1},
                         kEyeSpecular[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightfv(GL_LIGHT1, GL_AMBIENT, kEyeAmbient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kEyeDiffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, kEyeSpecular);
    // With w=1, GL_LIGHT1 sits at the eye as a point light with a slight linear falloff.
    const GLfloat eye[4] = {static_cast<float>(m_eye.x), static_cast<float>(m_eye.y), static_cast<float>(m_eye.z), 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, eye);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.001f);
    glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.0f);
}

void CSunSample::SetGroundMaterial() {
    static const float a[4] = {0.63f, 0.6f, 0.5f, 1}, s[4] = {0.23f, 0.23f, 0.23f, 1};
    material(a, a, s, 10);
}
void CSunSample::SetWallMaterial() {
    static const float a[4] = {0.9f, 0.8f, 0.65f, 1}, s[4] = {0.82f, 0.82f, 0.82f, 1};
    material(a, a, s, 30);
}
void CSunSample::SetCapMaterial() {
    static const float a[4] = {0.77f, 0.45f, 0.06f, 1}, d[4] = {0.385f, 0.225f, 0.03f, 1}, s[4] = {0.4f, 0.4f, 0.4f, 1};
    material(a, d, s, 50);
}
void CSunSample::SetGlassMaterial() {
    static const float a[4] = {0.184f, 0.624f, 0.416f, 0.5f}, d[4] = {0.23f, 0.78f, 0.52f, 0.5f},
                       s[4] = {0.652f, 0.65f, 0.65f, 0.5f};
    material(a, d, s, 25.6f);
}

void CSunSample::DrawGround(bool cut) {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        const TADSGePoint3d& v = m_groundFace.GetVertex(i);
        // When cut, the ground is raised to the shadow height instead of keeping each corner's own
        // z.
        vertex(v.x, v.y, cut ? m_shadowHeight : v.z);
    }
    glEnd();
}

void CSunSample::DrawSlabWalls(bool cut) {
    glBegin(GL_QUADS);
    for (TDPtrList<TDbSlab>* list : {&m_slabs, &m_balconies}) {
        // The balcony list comes second, so the break drops only balconies when they are hidden.
        if (list == &m_balconies && !m_bShowBalconies) break;
        for (int s = 0; s < list->Length(); ++s) {
            const TDbSlab& slab = *(*list)[s];
            const double t = slab.GetThickness(), e = slab.GetElevation();
            double b = e;
            if (cut) {
                // When cut, a slab wholly below the cut is skipped and one crossing it starts at
                // the cut; for example, e=3, t=0.2 and a cut at 3.1 give a wall from 3.1 to 3.2.
                if (m_shadowHeight > e + t) continue;
                if (m_shadowHeight > e) b = m_shadowHeight;
            }
            const TBulgeOutline& outline = slab.GetOutline();
            const std::size_t count = outline.size();
            for (std::size_t j = 0; j < count; ++j) {
                // The modulo joins the last outline point back to the first, so a closed outline
                // of n points gives n walls.
                const TADSGePoint3d p(outline[j].x, outline[j].y, 0), q(outline[(j + 1) % count].x, outline[(j + 1) % count].y, 0);
                edge_normal(p, q);
                vertex(p.x, p.y, b);
                vertex(q.x, q.y, b);
                vertex(q.x, q.y, e + t);
                vertex(p.x, p.y, e + t);
            }
        }
    }
    glEnd();
}

void CSunSample::DrawWindows(bool cut) {
    glBegin(GL_QUADS);
    for (int i = 0; i < m_windows.Length(); ++i) {
        const TSillSegment& w = *m_windows[i];
        const double h = w.GetBulgeValue();
        const TADSGePoint3d p = w.StartPoint(), q = w.EndPoint();
        // A window's bottom is its start point's z, and each top corner is its own endpoint's z
        // plus the bulge height.
        double b = p.z;
        if (cut) {
            if (m_shadowHeight > b + h) continue;
            if (m_shadowHeight > b) b = m_shadowHeight;
        }
        edge_normal(p, q);
        vertex(p.x, p.y, b);
        vertex(q.x, q.y, b);
        vertex(q.x, q.y, q.z + h);
        vertex(p.x, p.y, p.z + h);
    }
    glEnd();
}

void CSunSample::DrawCapsAndRoofs(bool cut) {
    glNormal3f(0, 0, 1);
    glBegin(GL_TRIANGLES);
    for (TDPtrList<QVGeTriangle>* list : {&m_slabCaps, &m_balconyCaps}) {
        if (list == &m_balconyCaps && !m_bShowBalconies) break;
        for (int i = 0; i < list->Length(); ++i) {
            const QVGeTriangle& tri = *(*list)[i];
            const TADSGePoint3d c[3] = {tri.GetVertex(0), tri.GetVertex(1), tri.GetVertex(2)};
            // A cap is skipped when the cut lies above max(z0, min(z1, z2)); for example, corner
            // heights 0, 3 and 5 give 3, so a cut at 4 drops it.
            if (cut && m_shadowHeight > std::max(c[0].z, std::min(c[1].z, c[2].z))) continue;
            for (const TADSGePoint3d& v : c) glVertex3d(v.x, v.y, v.z);
        }
    }
    glEnd();
    if (!m_bShowRoofs) return;
    for (int i = 0; i < m_roofFaces.Length(); ++i) {
        const QVGe3DFace& f = *m_roofFaces[i];
        const TADSGePoint3d c[4] = {f.GetVertex(0), f.GetVertex(1), f.GetVertex(2), f.GetVertex(3)};
        // A roof face is skipped only when the cut lies above all four of its corners.
        if (cut && m_shadowHeight > MaxOfDoubles(4, c[0].z, c[1].z, c[2].z, c[3].z)) continue;
        AcGeVector3d n = (c[1] - c[0]).asVector().crossProduct((c[2] - c[0]).asVector());
        n.normalize();
        glNormal3d(n.x, n.y, n.z);
        // A fourth corner within snap distance of the first marks a triangle, so three corners are
        // sent as GL_TRIANGLES.
        const bool triangle = c[0].Distance(c[3]) < VskGeLib::_DIST_SNAP;
        glBegin(triangle ? GL_TRIANGLES : GL_QUADS);
        for (int v = 0; v < (triangle ? 3 : 4); ++v) glVertex3d(c[v].x, c[v].y, c[v].z);
        glEnd();
    }
}

void CSunSample::DrawCutFaces() {
    // When the cut lies at or below the model bottom, nothing needs clipping, and the caps and
    // roofs go out whole.
    if (m_shadowHeight <= m_modelBottom) {
        DrawCapsAndRoofs(false);
        return;
    }
    // The plane 0x+0y+1z-h=0 is the horizontal plane at the shadow height.
    const QVGePlane cut(0, 0, 1, -m_shadowHeight);
    glBegin(GL_TRIANGLES);
    // Only faces after m_lastWallFace are clipped here; walls come from DrawSlabWalls.
    for (int i = m_lastWallFace + 1; i < m_faceCount; ++i) {
        if (!IsFaceVisible(i)) continue;
        const X3DFaceEX& f = m_faces[i];
        const int n = f.GetVertexCount();
        double lo = f.GetVertex(0).z, hi = lo;
        for (int v = 1; v < n; ++v) {
            lo = std::min(lo, f.GetVertex(v).z);
            hi = std::max(hi, f.GetVertex(v).z);
        }
        // A face wholly at or above the cut goes whole, also one whose lowest corner lies just
        // above it; one crossing the cut sends its part above; one below it sends nothing.
        if (lo >= m_shadowHeight) {
            f.EmitTriangles();
        } else if (lo < m_shadowHeight && m_shadowHeight < hi) {
            TDPtrList<QVGe3DFace> above, below;
            f.SectByPlane(cut, above, below);
            for (int p = 0; p < above.Length(); ++p) {
                X3DFaceEX piece(*above[p]);
                // Each piece takes its parent's normal, so pieces shade like the whole face and
                // skip their own normal computation.
                piece.SetCachedNormal(f.GetFaceNormal());
                piece.EmitTriangles();
            }
        }
    }
    glEnd();
}

bool CSunSample::IsFaceVisible(int i) const {
    // All the face index ranges are inclusive at both ends.
    if (!m_bShowBalconies &&
        ((i >= m_balconyCapFirst && i <= m_balconyCapLast) || (i >= m_balconyWallFirst && i <= m_balconyWallLast)))
        return false;
    if (!m_bShowRoofs && i >= m_roofFirst && i <= m_roofLast) return false;
    return true;
}

bool CSunSample::IsFaceLit(int i) {
    if (!m_litState || !m_faces || i < 0 || i >= m_faceCount) return false;
    // The lit test is run once per face and kept in m_litState while the entry is set.
    if (m_litState[i] == PairUnknown) m_litState[i] = m_faces[i].IsLit(m_sunDir, true) ? PairYes : PairNo;
    return m_litState[i] == PairYes;
}

bool CSunSample::MakePlanarShadowMatrix(const double plane[4], const TADSGePoint3d& dir) {
    const double l[4] = {dir.x, dir.y, dir.z, 0};
    const double k = plane[0] * l[0] + plane[1] * l[1] + plane[2] * l[2];
    // When the light runs along the plane, there is no projection: m_shadowMatrix keeps its old
    // values and false is returned.
    if (std::fabs(k) < kParallel) return false;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m_shadowMatrix[4 * c + r] = static_cast<float>((r == c ? 1.0 : 0.0) - l[r] * plane[c] / k);
    return true;
}

bool CSunSample::SetGroundShadowMatrix(bool cut) {
    // The receiving plane is z = shadow height when cut, and z = 0 otherwise.
    const double plane[4] = {0, 0, 1, cut ? -m_shadowHeight : 0};
    return MakePlanarShadowMatrix(plane, m_sunDir);
}

void CSunSample::DrawShadows() {
    if (m_bAllShadows) {
        DrawAllShadows();
        return;
    }
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    // Cutting is on unless the model bottom exceeds |shadow height|; for example, bottom 0 and
    // height 2 cut, while bottom 5 and height 2 do not.
    const bool cut = !(m_modelBottom > std::fabs(m_shadowHeight));
    if (IsFaceLit(0)) {
        SetGroundShadowMatrix(cut);
        // Step one draws the ground in dim light and sets the stencil to 1 wherever it shows.
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        SetupLights(true);
        SetGroundMaterial();
        DrawGround(cut);
        SetupLights(false);
        // Step two flattens the casters onto the ground with colour and depth off, raising the
        // stencil above 1 where their shadow falls.
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glPushMatrix();
        glMultMatrixf(m_shadowMatrix);
        DrawSlabWalls(cut);
        DrawCutFaces();
        glPopMatrix();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Step three redraws the ground in full light only where the stencil is still 1, which
        // leaves the shadowed parts dim.
        SetGroundMaterial();
        DrawGround(cut);
        glEnable(GL_DEPTH_TEST);
    } else {
        // With the sun below the ground, the ground is drawn once in dim light without the
        // stencil.
        glDisable(GL_STENCIL_TEST);
        SetGroundMaterial();
        DrawGround(cut);
        glEnable(GL_STENCIL_TEST);
    }
    glDisable(GL_STENCIL_TEST);
}

void CSunSample::DrawAllShadows() {
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    const int n = m_faceCount;
    for (int i = 0; i < n; ++i) {
        if (!IsFaceVisible(i)) continue;
        const X3DFaceEX& face = m_faces[i];
        // With the sun below the ground, every visible face is drawn plainly, with no shadow
        // steps.
        if (!IsFaceLit(0)) {
            glDisable(GL_STENCIL_TEST);
            face.Draw(m_materials);
            glEnable(GL_STENCIL_TEST);
            continue;
        }
        TList<Plane> volume;
        // Face 0, the ground, gets no volume; any caster counts for it.
        if (i != 0) face.BuildShadowVolume(volume, m_sunDir);
        face.GetShadowMatrix(m_shadowMatrix, m_sunDir, true);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        SetupLights(true);
        face.Draw(m_materials);
        SetupLights(false);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        if (!IsFaceLit(i)) {
            // With the stencil still at 1 and colour masked, drawing the face raises it
            // everywhere, so step three never lights it.
            face.Draw();   // a face turned from the sun stays in shadow all over
        } else if (m_pairMatrix) {
            glPushMatrix();
            glMultMatrixf(m_shadowMatrix);
            auto shades = [&](int j) {
                // Entry [j·n+i] is read as caster j for receiver i: the caster must be visible,
                // paired, lit, and, for any receiver but the ground, have a corner inside the
                // receiver's volume.
                return IsFaceVisible(j) && m_pairMatrix[static_cast<std::size_t>(j) * n + i] == PairYes && IsFaceLit(j) &&
                       (i == 0 || IsFaceInVolume(volume, m_faces[j]));
            };
            glBegin(GL_QUADS);
            // Face 0 is never a caster; faces up to m_lastQuadFace go out as quads and the rest as
            // triangles.
            for (int j = 1; j <= m_lastQuadFace && j < n; ++j)
                if (shades(j)) m_faces[j].EmitVertices();
            glEnd();
            glBegin(GL_TRIANGLES);
            for (int j = std::max(m_lastQuadFace + 1, 1); j < n; ++j)
                if (shades(j)) m_faces[j].EmitVertices();
            // Cut pieces stored for receiver i cast as well, each judged by its parent's
            // visibility and light and by its own corners.
            if (!m_cutPieces.IsNullAt(i)) {
                TDualPtrList<ChildCutFace>& row = *m_cutPieces.GetRow(i);
                for (row.MoveToFirst(); !row.IsBegin(); row.MoveToNext()) {
                    const ChildCutFace& piece = row.GetCurData();
                    const int k = piece.GetParentIndex();
                    if (IsFaceVisible(k) && IsFaceLit(k) && (i == 0 || IsFaceInVolume(volume, piece))) piece.EmitTriangles();
                }
            }
            glEnd();
            glPopMatrix();
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The receiver is redrawn in full light where the stencil is still 1, just as in the
        // ground pass.
        face.Draw(m_materials);
        glEnable(GL_DEPTH_TEST);
    }
    glDisable(GL_STENCIL_TEST);
}

int CSunSample::GetOutlineVertexCount(int slab, bool balcony) const {
    const TDPtrList<TDbSlab>& list = balcony ? m_balconies : m_slabs;
    if (slab < 0 || slab >= list.Length()) return 0;
    return static_cast<int>(list[slab].GetOutline().size());
}

// The wall under outline edge i runs from the slab's elevation to elevation plus thickness, with
// the last edge closing back to point 0; an edge or slab out of range returns false and leaves
// quad untouched.
bool CSunSample::GetWallQuad(int slab, int edge, TADSGePoint3d quad[4], bool balcony) const {
    const int count = GetOutlineVertexCount(slab, balcony);
    if (edge < 0 || edge >= count) return false;
    const TDbSlab& s = (balcony ? m_balconies : m_slabs)[slab];
    const double t = s.GetThickness(), e = s.GetElevation();
    const TBulgeOutline& outline = s.GetOutline();
    const auto& a = outline[static_cast<std::size_t>(edge)];
    const auto& b = outline[static_cast<std::size_t>((edge + 1) % count)];
    quad[0] = TADSGePoint3d(a.x, a.y, e);
    quad[1] = TADSGePoint3d(b.x, b.y, e);
    quad[2] = TADSGePoint3d(b.x, b.y, e + t);
    quad[3] = TADSGePoint3d(a.x, a.y, e + t);
    return true;
}
