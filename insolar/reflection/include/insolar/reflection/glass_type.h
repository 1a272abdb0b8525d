#pragma once
// Glass types: the reflectance of a curtain wall's glass by name, the program-wide list of them
// loaded from the library glass.dbf, the lookup by name and the luminance of mirrored sunlight.
#include "nexcore/tpdlist.h"
#include "platform/mfc/cstring.h"

/// One glass type: its name (the key curtain walls store, compared exactly), the share of light it
/// mirrors and a free remark.
class TGlassType {
public:
    TGlassType() = default;
    TGlassType(const wchar_t* name, double reflectance, const wchar_t* remark)
        : m_strName(name), m_dReflectance(reflectance), m_strRemark(remark) {}

    /// Luminance in cd/m2 of sunlight mirrored at the angle of incidence `angle` (radians):
    /// 100000 · cos(angle) · reflectance / pi. 90 degrees or more gives 0 or less.
    double GetReflectLuminance(double angle) const;
    /// Whether that luminance reaches g_dGlareThreshold; a luminance that is not a number is none.
    bool IsGlare(double angle) const;

    /// Order by name (the list's sorts need one; the library keeps its own order).
    bool operator<(const TGlassType& other) const { return m_strName.Compare(other.m_strName) < 0; }
    bool operator>(const TGlassType& other) const { return other < *this; }

    CString m_strName;
    double m_dReflectance = 0;
    CString m_strRemark;
};

/// The glass types in library order, owned by the list. Rebuilt by LoadGlassTypes and by a save of
/// the library; pointers into it are valid until the next rebuild.
extern TPDList<TGlassType> g_GlassTypeList;
/// Luminance in cd/m2 from which mirrored light counts as glare: 7000.
extern double g_dGlareThreshold;

/// Rebuilds g_GlassTypeList from glass.dbf on the support path, skipping deleted records: without
/// a glass.dbf the two built-in types "普通玻璃" (0) and "全反射玻璃" (1); a glass.dbf that does not open
/// (unreadable, not writable, damaged) leaves the list empty and says why on the command line.
void LoadGlassTypes();
/// The first glass type named `name` exactly (case counts), or null.
TGlassType* FindGlassType(const wchar_t* name);
