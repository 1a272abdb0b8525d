// Glass types and their loading from glass.dbf.
#include "insolar/reflection/glass_type.h"

#include "dbf/recordset.h"
#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"

#include <cmath>
#include <string>

TPDList<TGlassType> g_GlassTypeList(0);
double g_dGlareThreshold = 7000;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kSunIlluminance = 100000;   // lx of direct sunlight taken for mirrored light
}  // namespace

double TGlassType::GetReflectLuminance(double angle) const {
    // At angle 0 with reflectance 0.2: 100000 × 1 × 0.2 / π ≈ 6366, below the default threshold of
    // 7000, so IsGlare is false.
    return ((kSunIlluminance * std::cos(angle)) * m_dReflectance) / kPi;
}

bool TGlassType::IsGlare(double angle) const { return GetReflectLuminance(angle) >= g_dGlareThreshold; }

void LoadGlassTypes() {
    g_GlassTypeList.Clear();
    std::wstring path;
    if (!VskExport::FindFile(L"glass.dbf", path)) {
        g_GlassTypeList.AddTail(new TGlassType(L"普通玻璃", 0, L""));
        g_GlassTypeList.AddTail(new TGlassType(L"全反射玻璃", 1, L""));
        return;
    }
    // Only read: an installed library the user may not write opens as well.
    DbfTableHolder holder;
    holder.m_nOpenMode = 1;
    DbfTable* table = holder.Open(path.c_str());
    // A table that cannot open leaves the list empty, without even the built-in types.
    if (!table) {
        acutPrintf(L"\n%ls: %ls\n", path.c_str(), platform::win::widen(holder.last_error()).c_str());
        return;
    }
    for (table->First(TRUE); !table->IsEOF(); table->Next(TRUE)) {
        CString name, reflectance, remark;
        table->GetFieldStringByName(L"名称", &name);
        table->GetFieldStringByName(L"反射率", &reflectance);
        table->GetFieldStringByName(L"备注", &remark);
        g_GlassTypeList.AddTail(new TGlassType(name, _wtof(reflectance), remark));
    }
    table->CloseTable();
}

TGlassType* FindGlassType(const wchar_t* name) {
    for (g_GlassTypeList.MoveToFirst(); !g_GlassTypeList.IsOut(); g_GlassTypeList.MoveToNext()) {
        TGlassType* type = g_GlassTypeList.GetCurData();
        // A null name matches only a type whose name is empty.
        if (type && type->m_strName.Compare(name ? name : L"") == 0) return type;
    }
    return nullptr;
}
