// EFittingEntity: the automation object of a cable-tray fitting (elbow, reducer, tee, cross or
// offset bend). Its properties are the fitting's named values; a width keeps the ports in place
// by adjusting the lengths that place them, and an elevation moves the ports through the fitting,
// which hands the moves on to the entities joined there.
#include "wrappers.h"

#include <numbers>
#include <string>
#include <vector>

namespace mepbridge {
namespace {

// Fitting codes compared with the data map's "Runtime" value from shape_of. own_display_name and
// move_to_elevation switch on them; any other code gets no name of its own and moves no port.
constexpr int kElbow = 2, kReducer = 4, kTee = 5, kCross = 7, kOffset = 10;
// keep_ports_for_width writes a placing length at or below this back unchanged, so a zero or
// near-zero length never turns negative when the width grows.
constexpr double kLengthFloor = 0.001;  // a placing length at or below this is not adjusted
// These DISPIDs equal the ids of the kProperties rows they name. kDispName is no row of
// kProperties; only own_display_name answers for it.
constexpr DISPID kDispWidth = 1, kDispWidth2 = 2, kDispHeight = 3, kDispHeight2 = 4, kDispCnEl = 8;
constexpr DISPID kDispName = 0x401;

// The kind picks the conversion. Real and MidZ pass through get_real and put_real as doubles;
// YesNo, Style and Model pass as text. MidZ is the elevation of a point rather than a stored
// number.
enum class Kind { Real, YesNo, Style, Model, MidZ };

// One row per property, giving the DISPID the accessors pass, the palette name shown by
// own_display_name, the named-value key, and the kind that picks the conversion.
struct FittingProperty {
    DISPID id;
    const wchar_t* display;
    const char* key;  // "B" and "H" become "B1" and "H1" on a reducer
    Kind kind;
};
// Ids 1 to 14 in DISPID order, matching the DISPIDs the get_ and put_ accessors pass and the own
// entries of kFittingMap.
constexpr FittingProperty kProperties[] = {
    {1, L"宽    度", "B", Kind::Real},
    {2, L"宽    度2", "B2", Kind::Real},
    {3, L"高    度", "H", Kind::Real},
    {4, L"高    度2", "H2", Kind::Real},
    {5, L"是否封盖", "Cover", Kind::YesNo},
    {6, L"桥架样式", "Style", Kind::Style},
    {7, L"桥架型号", "Type", Kind::Model},
    {8, L"中点标高", "Mid", Kind::MidZ},
    {9, L"边线加粗", "EdageWeight", Kind::YesNo},
    {10, L"边线宽度", "EdageWidth", Kind::Real},
    {11, L"中线显示", "HasCenLine", Kind::YesNo},
    {12, L"中线加粗", "CenWeight", Kind::YesNo},
    {13, L"中线宽度", "CenLineWidth", Kind::Real},
    {14, L"端线显示", "ShowCntLine", Kind::YesNo},
};

// Two host properties in the general category, then the fourteen fitting properties in the basic
// category; the all-zero row ends the map.
const OPMPropertyMapEntry kFittingMap[] = {
    {kDispPScale, platform::host::kGeneralCategory, true},
    {kDispLRotation, platform::host::kGeneralCategory, true},
    {1, kBasicCategory, true},  {2, kBasicCategory, true},  {3, kBasicCategory, true},  {4, kBasicCategory, true},
    {5, kBasicCategory, true},  {6, kBasicCategory, true},  {7, kBasicCategory, true},  {8, kBasicCategory, true},
    {9, kBasicCategory, true},  {10, kBasicCategory, true}, {11, kBasicCategory, true}, {12, kBasicCategory, true},
    {13, kBasicCategory, true}, {14, kBasicCategory, true},
    {0, 0, false},
};

// A linear scan that returns null for a DISPID with no row. get_real, get_text, put_real and
// put_text dereference the result unchecked, so they must only receive ids 1 to 14.
const FittingProperty* property_of(DISPID id) {
    for (const FittingProperty& p : kProperties)
        if (p.id == id) return &p;
    return nullptr;
}

AcRxClass* fitting_class() {
    // Filled by entity_class on the first call and reused by every later one.
    static AcRxClass* cache = nullptr;
    return entity_class(cache, L"TDbEFitting");
}

// A presence test only: the value read into r is discarded, and a nonzero return means the fitting
// answers for the key.
bool has(const TDbEFitting* f, const char* key) {
    TNamedValue r;
    return f->GetNamedValue(key, r) != 0;
}

/// The key a property reads and writes: a reducer keeps its first width and height in "B1", "H1".
const char* key_of(const TDbEFitting* f, const FittingProperty& p) {
    // On a fitting that answers for "Reducer", Width reads and writes "B1" instead of "B", and
    // Height reads and writes "H1" instead of "H".
    if (p.id == kDispWidth && has(f, "Reducer")) return "B1";
    if (p.id == kDispHeight && has(f, "Reducer")) return "H1";
    return p.key;
}

// Asks for the value as a point; the coordinates are taken from ptVal whatever GetNamedValue
// returns.
AcGePoint3d point_of(const TDbEFitting* f, const char* key) {
    TNamedValue r;
    r.nType = kNvPoint;
    f->GetNamedValue(key, r);
    return AcGePoint3d(r.ptVal[0], r.ptVal[1], r.ptVal[2]);
}

/// The fitting's shape values, each 0 when the data map lacks it.
struct Shape {
    // kind holds the "Runtime" code. l, l1, l2 and b hold the "L", "L1", "L2" and "B" values, and
    // the vectors hold "MajBr", "MinBr", "Mndir" and "Normal"; move_to_elevation places the ports
    // from these.
    int kind = 0;
    double l = 0, l1 = 0, l2 = 0, b = 0;
    AcGeVector3d major, minor, main, normal;
};

Shape shape_of(const TDbEFitting* f) {
    Shape s;
    TDbXDataMap map = f->GetDataMap();
    map.GetAt("Runtime", s.kind);
    map.GetAt("L", s.l);
    map.GetAt("L1", s.l1);
    map.GetAt("L2", s.l2);
    map.GetAt("B", s.b);
    map.GetAt("MajBr", s.major);
    map.GetAt("MinBr", s.minor);
    map.GetAt("Mndir", s.main);
    map.GetAt("Normal", s.normal);
    return s;
}

// Each typed accessor forwards its DISPID to one of four private helpers. Every call opens the
// entity anew, erased ones included, and each write takes the entity's lock before opening it for
// write.
class FittingWrapper final : public ScaledWrapper<IEFittingEntity> {
public:
    using ScaledWrapper::ScaledWrapper;

    // The literal ids here must match kProperties rows, because the helpers look the row up and
    // dereference it.
    HRESULT get_Width(double* v) override { return get_real(1, v); }
    HRESULT put_Width(double v) override { return put_real(1, v); }
    HRESULT get_Width2(double* v) override { return get_real(2, v); }
    HRESULT put_Width2(double v) override { return put_real(2, v); }
    HRESULT get_Height(double* v) override { return get_real(3, v); }
    HRESULT put_Height(double v) override { return put_real(3, v); }
    HRESULT get_Height2(double* v) override { return get_real(4, v); }
    HRESULT put_Height2(double v) override { return put_real(4, v); }
    HRESULT get_CoverOn(BSTR* v) override { return get_text(5, v); }
    HRESULT put_CoverOn(BSTR v) override { return put_text(5, v); }
    HRESULT get_Style(BSTR* v) override { return get_text(6, v); }
    HRESULT put_Style(BSTR v) override { return put_text(6, v); }
    HRESULT get_Type(BSTR* v) override { return get_text(7, v); }
    HRESULT put_Type(BSTR v) override { return put_text(7, v); }
    HRESULT get_CnEl(double* v) override { return get_real(8, v); }
    HRESULT put_CnEl(double v) override { return put_real(8, v); }
    HRESULT get_EWeight(BSTR* v) override { return get_text(9, v); }
    HRESULT put_EWeight(BSTR v) override { return put_text(9, v); }
    HRESULT get_EWidth(double* v) override { return get_real(10, v); }
    HRESULT put_EWidth(double v) override { return put_real(10, v); }
    HRESULT get_CenShow(BSTR* v) override { return get_text(11, v); }
    HRESULT put_CenShow(BSTR v) override { return put_text(11, v); }
    HRESULT get_CWeight(BSTR* v) override { return get_text(12, v); }
    HRESULT put_CWeight(BSTR v) override { return put_text(12, v); }
    HRESULT get_CWidth(double* v) override { return get_real(13, v); }
    HRESULT put_CWidth(double v) override { return put_real(13, v); }
    HRESULT get_CnShow(BSTR* v) override { return get_text(14, v); }
    HRESULT put_CnShow(BSTR v) override { return put_text(14, v); }

protected:
    const OPMPropertyMapEntry* property_map() const override { return kFittingMap; }

    // DISPIDs with a row go to the typed helpers, Real and MidZ as doubles and the rest as text;
    // any other DISPID falls through to ScaledWrapper.
    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        const FittingProperty* p = property_of(id);
        if (!p) return ScaledWrapper::invoke_own(id, put, value);
        return invoke_real_or_text(
            p->kind == Kind::Real || p->kind == Kind::MidZ, put, value, [&](double* d) { return get_real(id, d); },
            [&](double d) { return put_real(id, d); }, [&](BSTR* t) { return get_text(id, t); },
            [&](BSTR t) { return put_text(id, t); });
    }

    // Fitting properties take their palette names from kProperties. kDispName is named by the
    // fitting's Runtime code, and a fitting that cannot be opened leaves the name unset and still
    // returns S_OK.
    std::optional<HRESULT> own_display_name(DISPID id, BSTR* name) override {
        if (const FittingProperty* p = property_of(id)) return bstr_out(p->display, name);
        if (id != kDispName) return std::nullopt;
        EntityOpen e(id_, fitting_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return S_OK;
        switch (shape_of(e.as<TDbEFitting>()).kind) {
        case kElbow: return bstr_out(L"砚衡桥架弯通", name);
        case kReducer: return bstr_out(L"砚衡桥架变径", name);
        case kTee: return bstr_out(L"砚衡桥架三通", name);
        case kCross: return bstr_out(L"砚衡桥架四通", name);
        case kOffset: return bstr_out(L"砚衡桥架乙字弯", name);
        default: return S_OK;  // no name of its own, and no failure
        }
    }
    // Only the four size properties are answered here; every other DISPID defers to the base with
    // nullopt.
    std::optional<HRESULT> own_editable(DISPID id, BOOL* editable) override {
        if (id != kDispWidth && id != kDispHeight && id != kDispWidth2 && id != kDispHeight2) return std::nullopt;
        if (!editable) return E_POINTER;
        EntityOpen e(id_, fitting_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return S_OK;  // as the palette passed it
        const auto* f = e.as<TDbEFitting>();
        // Width2 and Height2 are editable only on a reducer.
        if (id == kDispWidth2 || id == kDispHeight2) {
            *editable = has(f, "Reducer") ? TRUE : FALSE;
            return S_OK;
        }
        // For an elbow, Width stays editable unless its code is 7 to 10, and Height is editable
        // only for code 1. For a tee, Width is editable unless the code is 5 or 9, and Height only
        // for code 1. A fitting that is neither leaves *editable as passed.
        if (has(f, "Elbow")) {
            int elbow = static_cast<int>(named_number(f, "Elbow"));
            *editable = id == kDispWidth ? !(elbow >= 7 && elbow <= 10) : elbow == 1;
        } else if (has(f, "Tee")) {
            int tee = static_cast<int>(named_number(f, "Tee"));
            *editable = id == kDispWidth ? !(tee == 5 || tee == 9) : tee == 1;
        }
        return S_OK;
    }
    // Width2 and Height2 show only on a reducer. When the fitting cannot be opened, *show is left
    // as passed and S_OK is returned.
    std::optional<HRESULT> own_show(DISPID id, BOOL* show) override {
        if (id != kDispWidth2 && id != kDispHeight2) return std::nullopt;
        if (!show) return E_POINTER;
        EntityOpen e(id_, fitting_class(), AcDb::kForRead, /*open_erased=*/true);
        if (e) *show = has(e.as<TDbEFitting>(), "Reducer") ? TRUE : FALSE;
        return S_OK;
    }
    std::optional<HRESULT> own_predefined_strings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        const FittingProperty* p = property_of(id);
        // YesNo and Style rows get the shared tray lists. Any other id, or an id with no row,
        // passes false for both.
        return tray_list_strings(p && p->kind == Kind::YesNo, p && p->kind == Kind::Style, strings, cookies);
    }
    std::optional<HRESULT> own_predefined_value(DISPID id, DWORD cookie, VARIANT* value) override {
        const FittingProperty* p = property_of(id);
        return tray_list_value(p && p->kind == Kind::YesNo, p && p->kind == Kind::Style, cookie, value);
    }

private:
    // On a failed open, failed_open supplies the error and *out is left unset.
    HRESULT get_real(DISPID id, double* out) {
        if (!out) return E_POINTER;
        EntityOpen e(id_, fitting_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return failed_open();
        const auto* f = e.as<TDbEFitting>();
        const FittingProperty& p = *property_of(id);
        // A reducer's centre lies between its ends: its elevation is that of "Start". The
        // offset bend reads "Mid", the point its put writes.
        if (p.kind == Kind::MidZ) *out = named_z(f, shape_of(f).kind == kReducer ? "Start" : "Mid");
        else *out = named_number(f, key_of(f, p));
        return S_OK;
    }

    HRESULT get_text(DISPID id, BSTR* out) {
        if (!out) return E_POINTER;
        EntityOpen e(id_, fitting_class(), AcDb::kForRead, /*open_erased=*/true);
        if (!e) return failed_open();
        const auto* f = e.as<TDbEFitting>();
        const FittingProperty& p = *property_of(id);
        // A YesNo value is "是" for any nonzero number and "否" for zero. Style maps its number
        // through tray_style_name, and Model is returned as stored text.
        switch (p.kind) {
        case Kind::YesNo: return bstr_out(named_number(f, p.key) != 0 ? L"是" : L"否", out);
        case Kind::Style: return bstr_out(tray_style_name(named_number(f, p.key)), out);
        default: return bstr_out(named_text(f, p.key), out);
        }
    }

    HRESULT put_real(DISPID id, double v) {
        // The lock is taken before the open for write, and both must succeed before anything is
        // written.
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, fitting_class(), AcDb::kForWrite, /*open_erased=*/true);
        if (!e) return failed_open();
        auto* f = e.as<TDbEFitting>();
        const FittingProperty& p = *property_of(id);
        if (p.kind == Kind::MidZ) {
            move_to_elevation(f, v);
            return S_OK;
        }
        // The lengths must be adjusted before the new width is stored, because
        // keep_ports_for_width reads the old "B" to measure the growth. A fitting that is neither
        // an elbow nor a tee with code 1 adjusts nothing.
        if (id == kDispWidth) keep_ports_for_width(f, v);
        f->SetReal(key_of(f, p), v);
        return S_OK;
    }

    /// The lengths that place an elbow's or tee's ports grow by half of the width's growth, so
    /// that the ports stay where they were.
    static void keep_ports_for_width(TDbEFitting* f, double w) {
        // Up to two length keys; null entries are skipped by the loop below.
        const char* lengths[2] = {nullptr, nullptr};
        if (has(f, "Elbow")) {
            int k = static_cast<int>(named_number(f, "Elbow"));
            if (k == 1) lengths[0] = "L";
            else if (k >= 7 && k <= 10) lengths[0] = "L1", lengths[1] = k <= 8 ? "L2" : nullptr;
        } else if (has(f, "Tee") && static_cast<int>(named_number(f, "Tee")) == 1) {
            lengths[0] = "L2";
        }
        double b = named_number(f, "B");
        for (const char* key : lengths) {
            if (!key) continue;
            double x = named_number(f, key);
            // Example: with B = 200 and w = 300, (200 - 300) * 0.5 = -50, so a length of 400
            // becomes 450, while a length of 0.0005 stays as it is.
            if (x > kLengthFloor) x -= (b - w) * 0.5;
            f->SetReal(key, x);
        }
    }

    /// Moves the fitting's centre and ports to elevation `z`, keeping their plan positions, and
    /// hands the port moves on to the joined entities.
    static void move_to_elevation(TDbEFitting* f, double z) {
        // m is "Mid" raised or lowered to z with the same x and y; m0 keeps the old elevation for
        // the port origins.
        AcGePoint3d m0 = point_of(f, "Mid"), m(m0.x, m0.y, z);
        Shape s = shape_of(f);
        std::vector<AcGePoint3d> ports;
        switch (s.kind) {
        case kElbow: {
            f->PrepareElbowMove();
            // Example: with L = 500 and B = 200, d = 400, placing one port 400 back along the
            // major branch and the other 400 along the minor branch.
            double d = s.l - s.b * 0.5;
            ports = {m - s.major * d, m + s.minor * d};
            break;
        }
        case kTee: {
            // The two run ports sit L1/2 either way along the major branch; the branch port sits
            // L2 - B/2 along the minor branch.
            double a = s.l1 * 0.5, c = s.l2 - s.b * 0.5;
            ports = {m - s.major * a, m + s.major * a, m + s.minor * c};
            break;
        }
        case kCross: {
            // q is the main direction turned a quarter turn about the normal. Both are normalised
            // after the turn, so the four ports sit L/2 from the centre whatever length "Mndir"
            // has.
            AcGeVector3d q = s.main;
            q.rotateBy(std::numbers::pi / 2, s.normal);
            s.main.normalize();
            q.normalize();
            double h = s.l / 2;
            ports = {m - s.main * h, m + s.main * h, m + q * h, m - q * h};
            break;
        }
        case kReducer:
            // A reducer moves its own ends. Each one is handed on from its old point to the same x
            // and y at z, and then stored.
            for (const char* key : {"Start", "End"}) {
                AcGePoint3d from = point_of(f, key), to(from.x, from.y, z);
                f->MoveInterface(from, to);
                f->SetPoint(key, to);
            }
            break;
        default: break;  // an offset bend and other kinds move no port
        }
        if (!ports.empty()) {
            [[maybe_unused]] TInterface scope;  // around the moves of an elbow, tee or cross
            // Ports were placed from m, which differs from the old centre only in z, so each move
            // goes from the old elevation straight up or down to the new one.
            for (const AcGePoint3d& to : ports) f->MoveInterface(AcGePoint3d(to.x, to.y, m0.z), to);
        }
        // "Mid" is stored only after the ports have moved, and Recompute then runs on the updated
        // values.
        f->SetPoint("Mid", m);
        f->Recompute();
        TInterfaceModifyMsgs msgs;
        PickInterfaceModifyMsgs(msgs, /*db=*/nullptr);
    }

    HRESULT put_text(DISPID id, BSTR v) {
        EntityLock lock(id_);
        if (!lock) return failed_open();
        EntityOpen e(id_, fitting_class(), AcDb::kForWrite, /*open_erased=*/true);
        if (!e) return failed_open();
        auto* f = e.as<TDbEFitting>();
        const FittingProperty& p = *property_of(id);
        // A null BSTR is treated as the empty text.
        std::wstring text = v ? v : L"";
        switch (p.kind) {
        // Only the exact text "是" stores 1, so any other text, empty included, stores 0.
        case Kind::YesNo: f->SetInt(p.key, text == L"是" ? 1 : 0); return S_OK;
        case Kind::Style: f->SetInt(p.key, tray_style_code(text)); return S_OK;
        default: break;
        }
        if (text.empty()) return S_OK;  // an empty model keeps the one there
        return put_named_text(cls_, f, p.key, p.display, text);
    }
};

}  // namespace

// Returns null when allocation fails; the cast picks the IEFittingEntity base before the pointer
// converts to IDispatch.
IDispatch* new_fitting_wrapper(const BridgeClass& cls) {
    return static_cast<IEFittingEntity*>(new (std::nothrow) FittingWrapper(cls));
}

}  // namespace mepbridge
