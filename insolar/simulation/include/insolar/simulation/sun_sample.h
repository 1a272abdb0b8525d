#pragma once
// The view of the 3D shadow simulation and its scene: the drawing's slab buildings, balconies,
// windows and 3D models collected in metres, the one face array built from them, and the
// face-pair matrix of the all-shadows mode (which face can shade which, with the pieces of faces
// that cross each other's planes); the OpenGL window on a dialog's static control with its
// camera (mouse, wheel and arrow keys), the sky picture and the stencil-shadow frames.
#include "insolar/simulation/sim_face.h"
#include "insolar/simulation/sky_picture.h"
#include "insolar/shell/ui/view_drag.h"
#include "insolar/shell/ui/view_walk.h"

#include "nexcore/arch_entities.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdualptrlist.h"
#include "nexcore/tsqptable.h"
#include "platform/mfc/ui/wnd.h"

#include "platform/gl/wgl.h"

#include <cstdint>
#include <string>
#include <vector>

class TPickEntSet;

/// One candidate pixel format of the view's window.
struct CPixelFormatMask {
    int nIndex = 0;
    BYTE cColorBits = 0;
    BYTE cAccumBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
};

/// Ranks candidate formats: negative when a comes first, positive when b does, 0 when they tie.
/// Keys in turn: colour bits against 32, accumulation bits against 64, depth bits against 32. On a
/// key a value equal to the target comes first, then values below it (larger first), then values
/// above it (smaller first). A total order.
int PixelFormatCompare(const CPixelFormatMask* a, const CPixelFormatMask* b);
/// The best of `formats` (format i + 1 is entry i) for the view: generic, not accelerated, double
/// buffered RGBA window formats of the main plane with at least 8 colour, depth and accumulation
/// bits and at least 2 stencil bits, ranked by PixelFormatCompare; 0 when none qualifies.
int SelectPixelFormat(const std::vector<PIXELFORMATDESCRIPTOR>& formats);


/// Entries of the face-pair matrix.
enum TFacePairEntry : unsigned char {
    PairNo = 0,        ///< cannot shade (or not as a whole face)
    PairYes = 1,       ///< can shade
    PairUnknown = 2,   ///< not computed yet
};

/// A window sill of the simulation: the straight segment along the sill, with the window height
/// (m) as its bulge value.
class TSillSegment : public QVGeCurveSegment {
public:
    TSillSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double bulge)
        : QVGeCurveSegment(start, end), bulge_(bulge) {}
    double GetBulgeValue() const { return bulge_; }

private:
    double bulge_;
};

class CSunSample : public CWnd {
public:
    CSunSample();
    ~CSunSample() override;
    CSunSample(const CSunSample&) = delete;
    CSunSample& operator=(const CSunSample&) = delete;

    // ---- the view's window
    /// Sets `m_sunDir` to `dir`, normalised, and marks every face's lit state to be computed again.
    /// Does not repaint.
    void SetSunVector(const TADSGePoint3d& dir);
    /// The shadow mode; repaints when the window exists.
    void SetAllShadows(bool on);
    /// The height of the cut and receiving plane; repaints when the window exists.
    void SetShadowHeight(double h);
    /// Looks at the whole model from the south.
    void FitView();
    /// Viewport, projection and look-at for a client area of cx × cy pixels.
    void SetCamera(int cx, int cy);
    /// SetCamera with the current client size, then repaints.
    void RefreshCamera();
    /// Whether the window has a working rendering context.
    bool HasContext() const { return m_hRC != nullptr && !m_contextFailed; }
    /// One frame into the back buffer (the paint handler swaps it in).
    void Render();

    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- rendering
    void SetupLights(bool shadowPass);
    void SetGroundMaterial();
    void SetWallMaterial();
    void SetCapMaterial();
    void SetGlassMaterial();
    void DrawGround(bool cut);
    void DrawSlabWalls(bool cut);
    void DrawWindows(bool cut);
    void DrawCapsAndRoofs(bool cut);
    void DrawCutFaces();
    void DrawShadows();
    void DrawAllShadows();
    bool IsFaceVisible(int i) const;
    bool IsFaceLit(int i);
    /// `m_shadowMatrix` = the projection along `dir` onto the plane A·x + B·y + C·z + D = 0; false
    /// (the matrix kept) when dir runs parallel to the plane (|P·L| < 1e-12).
    bool MakePlanarShadowMatrix(const double plane[4], const TADSGePoint3d& dir);
    /// The projection onto z = m_shadowHeight (cut) or z = 0.
    bool SetGroundShadowMatrix(bool cut);
    /// Walls of entry `slab` of the slabs (or balconies).
    int GetOutlineVertexCount(int slab, bool balcony) const;
    /// The uncut wall quadrilateral of an outline edge; false (quad untouched) for no such edge.
    bool GetWallQuad(int slab, int edge, TADSGePoint3d quad[4], bool balcony) const;

    /// Collects the model again and rebuilds the scene; the result of BuildScene.
    bool UpdateModel();
    /// Asks which models to show ("\n请选择需要显示的日照模型<全选>:"; nothing picked means all of
    /// them) and refills the model lists, the ground face and the extents, in metres. Always true.
    bool CollectModel();
    /// Rebuilds the face array from the model lists: the ground at 0, walls upward from 1, roof
    /// quadrilaterals after them, triangles downward from the end; materials, lit states and the
    /// pieces table afresh. Frees the face-pair matrix; with the all-shadows mode on it is made
    /// again when the face limit allows, else the mode goes off. Always true.
    bool BuildScene();
    /// True when the face-pair matrix exists or could be made: entries (0, i) and the diagonal 0,
    /// the rest unknown. A scene above the face limit of config.ini, or one whose matrix cannot be
    /// allocated, shows the face-limit message and gives false.
    bool CheckFaceLimit();
    void FreeFacePairMatrix();
    /// Whether face j can shade face i as a whole face; an unknown entry is computed first (a
    /// decided pair settles both directions; crossing faces leave their pieces in m_cutPieces).
    bool TestFacePair(int j, int i);
    /// Fills the entries (j, i) of every shading face j (the ground never shades) for receiving face i.
    /// Both do nothing (false) while there is no matrix.
    void ComputeFacePairRow(int i);

    /// Entry (j, i) of the face-pair matrix: whether face j can shade face i.
    unsigned char PairEntry(int j, int i) const { return m_pairMatrix[static_cast<std::size_t>(j) * m_faceCount + i]; }

    // Index ranges of the face array (inclusive; an empty range has first = last + 1).
    int m_lastWallFace = -1;
    int m_lastQuadFace = -1;
    int m_roofFirst = 0, m_roofLast = -1;
    int m_balconyWallFirst = 0, m_balconyWallLast = -1;
    int m_balconyCapFirst = 0, m_balconyCapLast = -1;
    int m_faceCount = -1;
    int m_materialCount = 10;
    FaceMaterial* m_materials = nullptr;
    bool m_bAllShadows = false;
    bool m_bShowRoofs = true;
    bool m_bShowBalconies = true;
    X3DFaceEX* m_faces = nullptr;
    /// N·N bytes, entry (j, i) at j·N + i; null while the all-shadows mode has none.
    unsigned char* m_pairMatrix = nullptr;
    /// N bytes: 2 to be computed, 1 lit, 0 not lit.
    unsigned char* m_litState = nullptr;
    /// Row i: pieces of faces cut by face i's plane that can shade face i, with their parents.
    TSqPTable<TDualPtrList<ChildCutFace>> m_cutPieces{0, 10};
    double m_shadowHeight = 0;
    double m_modelTop = 0;
    double m_modelBottom = 0;
    QVGe3DFace m_groundFace;
    TDPtrList<TDbSlab> m_slabs;
    TDPtrList<QVGeTriangle> m_slabCaps;
    TDPtrList<TDbSlab> m_balconies;
    TDPtrList<QVGeTriangle> m_balconyCaps;
    TDPtrList<QVGe3DFace> m_roofFaces;
    /// Window sills; a segment's bulge value carries the window height (m).
    TDPtrList<TSillSegment> m_windows;
    TADSGePoint3d m_sunDir{0, 0, 0};
    TADSGePoint3d m_extMin{0, 0, 0};
    TADSGePoint3d m_extMax{0, 0, 0};

    /// Planar shadow projection, column-major.
    float m_shadowMatrix[16] = {};
    TADSGePoint3d m_eye{0, 0, 0};
    TADSGePoint3d m_target{0, 0, 0};
    TADSGePoint3d m_up{0, 0, 1};
    HGLRC m_hRC = nullptr;
    /// The view's own device context (GetDC at attaching, released when the window goes).
    CDC* m_pDC = nullptr;
    int m_skyWidth = 0;
    int m_skyHeight = 0;
    int m_skyBytes = 0;
    unsigned char* m_skyBits = nullptr;
    HCURSOR m_hPanCursor = nullptr;
    HCURSOR m_hIdleCursor = nullptr;
    HCURSOR m_hLookCursor = nullptr;
    bool m_bPanning = false;
    bool m_bLooking = false;
    POINT m_lastPoint{0, 0};
    POINT m_lookPoint{0, 0};

    static constexpr UINT kPanCursor = 1478, kIdleCursor = 1194, kLookCursor = 159;

protected:
    void PreSubclassWindow() override;
    /// Chooses and sets the window's pixel format: one with at least 2 stencil bits (8 asked for).
    BOOL ChoosePixelFormat(HDC dc);
    /// Creates, selects and initialises the rendering context.
    BOOL CreateContext(HDC dc);

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    void free_scene();
    void load_sky();
    /// Once per view: the context could not be made, nothing will be drawn.
    void report_context_failure();
    view_walk::DragState drag() {
        return {m_bLooking, m_bPanning, m_lastPoint, m_lookPoint, m_hLookCursor, m_hPanCursor, m_hIdleCursor};
    }
    bool m_contextFailed = false;
};

/// The process-wide flag that keeps a paint arriving while a frame is drawn from drawing again.
extern int g_sunSamplePainting;

/// Removes from `set` every entity that `selection` does not hold.
void RestrictToSelection(TPickEntSet& set, const TPickEntSet& selection);

/// The face-limit message, filled with the scene's face count and the limit. It names the
/// config.ini section and key of the limit (read by LoadSunConfig): no dialog here sets it.
inline constexpr const wchar_t* kFaceLimitMessage =
    L"建筑物规模过大，如确需三维阴影仿真，请调大config.ini中[分析/日照仿真]的“日照仿真最大规模（面数）”。\n"
    L"当前面数=%d; 最大允许面数=%d";
