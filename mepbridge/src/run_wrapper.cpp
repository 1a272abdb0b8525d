// ECabletryEntity: the automation object of a cable-tray run or cable trench. Its properties are
// the run's named values; elevations move the run's ends through the entity, which hands the
// moves on to the entities joined there.
#include "wrappers.h"

#include "platform/win/codepage.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

namespace mepbridge {
namespace {

// Compared with the run's "EAppType" named value in trench(), where it is read as a number.
constexpr int kTrench = 3;               // "EAppType" of a cable trench
// Example: ends at 3.0 and 3.0005 differ by 0.0005, below 0.001, so the run is level and 中点标高 may
// be set; ends at 3.0 and 3.002 are not.
constexpr double kLevelTolerance = 0.001;  // ends closer in height than this make a level run
// Asked for in own_display_name: the answer depends on whether the run is a trench or a tray.
constexpr DISPID kDispName = 0x401;

// Real, StartZ, EndZ and MidZ travel as doubles (see is_real); YesNo, Style, Model and Number
// travel as text.
enum class Kind { Real, YesNo, Style, Model, Number, StartZ, EndZ, MidZ };

struct RunProperty {
    DISPID id;
    const wchar_t* display;
    const char* key;
    Kind kind;
};
// Each id is both the palette DISPID in kRunMap and the argument the typed accessors pass on; MidZ
// has no key because it is derived from the "Start" and "End" points.
constexpr RunProperty kProperties[] = {
    {1, L"宽    度", "B", Kind::Real},
    {2, L"高    度", "H", Kind::Real},
    {3, L"分段尺寸", "SegLen", Kind::Real},
    {4, L"分段显示", "SegShow", Kind::YesNo},
    {5, L"是否封盖", "Cover", Kind::YesNo},
    {6, L"桥架样式", "Style", Kind::Style},
    {7, L"桥架型号", "Type", Kind::Model},
    {8, L"起点标高", "Start", Kind::StartZ},
    {9, L"终点标高", "End", Kind::EndZ},
    {10, L"边线加粗", "EdageWeight", Kind::YesNo},
    {11, L"边线宽度", "EdageWidth", Kind::Real},
    {12, L"支架间距", "GDist", Kind::Real},
    {13, L"支架长度", "GLen", Kind::Real},
    {14, L"中线显示", "HasCenLine", Kind::YesNo},
    {15, L"中线加粗", "CenWeight", Kind::YesNo},
    {16, L"中线宽度", "CenLineWidth", Kind::Real},
    {17, L"端线显示", "ShowCntLine", Kind::YesNo},
    {18, L"桥架编号", "No", Kind::Number},
    {19, L"中点标高", nullptr, Kind::MidZ},
};

// Scale and rotation in the host's general category, then all 19 run properties in the basic
// category; the zero row ends the map.
const OPMPropertyMapEntry kRunMap[] = {
    {kDispPScale, platform::host::kGeneralCategory, true},
    {kDispLRotation, platform::host::kGeneralCategory, true},
    {1, kBasicCategory, true},  {2, kBasicCategory, true},  {3, kBasicCategory, true},  {4, kBasicCategory, true},
    {5, kBasicCategory, true},  {6, kBasicCategory, true},  {7, kBasicCategory, true},  {8, kBasicCategory, true},
    {9, kBasicCategory, true},  {10, kBasicCategory, true}, {11, kBasicCategory, true}, {12, kBasicCategory, true},
    {13, kBasicCategory, true}, {14, kBasicCategory, true}, {15, kBasicCategory, true}, {16, kBasicCategory, true},
    {17, kBasicCategory, true}, {18, kBasicCategory, true}, {19, kBasicCategory, true},
    {0, 0, false},
};

// A linear search that returns nullptr for scale, rotation, kDispName and unknown ids. get_real,
// get_text, put_real and put_text dereference its result, so they must only be called with ids in
// kProperties.
const RunProperty* property_of(DISPID id) {
    for (const RunProperty& p : kProperties)
        if (p.id == id) return &p;
    return nullptr;
}

// Chooses between the double and the text path in invoke_own.
bool is_real(Kind k) { return k == Kind::Real || k == Kind::StartZ || k == Kind::EndZ || k == Kind::MidZ; }

AcRxClass* run_class() {
    static AcRxClass* cache = nullptr;
    return entity_class(cache, L"TDbECabletry");
}

double read_number(const TDbECabletry* run, const char* key) { return named_number(run, key); }
// Used for the "Start" and "End" points, whose elevation is read apart from the plain numbers.
double read_z(const TDbECabletry* run, const char* key) { return named_z(run, key); }
std::wstring read_text(const TDbECabletry* run, const char* key) { return named_text(run, key); }

/// `text` as a whole number within int's range (blanks around it allowed), or nullopt.
std::optional<int> whole_number(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    // Cleared first, so an ERANGE seen below comes from this wcstol call alone.
    errno = 0;
    const long value = std::wcstol(begin, &end, 10);
    // end == begin means no digits were read; long may be wider than int, so the int range is
    // checked separately. Example: "12abc" passes here but is refused at the trailing check.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    while (*end == L' ' || *end == L'\t') ++end;
    if (*end) return std::nullopt;
    return static_cast<int>(value);
}

// %.15g drops trailing zeros: 1200.0 becomes "1200" and 2.5 becomes "2.5".
std::wstring number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return platform::win::widen(buf);
}

class RunWrapper final : public ScaledWrapper<IECabletryEntity> {
public:
    using ScaledWrapper::ScaledWrapper;

    // Each typed accessor forwards to a shared helper with the property's id from kProperties; the
    // double ones use get_real/put_real and the BSTR ones get_text/put_text.
    HRESULT get_Width(double* v) override { return get_real(1, v); }
    HRESULT put_Width(double v) override { return put_real(1, v); }
    HRESULT get_Height(double* v) override { return get_real(2, v); }
    HRESULT put_Height(double v) override { return put_real(2, v); }
    HRESULT get_SegLen(double* v) override { return get_real(3, v); }
    HRESULT put_SegLen(double v) override { return put_real(3, v); }
    HRESULT get_SegShow(BSTR* v) override { return get_text(4, v); }
    HRESULT put_SegShow(BSTR v) override { return put_text(4, v); }
    HRESULT get_CoverOn(BSTR* v) override { return get_text(5, v); }
    HRESULT put_CoverOn(BSTR v) override { return put_text(5, v); }
    HRESULT get_Style(BSTR* v) override { return get_text(6, v); }
    HRESULT put_Style(BSTR v) override { return put_text(6, v); }
    HRESULT get_Type(BSTR* v) override { return get_text(7, v); }
    HRESULT put_Type(BSTR v) override { return put_text(7, v); }
    HRESULT get_StartEl(double* v) override { return get_real(8, v); }
    HRESULT put_StartEl(double v) override { return put_real(8, v); }
    HRESULT get_EndEl(double* v) override { return get_real(9, v); }
    HRESULT put_EndEl(double v) override { return put_real(9, v); }
    HRESULT get_EWeight(BSTR* v) override { return get_text(10, v); }
    HRESULT put_EWeight(BSTR v) override { return put_text(10, v); }
    HRESULT get_EWidth(double* v) override { return get_real(11, v); }
    HRESULT put_EWidth(double v) override { return put_real(11, v); }
    HRESULT get_SHELFBTW(double* v) override { return get_real(12, v); }
    HRESULT put_SHELFBTW(double v) override { return put_real(12, v); }
    HRESULT get_SHELFL(double* v) override { return get_real(13, v); }
    HRESULT put_SHELFL(double v) override { return put_real(13, v); }
    HRESULT get_CenShow(BSTR* v) override { return get_text(14, v); }
    HRESULT put_CenShow(BSTR v) override { return put_text(14, v); }
    HRESULT get_CWeight(BSTR* v) override { return get_text(15, v); }
    HRESULT put_CWeight(BSTR v) override { return put_text(15, v); }
    HRESULT get_CWidth(double* v) override { return get_real(16, v); }
    HRESULT put_CWidth(double v) override { return put_real(16, v); }
    HRESULT get_CnShow(BSTR* v) override { return get_text(17, v); }
    HRESULT put_CnShow(BSTR v) override { return put_text(17, v); }
    HRESULT get_CCableNo(BSTR* v) override { return get_text(18, v); }
    HRESULT put_CCableNo(BSTR v) override { return put_text(18, v); }
    HRESULT get_CnEl(double* v) override { return get_real(19, v); }
    HRESULT put_CnEl(double v) override { return put_real(19, v); }

protected:
    const OPMPropertyMapEntry* property_map() const override { return kRunMap; }

    // Ids in kProperties go through the double or text helper as is_real decides; all others,
    // scale and rotation among them, go to ScaledWrapper.
    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        const RunProperty* p = property_of(id);
        if (!p) return ScaledWrapper::invoke_own(id, put, value);
        return invoke_real_or_text(
            is_real(p->kind), put, value, [&](double* d) { return get_real(id, d); },
            [&](double d) { return put_real(id, d); }, [&](BSTR* t) { return get_text(id, t); },
            [&](BSTR t) { return put_text(id, t); });
    }

    std::optional<HRESULT> own_display_name(DISPID id, BSTR* name) override {
        if (const RunProperty* p = property_of(id)) return bstr_out(p->display, name);
        if (id != kDispName) return std::nullopt;
        // Opened with erased objects allowed, unlike the label. When the open fails, S_OK is
        // returned without writing a name.
        EntityOpen e(id_, run_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return S_OK;
        return bstr_out(trench(e) ? L"砚衡电缆沟" : L"砚衡桥架", name);
    }
    std::optional<HRESULT> own_show(DISPID id, BOOL* show) override {
        // Cover, style and model (5–7) are shown only on a tray; support spacing and length (12,
        // 13) only on a trench. Example: for id 6 on a trench, trench_only is false and trench(e)
        // is true, so the row is hidden.
        bool tray_only = id == 5 || id == 6 || id == 7, trench_only = id == 12 || id == 13;
        if (!tray_only && !trench_only) return std::nullopt;
        if (!show) return E_POINTER;
        EntityOpen e(id_, run_class(), AcDb::kForRead, /*open_erased=*/true);
        // An entity that cannot be opened leaves *show untouched and still returns S_OK.
        if (!e) return S_OK;
        *show = trench(e) == trench_only ? TRUE : FALSE;
        return S_OK;
    }
    // tray_list_strings is told whether the id is a yes/no or a style property; a null p clears
    // both flags.
    std::optional<HRESULT> own_predefined_strings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        const RunProperty* p = property_of(id);
        return tray_list_strings(p && p->kind == Kind::YesNo, p && p->kind == Kind::Style, strings, cookies);
    }
    std::optional<HRESULT> own_predefined_value(DISPID id, DWORD cookie, VARIANT* value) override {
        const RunProperty* p = property_of(id);
        return tray_list_value(p && p->kind == Kind::YesNo, p && p->kind == Kind::Style, cookie, value);
    }

private:
    static bool trench(const EntityOpen& e) { return read_number(e.as<TDbECabletry>(), "EAppType") == kTrench; }

    HRESULT get_real(DISPID id, double* out) {
        if (!out) return E_POINTER;
        EntityOpen e(id_, run_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return failed_open();
        const auto* run = e.as<TDbECabletry>();
        const RunProperty& p = *property_of(id);
        switch (p.kind) {
        case Kind::StartZ:
        case Kind::EndZ: *out = read_z(run, p.key); break;
        // Example: Start at 3.0 and End at 5.0 give a mid elevation of 4.0, even when the run is
        // not level.
        case Kind::MidZ: *out = (read_z(run, "Start") + read_z(run, "End")) * 0.5; break;
        default: *out = read_number(run, p.key); break;
        }
        return S_OK;
    }

    HRESULT get_text(DISPID id, BSTR* out) {
        if (!out) return E_POINTER;
        EntityOpen e(id_, run_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return failed_open();
        const auto* run = e.as<TDbECabletry>();
        const RunProperty& p = *property_of(id);
        switch (p.kind) {
        // Any nonzero stored number reads as 是; only 0 reads as 否.
        case Kind::YesNo: return bstr_out(read_number(run, p.key) != 0 ? L"是" : L"否", out);
        case Kind::Style: return bstr_out(tray_style_name(read_number(run, p.key)), out);
        case Kind::Model:
            // A trench has no model: its support length stands in for it.
            if (trench(e)) return bstr_out(number_text(read_number(run, "GLen")), out);
            return bstr_out(read_text(run, p.key), out);
        default: return bstr_out(read_text(run, p.key), out);
        }
    }

    HRESULT put_real(DISPID id, double v) {
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, run_class(), AcDb::kForWrite, /*open_erased=*/true);
        if (!e) return failed_open();
        auto* run = e.as<TDbECabletry>();
        const RunProperty& p = *property_of(id);
        if (p.kind == Kind::Real) {
            // Plain numbers are stored directly, with no Recompute and no end moves.
            run->SetReal(p.key, v);
            return S_OK;
        }
        if (p.kind == Kind::MidZ) {
            double zs = read_z(run, "Start"), ze = read_z(run, "End");
            // A non-level run refuses the mid elevation and reports both end heights. Example: 3.0
            // and 5.0 differ by 2.0, so the call fails.
            if (std::fabs(zs - ze) >= kLevelTolerance)
                return report_error(cls_, E_FAIL,
                                    L"中点标高 is set on a level run only: its ends lie at " + number_text(zs) + L" and " +
                                        number_text(ze) + L"; set 起点标高 and 终点标高 instead.");
            // Both ends go to the same height, which leaves the run level at v.
            move_end(run, "Start", v);
            move_end(run, "End", v);
        } else {
            move_end(run, p.key, v);
        }
        run->Recompute();
        // The moves of the ends go on to the joined entities, for either elevation.
        TInterfaceModifyMsgs msgs;
        PickInterfaceModifyMsgs(msgs, /*db=*/nullptr);
        return S_OK;
    }

    /// Moves the end under `key` to elevation `z`, queueing the move for the entity joined there.
    static void move_end(TDbECabletry* run, const char* key, double z) {
        // nType is set to kNvPoint before the read. X and Y are kept and only Z is replaced.
        TNamedValue r;
        r.nType = kNvPoint;
        run->GetNamedValue(key, r);
        AcGePoint3d from(r.ptVal[0], r.ptVal[1], r.ptVal[2]), to(r.ptVal[0], r.ptVal[1], z);
        // MoveInterface gets the old and the new position before SetPoint stores the new one on
        // the run.
        run->MoveInterface(from, to);
        run->SetPoint(key, to);
    }

    HRESULT put_text(DISPID id, BSTR v) {
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, run_class(), AcDb::kForWrite, /*open_erased=*/true);
        if (!e) return failed_open();
        auto* run = e.as<TDbECabletry>();
        const RunProperty& p = *property_of(id);
        // A null BSTR is handled as empty text.
        std::wstring text = v ? v : L"";
        switch (p.kind) {
        // Only the exact text 是 stores 1; any other text, empty included, stores 0.
        case Kind::YesNo: run->SetInt(p.key, text == L"是" ? 1 : 0); return S_OK;
        case Kind::Style: run->SetInt(p.key, tray_style_code(text)); return S_OK;
        case Kind::Model:
            if (trench(e)) {
                // A trench keeps its model as a whole number: a text that is none is refused
                // rather than stored as 0.
                const std::optional<int> number = whole_number(text);
                if (!number)
                    return report_error(cls_, E_INVALIDARG,
                                        std::wstring(p.display) + L" of a cable trench is a whole number, not \"" + text +
                                            L"\".");
                run->SetInt(p.key, *number);
                return S_OK;
            }
            if (text.empty()) return S_OK;  // an empty model keeps the one there
            break;
        default: break;
        }
        // Numbers and tray models reach put_named_text, which is given the palette name along with
        // the key.
        return put_named_text(cls_, run, p.key, p.display, text);
    }
};

}  // namespace

// A null result from the nothrow new is returned as a null IDispatch.
IDispatch* new_run_wrapper(const BridgeClass& cls) {
    return static_cast<IECabletryEntity*>(new (std::nothrow) RunWrapper(cls));
}

}  // namespace mepbridge
