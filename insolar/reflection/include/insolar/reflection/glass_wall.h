#pragma once
// Curtain walls as mirrors: a curtain wall of the drawing as a list of glass faces, the regions
// of a horizontal plane that sunlight mirrored by the glass reaches less what the model's
// buildings and obstructions shade, and the selections that put curtain walls into an analysis
// model.
//
// The curtain-wall operations of the analysis model and the selector live here, as functions
// that take the model or selector first: the core that defines those classes cannot reach the
// curtain walls, which it only holds and deletes (through its deleter hook, set by every wall
// made here).
#include "nexcore/ge_face.h"
#include "nexcore/ge_region.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/wcstring.h"

class AcDbRegion;
class TGlassType;
class TShadowSource;
class TSunBuilding;
class TSunBuildingEx;
class TSunModelSelector;

/// Prompts of the curtain-wall selections.
inline constexpr const wchar_t* kPromptNumberedCurtainWalls = L"\n请选择已编号的幕墙模型:";
inline constexpr const wchar_t* kPromptCurtainWalls = L"\n请选择幕墙模型:";
inline constexpr const wchar_t* kPromptObstacles = L"\n请选择遮挡物<空选>:";

/// One mirror of a curtain wall. Directions are those in which sunlight travels (z < 0 while the
/// sun is up), as TSunAnaParam::GetSunVector gives them; regions are plan regions of the plane at
/// the analysis height.
class TGlassFace {
public:
    /// Takes `surface` (may be null: the face then contributes nothing).
    explicit TGlassFace(QVGeSurface3D* surface = nullptr) : Surface(surface) {}
    virtual ~TGlassFace();
    TGlassFace(const TGlassFace&) = delete;
    TGlassFace& operator=(const TGlassFace&) = delete;

    /// The regions the face lights, appended to `out`: the light of the part of the glass the sun
    /// reaches past the model's buildings and obstructions (their shadow on the glass, from farther
    /// than the window offset in front of it), less the shade they cast in the mirrored light.
    /// False (nothing appended) without a surface, while the sun is down, or when the face mirrors
    /// no light onto the plane (above or below it).
    bool GetReflectRegion(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                          TDPtrList<QVGeRegion2D>& out);
    /// GetReflectRegion for every direction of `directions`, united, appended to `out`.
    void GetReflectRegionOnPath(TDPtrList<TADSGePoint3d>& directions, double height, TSunBuildingEx& model,
                                TDPtrList<QVGeRegion2D>& out);
    /// The united shade of every building, then every obstruction, of the model.
    void ProjectModel(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                      TDPtrList<QVGeRegion2D>& out);
    /// The united shade of the building's roof and walls (its floor casts none).
    void ProjectBuilding(const TADSGePoint3d& direction, double height, const TSunBuilding& building,
                         TDPtrList<QVGeRegion2D>& out);
    /// The united shade of the obstruction's faces.
    void ProjectShadowSource(const TADSGePoint3d& direction, double height, TShadowSource& source,
                             TDPtrList<QVGeRegion2D>& out);

    QVGeSurface3D* Surface = nullptr;   // owned
    /// A planar piece of a curved face that the wall's next face continues: the curve lights the
    /// plane between their regions too (GetGlassReflectRegion).
    bool JoinsNext = false;
};

/// A curtain wall of the drawing. Kept by the selections only when it has faces.
class TSunGlassWall {
public:
    /// Builds the wall from one object: a wall object gives its face (arcs in planar pieces of
    /// SunDivPrec), a closed outline with height one face per segment, anything else the 3D faces
    /// of its model. An object that cannot be opened gives empty texts and no face.
    explicit TSunGlassWall(TEntitySet entity);
    ~TSunGlassWall();
    TSunGlassWall(const TSunGlassWall&) = delete;
    TSunGlassWall& operator=(const TSunGlassWall&) = delete;

    /// Wraps `surface` (taken) into a new glass face at the end of Faces.
    void AddFace(QVGeSurface3D* surface);
    /// Label order of the walls' numbers (VskExport::UCmpLabel), for TDPtrList::QuickSort.
    static int CompareNumber(const TSunGlassWall* a, const TSunGlassWall* b);

    /// The united regions of all faces (each cut by the model's shade), appended to `out`.
    void GetReflectRegions(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                           TDPtrList<QVGeRegion2D>& out);
    /// Each face's united regions over the directions, appended straight to `out`.
    void GetReflectRegionsOnPath(TDPtrList<TADSGePoint3d>& directions, double height, TSunBuildingEx& model,
                                 TDPtrList<QVGeRegion2D>& out);

    TWCString GlassType{256};    // first string of "_VSK_TLEA"
    TWCString Number;            // second string of "_VSK_TLEA"
    TWCString BuildingName;      // first string of "_INSOLAR"
    TWCString GroupName;         // second string of "_INSOLAR"
    TDPtrList<TGlassFace> Faces{1};
    TDPtrList<QVGeRegion2D> Regions{1};        // grown by GetGlassReflectRegion
    TDPtrList<AcDbRegion> RegionEntities{1};   // made by FlattenReflectRegions; in no database
};

/// Adds the regions the wall lights in `direction`, without obstructions, to its own Regions and
/// unites them: called once per time step, Regions becomes the area lit over the span.
void GetGlassReflectRegion(TSunGlassWall& wall, const TADSGePoint3d& direction, double height);
/// Rebuilds the wall's RegionEntities from its Regions, put at elevation 0.
void FlattenReflectRegions(TSunGlassWall& wall);

// Curtain-wall operations of the analysis model.

/// The model's obstructions as planar faces (TSunBuildingEx::GetObstacleFaces) into `obstacles`,
/// and every glass face of its curtain walls in planar pieces into `glass`.
void GetObstacleAndGlassFaces(TSunBuildingEx& model, TDPtrList<QVGePFace3D>& glass, TDPtrList<QVGePFace3D>& obstacles);
/// Every glass face in planar pieces into `faces`, and for each piece its wall's glass type (null
/// when the library has no such name) into `types`, which does not own them: piece i has type i.
void GetGlassFacesWithType(TSunBuildingEx& model, TDPtrList<QVGePFace3D>& faces, TDPtrList<TGlassType>& types);
/// The united regions all curtain walls of the model light, each wall's light cut by the shade of
/// every building and obstruction of the model, appended to `out`.
void GetReflectRegions(TSunBuildingEx& model, const TADSGePoint3d& direction, double height,
                       TDPtrList<QVGeRegion2D>& out);
/// The same over a list of directions, united.
void GetReflectRegionsOnPath(TSunBuildingEx& model, TDPtrList<TADSGePoint3d>& directions, double height,
                             TDPtrList<QVGeRegion2D>& out);

// Curtain-wall selections of the selector (host result codes, RTNORM when done).

/// Selects curtain-wall models (only those with curtain-wall data when `numbered_only`); every
/// object becomes a curtain wall when it has faces, and a building or else an obstruction too.
int SelectCurtainWalls(TSunModelSelector& selector, TDPtrList<TSunBuilding>& buildings,
                       TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls, bool numbered_only);
/// SelectCurtainWalls (without the added and subtracted sets), then the obstructions: any building
/// model object not among the curtain walls. An empty obstruction selection is accepted; a
/// cancelled one gives RTCAN.
int SelectCurtainWallsAndObstacles(TSunModelSelector& selector, TDPtrList<TSunBuilding>& buildings,
                                   TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls,
                                   bool numbered_only);
