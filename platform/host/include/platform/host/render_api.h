#pragma once
// The render module's API as the host's SDK declares it: the service the module registers, its
// one entry point, the operations that entry answers and the request record of one render
// material with its colour and map records. A client binds the entry through the service
// dictionary (rxservice.h); the entry takes an operation, a request list and a place for the
// answer list, and answers 0 or the module's own error code.
//
// Texts in the records are wide C-heap strings (host_strdup, freed with free) that the record owns; entity and
// selection-set names are the host's ads_name (two pointer-sized words).
#include "platform/host/resbuf.h"

/// The service the render module registers when it is loaded.
inline constexpr const ACHAR* kRenderServiceName = L"RENDER_SERVICES";
/// The symbol of the module's entry point.
inline constexpr const ACHAR* kRenderEntrySymbol = L"avApiEntryPoint";

/// The entry point: `operation` with the request list `request` (may be null); the answer list, if
/// any, goes to `*answer` (the caller releases it with acutRelRb). 0 on success, else the module's
/// error code (operation 17 gives its text).
extern "C" typedef int (*AvApiEntryPointFn)(int operation, resbuf* request, resbuf** answer);

/// Operations of the entry point.
enum AvApiOperation {
    kAvMaterialRequest = 0,     // define, read, rename, list, attach and detach materials
    kAvLibraryRequest = 3,      // material library files
    kAvPreferenceRequest = 7,   // render preferences
    kAvErrorText = 17,          // (short code) -> (text)
    kAvBeginRequests = 19,      // begins a series of requests
    kAvMaterialQuery = 20,      // which material an entity, colour or layer shows
};

/// Material kinds.
enum AvMaterialKind { kAvStandard = 0, kAvWood = 1, kAvGranite = 2, kAvMarble = 3 };

/// A colour: kind 0 RGB (r, g, b), kind 1 HLS (h as a fraction of a turn, l, s). Valid when the
/// kind is 0 or 1 and each value lies in 0..1, or when all three values are -1 (the module's own).
struct AvColor {
    int kind;
    double value[3];
};

/// Bits of AvRmatMap::flags.
enum AvMapFlag {
    kAvMapFile = 0x01, kAvMapBlend = 0x02, kAvMapProjection = 0x04, kAvMapVector1 = 0x08,
    kAvMapVector2 = 0x10, kAvMapValue = 0x20, kAvMapOptions = 0x40,
};

/// One texture or bump map.
struct AvRmatMap {
    ACHAR* file_name;     // owned
    double blend;         // 0..1
    int projection;       // sent as a short
    double vector1[3];
    double vector2[3];
    double map_value;     // 0..1
    int option_bits;      // 0..3, its two bits sent as two shorts
    int flags;            // AvMapFlag bits of the fields set
};

/// Fields of the four material kinds; bits of AvRmatParam::kind_flags in the comments.
struct AvStandardBlock {
    AvColor diffuse;          // 0x01
    double diffuse_value;     // 0x02, 0..1
    AvRmatMap diffuse_map;    // 0x04
    AvColor ambient;          // 0x08
    double ambient_value;     // 0x10, 0..1
    double value_b;           // 0x20, 0..1
    AvRmatMap map_c;          // 0x40
    double value_c;           // 0x80, > 0
};
/// Bits of AvRmatParam::kind_flags for a STANDARD block.
enum AvStandardFlag {
    kAvStdDiffuse = 0x01, kAvStdDiffuseValue = 0x02, kAvStdDiffuseMap = 0x04, kAvStdAmbient = 0x08,
    kAvStdAmbientValue = 0x10, kAvStdValueB = 0x20, kAvStdMapC = 0x40, kAvStdValueC = 0x80,
};
struct AvWoodBlock {
    AvColor first;            // 0x01
    AvColor second;           // 0x02
    double w1;                // 0x04, 0..1
    double w2;                // 0x08, 0..100
    double w3;                // 0x10, 0..1
    double w4;                // 0x20, 0..1
    double w5;                // 0x40, > 0
};
struct AvGraniteBlock {
    AvColor first;            // 0x01
    double g1;                // 0x02, 0..1
    AvColor second;           // 0x04
    double g2;                // 0x08, 0..1
    AvColor third;            // 0x10
    double g3;                // 0x20, 0..1
    AvColor fourth;           // 0x40
    double g4;                // 0x80, 0..1
    double g5;                // 0x100, 0..1
    double g6;                // 0x200, >= 0
};
struct AvMarbleBlock {
    AvColor first;            // 0x01
    AvColor second;           // 0x02
    int m1;                   // 0x04, 0..100, sent as a short
    double m2;                // 0x08, 0..1
    double m3;                // 0x10, 0..1
};
/// The kind block: the member of the record's material kind is the one in use.
union AvKindBlock {
    AvStandardBlock standard;
    AvWoodBlock wood;
    AvGraniteBlock granite;
    AvMarbleBlock marble;
};

/// Bits of AvRmatParam::flags: the fields a caller filled, or what an answer filled in.
enum AvRmatFlag {
    kAvKind = 0x0001, kAvName = 0x0002, kAvColorIndex = 0x0004, kAvSelectionSet = 0x0008,
    kAvLayerName = 0x0010, kAvSecondText = 0x0020, kAvBumpMap = 0x0040, kAvMirror = 0x0080,
    kAvSpecularColor = 0x0100, kAvSpecularValue = 0x0200, kAvSpecularMap = 0x0400, kAvValueA = 0x0800,
    kAvAnswerList = 0x1000, kAvKindBlock = 0x2000, kAvEntityName = 0x4000, kAvAttachedColor = 0x8000,
};

/// One render-material request. Construction sets request type 8 (a bare call), kind STANDARD,
/// no texts, attached colour 2, every map empty and the flags words 0; it allocates nothing. The
/// record owns its texts, the file names of its maps and its answer list, and frees them when it
/// is released (see ~AvRmatParam).
struct AvRmatParam {
    AvRmatParam();
    /// Frees the texts, the answer list and the maps' file names. With kAvKindBlock set, a kind
    /// other than STANDARD first shows "Unstandard material is not supported".
    ~AvRmatParam();
    AvRmatParam(const AvRmatParam&) = delete;
    AvRmatParam& operator=(const AvRmatParam&) = delete;

    int request_type;          // 0..10
    int material_kind;         // AvMaterialKind
    ACHAR* name;
    int color_index;           // host colour number: attach, detach and query by colour
    ads_name selection_set;    // attach and detach by selection
    ads_name entity_name;      // query by entity
    ACHAR* layer_name;
    ACHAR* second_text;
    AvRmatMap bump_map;
    int mirror;                // its low 16 bits are sent
    AvColor specular;
    double specular_value;     // 0..1
    AvRmatMap specular_map;    // only its file name and blend travel
    double value_a;            // 0..1
    resbuf* answer;            // kept by list and "R" requests
    int attached_color_index;  // written by the query by entity
    AvKindBlock kind_block;
    int kind_flags;            // bits of the kind block's fields
    int flags;                 // AvRmatFlag
};

/// A map with no file name and every value at zero.
void AvInitMap(AvRmatMap& map);
/// Frees a map's file name and clears its file-name bit.
void AvReleaseMap(AvRmatMap& map);

/// Bits of RenderLibraryRequest::flags.
enum RenderLibraryFlag { kLibFirstText = 0x01, kLibSecondText = 0x02, kLibAnswerList = 0x04 };

/// One request on the module's material libraries (operation 3). Both texts and the answer list
/// are owned by the record (C heap, host_strdup) and freed when it is released; the second text is
/// also written back by some answers.
struct RenderLibraryRequest {
    RenderLibraryRequest() = default;
    ~RenderLibraryRequest();
    RenderLibraryRequest(const RenderLibraryRequest&) = delete;
    RenderLibraryRequest& operator=(const RenderLibraryRequest&) = delete;

    int type = 0;                  // 0..8
    ACHAR* first_text = nullptr;   // the material name
    ACHAR* second_text = nullptr;  // the library file
    resbuf* answer = nullptr;
    int flags = 0;                 // RenderLibraryFlag
};

/// Choices of RenderPrefRequest.
enum RenderAcmap { kAcmapAcad = 0, kAcmapFold = 1, kAcmapNoFold = 2 };
enum RenderDest { kDestFramebuffer = 0, kDestHardcopy = 1, kDestFile = 2 };
enum RenderType { kRenderArender = 0, kRenderAscan = 1, kRenderAray = 2 };
/// The eight toggles, in this order; bit 1 << index in RenderPrefRequest::toggle_mask.
enum RenderToggle {
    kToggleSmooth, kToggleMerge, kToggleFinish, kToggleShadow, kToggleSkipRdlg, kToggleCropWindow,
    kToggleSyncDatabase, kToggleCache, kToggleCount
};
/// Bits of RenderPrefRequest::flags.
enum RenderPrefFlag {
    kPrefAcmap = 0x01, kPrefDest = 0x02, kPrefIcon = 0x04, kPrefRenderType = 0x08, kPrefR1 = 0x10,
    kPrefR2 = 0x20, kPrefR3 = 0x40, kPrefR4 = 0x80, kPrefR5 = 0x100, kPrefR6 = 0x200, kPrefR7 = 0x400,
    kPrefR8 = 0x800, kPrefR9 = 0x1000, kPrefR10 = 0x2000, kPrefR11 = 0x4000, kPrefSelect = 0x8000,
    kPrefSmoothAngle = 0x10000, kPrefSubsample = 0x20000, kPrefToggles = 0x40000,
};

/// One request on the module's render preferences (operation 7). Plain values only.
struct RenderPrefRequest {
    int type = 0;               // 0 set preferences, 1 set render options, 2 list, 3 bare call
    int acmap = 0;              // RenderAcmap
    int dest = 0;               // RenderDest
    double icon_scale = 0;
    int render_type = 0;        // RenderType
    short r1 = 0;               // 0..1
    short r2 = 1;               // 1..5
    short r3 = 1;               // 1..3
    double r4 = 0, r5 = 0;      // 0 or more
    int r6 = 0, r7 = 0, r8 = 0; // 0 or 1
    double r9 = 0;              // 0..1
    short r10 = 0;              // 0 or more
    double r11 = 0;             // 0..1
    int select = 0;             // non-zero "ASK", zero "ALL"
    double smoothing_angle = 45;// greater than 0
    int subsample = 1;          // 1..8
    int toggles[kToggleCount] = {};
    int toggle_mask = 0;
    int flags = 0;              // RenderPrefFlag
};
