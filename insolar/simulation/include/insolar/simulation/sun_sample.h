#pragma once
// The view of the 3D shadow simulation and its scene: the drawing's slab buildings, balconies,
// windows and 3D models collected in metres, the one face array built from them, and the
// face-pair matrix of the all-shadows mode (which face can shade which, with the pieces of faces
// that cross each other's planes). The view's window, camera and painting build on this.
#include "insolar/simulation/sim_face.h"

#include "nexcore/arch_entities.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"
#include "nexcore/tdualptrlist.h"
#include "nexcore/tsqptable.h"
#include "platform/mfc/ui/wnd.h"

#include <cstdint>

class TPickEntSet;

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

private:
    void free_scene();
};

/// Removes from `set` every entity that `selection` does not hold.
void RestrictToSelection(TPickEntSet& set, const TPickEntSet& selection);

/// The face-limit message, filled with the scene's face count and the limit.
inline constexpr const wchar_t* kFaceLimitMessage =
    L"建筑物规模过大，如确需三维阴影仿真，请调整系统设置中仿真规模限制。\n当前面数=%d; 最大允许面数=%d";
