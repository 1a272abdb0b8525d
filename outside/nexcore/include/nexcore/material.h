#pragma once
// CMaterialData: one render material as the material libraries, the material editor and the
// preview hold it. Texts are ANSI (GBK); colours and factors are floats from 0 to 1.
#include <string>

struct AvRmatParam;

/// One texture map of a material (diffuse, specular or bump). An empty file name means no map.
struct TMaterialMap {
    /// Bits of the flag word, as the texture-mapping dialog sets them.
    static constexpr int kAutoAxis = 1;     // "使用自动轴"
    static constexpr int kCrop = 2;         // "修剪" (cleared: "平铺")
    static constexpr int kObjectScale = 4;  // "对象比例" (cleared: "固定尺寸")

    std::string file;
    float blend = 1.0f;
    float size_u = 1.0f;
    float size_v = 1.0f;
    float offset_u = 0.0f;
    float offset_v = 0.0f;
    int flags = 0;

    bool IsEmpty() const { return file.empty(); }
    friend bool operator==(const TMaterialMap&, const TMaterialMap&) = default;
};

struct TMaterialColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    friend bool operator==(const TMaterialColor&, const TMaterialColor&) = default;
};

class CMaterialData {
public:
    std::string name;
    /// The category path of the material's row ("class"): levels joined with '\'.
    std::string category;
    /// The standard item the material stands for, and its number (the order of a library).
    std::string item;
    int id = 0;
    /// The 0-based row of the material in its library file; -1 before it was read or written.
    int row = -1;
    /// The library file the material came from.
    std::string library;

    TMaterialColor ambient{0.2f, 0.2f, 0.2f};
    float ambient_factor = 1.0f;
    TMaterialColor diffuse{0.8f, 0.8f, 0.8f};
    float diffuse_factor = 1.0f;
    TMaterialColor specular{1.0f, 1.0f, 1.0f};
    float specular_factor = 0.0f;
    TMaterialColor emission{};
    float emission_factor = 0.0f;
    float roughness = 0.5f;
    float transparency = 0.0f;
    /// The real size of the preview's sample object, in drawing units.
    float sample_size = 1000.0f;
    int flags = 0;

    TMaterialMap dif_map;
    TMaterialMap spe_map;
    TMaterialMap bum_map;

    void SetDifColor(const TMaterialColor& color, float value) { diffuse = color, diffuse_factor = value; }
    void SetAmbColor(const TMaterialColor& color, float value) { ambient = color, ambient_factor = value; }
    void SetSpeColor(const TMaterialColor& color, float value) { specular = color, specular_factor = value; }
    void SetDifMap(const TMaterialMap& map) { dif_map = map; }
    void SetSpeMap(const TMaterialMap& map) { spe_map = map; }
    void SetBumMap(const TMaterialMap& map) { bum_map = map; }
    bool HasBumMap() const { return !bum_map.IsEmpty(); }

    /// Fills a request record of the render module with this material as a STANDARD material:
    /// name, diffuse and ambient colours with their factors, specular colour and factor, the three
    /// maps, roughness (value A), transparency (value B), the sample size (value C) and the flags
    /// (mirror flag), with the bits of every field filled. The request type is left to the
    /// caller. False, the record unchanged, when the name is empty or not GBK text.
    ///
    /// A map travels as its file name, blend, the flag word (projection) and the size and offset
    /// (the two vectors); of the specular map only the file name and blend travel. Emission,
    /// category, item, number, row and library are not render-material fields.
    bool ConvertTo(AvRmatParam* param) const;
    /// Takes back what ConvertTo writes from a record read from the render module: every field
    /// whose bit is set; a map whose bit is clear becomes empty. A colour the module keeps as its
    /// own (all -1) leaves the colour unchanged. False, the material unchanged, for a kind other
    /// than STANDARD.
    bool ConvertFrom(const AvRmatParam* param);
    /// Makes sure the current drawing has a render material of this name, defining a bare
    /// STANDARD material through the render module when it has none (callers then redefine it).
    /// False when the render module cannot be reached or refuses.
    bool DbCreate() const;

    /// Orders for TDPtrList::QuickSort (> 0: a belongs after b). By item text (multibyte byte
    /// order), then number; by number, then row.
    static int SortByItem(const CMaterialData* a, const CMaterialData* b);
    static int SortByID(const CMaterialData* a, const CMaterialData* b);

    friend bool operator==(const CMaterialData&, const CMaterialData&) = default;
};
