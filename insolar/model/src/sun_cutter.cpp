// The sun cutter entity: its run-time class, fields and defaults, validity, filing and accessors.
// Geometry is in sun_cutter_geometry.cpp, drawing and editing in sun_cutter_draw.cpp.
#include "insolar/model/sun_cutter.h"

#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/match_prop.h"

#include "platform/host/aced.h"
#include "platform/host/dbfiler.h"
#include "platform/host/rxobject.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <string>

namespace {

// Registered class name. It is also the key looked up in the class dictionary and the subclass
// marker (group 100) that dxfInFields requires before any item.
constexpr const wchar_t* kClassName = L"TDbSunCutter";
/// The maker's address shown by programs that keep cutters as proxies.
constexpr const wchar_t* kMakerAddress = L"https://insolar.invalid/";
/// Lengths of a new cutter in millimetres.
constexpr double kCalcHeightMm = 900, kLowestMm = 20000, kTopMm = 100000, kIntervalMm = 5000;

// Set by rxInit and cleared by rxUninit. While it is null the class is unregistered and cast
// rejects every object.
AcRxClass* g_class = nullptr;
// One callback shared by every cutter. GetEditMethod hands it out and SetSunCutterEditCallback
// replaces it.
TEntityBase::EditMethod g_editCallback = nullptr;
// Owned here: created once by RegisterSunCutterMatchProp(1) and deleted by
// RegisterSunCutterMatchProp(0).
AcRxObject* g_matchProp = nullptr;

// Factor from millimetre lengths to drawing lengths: 0.001 when DocGetCurMeterUnitDraw reports
// true, 1 otherwise. IsValid also uses it as the smallest contour interval it allows.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// Built as one quoted string with the maker's address inserted before the closing quote. rxInit
// passes it as the last argument of newAcRxClass.
std::wstring application_text() {
    return std::wstring(L"\"INSOLAR|缺乏解释器砚衡图形看不见, 请下载砚衡插件|网址: ") + kMakerAddress + L"\"";
}

// DXF group codes of the cutter's items, in filing order (after the print scale, 140).
enum Group : int {
    // dxfOutFields writes and dxfInFields reads the items in exactly this order. ItemReader
    // accepts only the expected group at each step, so changing a code or the order makes records
    // of the other layout fail with eBadDxfSequence.
    kGVersion = 280, kGFlags = 90, kGTerm = 1, kGMonth = 271, kGDay = 272, kGCity = 3, kGLongitude = 40,
    kGLatitude = 41, kGDeclination = 42, kGTimeEquation = 43, kGStart = 44, kGEnd = 45, kGLineFlag = 93,
    kGLineCount = 94, kGLinePoint = 10, kGLineArc = 50, kGLineVisible = 73, kGCalcHeight = 46, kGLowest = 47,
    kGTop = 48, kGInterval = 49, kGTextStyle = 340, kGLabelLayer = 341, kGRayColor = 275, kGContourColor = 276
};

/// Reads the cutter's DXF items one after the other; the first that is missing, of another group
/// or not a number fails the whole read and names itself.
class ItemReader {
public:
    // The filer is not owned; the reader only peeks at its tags and takes them.
    explicit ItemReader(AcDbDxfFiler* f) : f_(f) {}
    // Once an error is recorded it stays, and every later call does nothing, so a whole read
    // sequence needs a single check at its end.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Takes a tag only when the next one has the wanted code. Otherwise it leaves the filer where
    // it is and records a message such as "group 280 expected, found 90", or "found the end" when
    // no tag is left.
    const DxfTag* next(int code) {
        if (!ok()) return nullptr;
        const DxfTag* t = f_->peek();
        if (!t || t->code != code) {
            error_ = "group " + std::to_string(code) + " expected, found " + (t ? std::to_string(t->code) : "the end");
            return nullptr;
        }
        return f_->next_tag();
    }
    // A value that does not parse as a double records the raw text as the error, and v keeps its
    // earlier value.
    void real(int code, double& v) {
        if (const DxfTag* t = next(code); t && !host_parse_double(t->value, v)) error_ = bad(code, t->value);
    }
    // Parses into 64 bits and checks [lo, hi] before narrowing, so the cast into T never changes
    // the value. For example, a month of 300 against 0..255 fails the read instead of wrapping.
    template <class T>
    void integer(int code, T& v, std::int64_t lo, std::int64_t hi) {
        std::int64_t n = 0;
        if (const DxfTag* t = next(code); t) {
            if (!host_parse_int(t->value, n) || n < lo || n > hi) error_ = bad(code, t->value);
            else v = static_cast<T>(n);
        }
    }
    // The tag's narrow text is widened and its DXF escapes undone, the reverse of dxf_escape in
    // dxfOutFields.
    void text(int code, TWCString& v) {
        if (const DxfTag* t = next(code)) v = nexcore::entities::dxf_unescape(platform::win::widen(t->value)).c_str();
    }
    // X, Y and Z come under code, code + 10 and code + 20, for example 10, 20 and 30 for the
    // line's nodes.
    void point(int code, AcGePoint3d& p) {
        double x = 0, y = 0, z = 0;
        real(code, x);
        real(code + 10, y);
        real(code + 20, z);
        p.set(x, y, z);
    }
    // The filer turns the handle text of the tag into an object id.
    void id(int code, AcDbObjectId& v) {
        if (const DxfTag* t = next(code)) v = f_->id_from_handle(t->value);
    }

private:
    // Message for a tag of the right group whose value fails to parse or lies outside the range,
    // for example: group 271 has the value "300".
    static std::string bad(int code, const std::string& value) {
        return "group " + std::to_string(code) + " has the value \"" + value + "\"";
    }
    AcDbDxfFiler* f_;
    std::string error_;
};

}  // namespace

// --- Run-time class ---------------------------------------------------------------------------

AcRxClass* TDbSunCutter::desc() {
    // Registers on first use, so desc works even before RegisterSunCutterClass. It returns null
    // when rxInit refuses.
    if (!g_class) rxInit();
    return g_class;
}

// Returns null for a null pointer, while the class is unregistered, or for objects of other
// classes. Const is cast away, so callers get a writable pointer from a const one.
TDbSunCutter* TDbSunCutter::cast(const AcRxObject* p) {
    return p && g_class && p->isKindOf(g_class) ? static_cast<TDbSunCutter*>(const_cast<AcRxObject*>(p)) : nullptr;
}

AcRxClass* TDbSunCutter::isA() const { return desc(); }

bool TDbSunCutter::rxInit() {
    // A name already in the dictionary is either this class from an earlier call or another
    // module's class of the same name.
    AcRxObject* known = acrxClassDictionary->at(kClassName);
    if (known) {
        if (known == g_class) return true;
        // Someone else's class of that name: ours stays unregistered and the drawing keeps cutters
        // as proxies, rather than the host stopping.
        acutPrintf(L"\nClass mismatch");
        return false;
    }
    // The parent class is registered first, since the new class names TDbEntity as its parent.
    TDbEntity::desc();
    const std::wstring app = application_text();
    // Registered with Create as its factory and VSK_SUN_CUTTER as its DXF name. That name is the
    // one the selection filters of the cutter command match.
    g_class = newAcRxClass(kClassName, L"TDbEntity", 29, 6, /*proxyFlags=*/1, &TDbSunCutter::Create,
                           L"VSK_SUN_CUTTER", app.c_str());
    return g_class != nullptr;
}

// Only forgets the pointer; deleting the class is left to RegisterSunCutterClass.
void TDbSunCutter::rxUninit() { g_class = nullptr; }

// The nothrow form returns null instead of throwing when allocation fails.
AcRxObject* TDbSunCutter::Create() { return new (std::nothrow) TDbSunCutter(); }

// Returns 0 only when loading cannot register the class, and 1 otherwise. Unloading takes the
// match-properties extension off while g_class is still set. It deletes the class only when the
// dictionary still maps the name to it, so another module's class of that name is left alone.
int RegisterSunCutterClass(int load) {
    if (load) {
        if (!TDbSunCutter::rxInit()) return 0;
        acrxBuildClassHierarchy();
        RegisterSunCutterMatchProp(1);
        return 1;
    }
    RegisterSunCutterMatchProp(0);
    if (g_class && acrxClassDictionary->at(kClassName) == g_class) deleteAcRxClass(g_class);
    TDbSunCutter::rxUninit();
    return 1;
}

// The extension is added at most once, and only to a registered class. Removal deletes the object
// even when no class is left to take it off.
void RegisterSunCutterMatchProp(int add) {
    AcRxClass* cls = g_class;
    if (add) {
        if (!cls || g_matchProp) return;
        g_matchProp = new VeskoMatchProp();
        cls->addX(AcDbMatchProperties::desc(), g_matchProp);
        return;
    }
    if (cls) cls->delX(AcDbMatchProperties::desc());
    delete g_matchProp;
    g_matchProp = nullptr;
}

// Returns the callback it replaces, so a caller can put it back later.
TEntityBase::EditMethod SetSunCutterEditCallback(TEntityBase::EditMethod fn) {
    TEntityBase::EditMethod previous = g_editCallback;
    g_editCallback = fn;
    return previous;
}

TEntityBase::EditMethod TDbSunCutter::GetEditMethod() const { return g_editCallback; }

// --- Fields -----------------------------------------------------------------------------------

TDbSunCutter::TDbSunCutter(Bare) {}

// Text style and label layer come from the current database when there is one; otherwise their ids
// stay unset. The lengths get the millimetre defaults scaled by unit_factor.
TDbSunCutter::TDbSunCutter() {
    AcDbDatabase* db = nexcore::current_database();
    if (db) {
        textStyleId_ = InitTextStyle(8, db);
        labelLayerId_ = ::InitLayer(LAY_SUN_SHADOW, 1, db);
    }
    const double u = unit_factor();
    calcHeight_ = kCalcHeightMm * u;
    interval_ = kIntervalMm * u;
    lowestHeight_ = kLowestMm * u;
    topHeight_ = kTopMm * u;
}

// A null term or city is stored as an empty string. Month and day are kept as 8-bit values, the
// width both the DWG and DXF records use. Start and end minutes are set only through SetTimeRange.
void TDbSunCutter::SetSunParams(const wchar_t* term, int month, int day, const wchar_t* city, double longitude,
                                double latitude, double declination, double timeEquation) {
    assertWriteEnabled();
    term_ = term ? term : L"";
    month_ = static_cast<std::uint8_t>(month);
    day_ = static_cast<std::uint8_t>(day);
    city_ = city ? city : L"";
    longitude_ = longitude;
    latitude_ = latitude;
    declination_ = declination;
    timeEquation_ = timeEquation;
}

void TDbSunCutter::GetSunParams(TWCString& term, int& month, int& day, TWCString& city, double& longitude,
                                double& latitude, double& declination, double& timeEquation, double& startMinute,
                                double& endMinute) const {
    assertReadEnabled();
    term = term_;
    month = month_;
    day = day_;
    city = city_;
    longitude = longitude_;
    latitude = latitude_;
    declination = declination_;
    timeEquation = timeEquation_;
    startMinute = startMinute_;
    endMinute = endMinute_;
}

void TDbSunCutter::SetAnalysisLine(const QVGePoly2D& line) {
    assertWriteEnabled();
    line_ = line;
}

// Nothing is checked here; IsValid later requires the interval to be at least unit_factor and the
// calculation height not above top.
void TDbSunCutter::SetContourRange(double lowest, double top, double interval) {
    assertWriteEnabled();
    lowestHeight_ = lowest;
    topHeight_ = top;
    interval_ = interval;
}

void TDbSunCutter::GetContourRange(double& lowest, double& top, double& interval) const {
    assertReadEnabled();
    lowest = lowestHeight_;
    top = topHeight_;
    interval = interval_;
}

void TDbSunCutter::SetMergeContours(bool on) {
    assertWriteEnabled();
    // Sets or clears only this bit; the other flag bits stay as they are.
    flags_ = on ? flags_ | kMergeContours : flags_ & ~kMergeContours;
}

void TDbSunCutter::SetShowAllContours(bool on) {
    assertWriteEnabled();
    flags_ = on ? flags_ | kShowAllContours : flags_ & ~kShowAllContours;
}

// Stores start and end as ClampTimeRange leaves them, and only when it accepts them. On false the
// previous range stays.
bool TDbSunCutter::SetTimeRange(double start, double end) {
    assertWriteEnabled();
    if (!ClampTimeRange(start, end)) return false;
    startMinute_ = start;
    endMinute_ = end;
    return true;
}

// Requires end ≥ start within 1e-6, an interval of at least one unit factor, a line of at least
// two nodes, and a calculation height not above the top contour. Example: at factor 0.001 an
// interval of 0.0005 fails, while 0.001 passes.
bool TDbSunCutter::IsValid() const {
    return TEntityBase::IsValid() && endMinute_ - startMinute_ >= -1e-6 && interval_ >= unit_factor() &&
           line_.Length() >= 2 && calcHeight_ <= topHeight_;
}

// A null entity counts as clipping. Otherwise only another cutter clips, judged by its run-time
// class.
bool TDbSunCutter::IsClipMe(const TEntityBase* other) const {
    if (!other) return true;
    const AcDbEntity* e = other->Entity();
    return e && cast(e) != nullptr;
}

// The base entity scales first, then every stored length by the same factor. Place, date and time
// fields are not lengths and stay unchanged.
void TDbSunCutter::UnionScale(double factor) {
    assertWriteEnabled();
    TDbEntity::UnionScale(factor);
    calcHeight_ *= factor;
    lowestHeight_ *= factor;
    topHeight_ *= factor;
    interval_ *= factor;
}

// --- Filing -----------------------------------------------------------------------------------

Acad::ErrorStatus TDbSunCutter::dwgOutFields(AcDbDwgFiler* f) const {
    // The field order must match dwgInFields item for item. The version byte comes first so that a
    // reader can turn down newer records before reading anything else.
    Acad::ErrorStatus es = TDbEntity::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeUInt8(kVersion);
    f->writeUInt32(flags_);
    f->writeString(term_.c_str());
    f->writeUInt8(month_);
    f->writeUInt8(day_);
    f->writeString(city_.c_str());
    f->writeDouble(longitude_);
    f->writeDouble(latitude_);
    f->writeDouble(declination_);
    f->writeDouble(timeEquation_);
    f->writeDouble(startMinute_);
    f->writeDouble(endMinute_);
    VskExport2::WritePoly2D(f, line_);
    f->writeDouble(calcHeight_);
    f->writeDouble(lowestHeight_);
    f->writeDouble(topHeight_);
    f->writeDouble(interval_);
    f->writeHardPointerId(textStyleId_);
    f->writeHardPointerId(labelLayerId_);
    f->writeUInt16(rayColor_);
    f->writeUInt16(contourColor_);
    return f->filerStatus();
}

Acad::ErrorStatus TDbSunCutter::dwgInFields(AcDbDwgFiler* f) {
    assertWriteEnabled();
    Acad::ErrorStatus es = TDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    std::uint8_t version = 0;
    f->readUInt8(&version);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // A record from a newer version goes to the host as a proxy rather than being read with the
    // wrong layout.
    if (version > kVersion) return Acad::eMakeMeProxy;
    // The host allocates the string, and it is freed on both paths. A failed or null read yields
    // an empty string.
    auto read_text = [&](TWCString& out) {
        ACHAR* s = nullptr;
        if (f->readString(&s) == Acad::eOk && s) out = s;
        else out = L"";
        acdbFree(s);
    };
    f->readUInt32(&flags_);
    read_text(term_);
    f->readUInt8(&month_);
    f->readUInt8(&day_);
    read_text(city_);
    f->readDouble(&longitude_);
    f->readDouble(&latitude_);
    f->readDouble(&declination_);
    f->readDouble(&timeEquation_);
    f->readDouble(&startMinute_);
    f->readDouble(&endMinute_);
    // Stops before the line when any of the fixed fields failed, returning the filer's status.
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    if (Acad::ErrorStatus line = VskExport2::ReadPoly2D(f, line_); line != Acad::eOk) return line;
    f->readDouble(&calcHeight_);
    f->readDouble(&lowestHeight_);
    f->readDouble(&topHeight_);
    f->readDouble(&interval_);
    // Read into hard pointer ids, then stored in the plain id fields.
    AcDbHardPointerId style, layer;
    f->readHardPointerId(&style);
    f->readHardPointerId(&layer);
    textStyleId_ = style;
    labelLayerId_ = layer;
    f->readUInt16(&rayColor_);
    f->readUInt16(&contourColor_);
    return f->filerStatus();
}

// DXF is this system's drawing format, so the record carries every item of the DWG record, for
// invalid cutters too: a save never drops or empties a cutter.
Acad::ErrorStatus TDbSunCutter::dxfOutFields(AcDbDxfFiler* f) const {
    // Skips TDbEntity and goes straight to AcDbEntity. It then files the print scale itself under
    // 140, where dxfInFields expects it right after the class marker.
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeString(100, kClassName);
    f->writeDouble(140, pscale_);
    f->writeInt16(kGVersion, kVersion);
    f->writeUInt32(kGFlags, flags_);
    f->writeString(kGTerm, nexcore::entities::dxf_escape(term_.c_str()));
    f->writeInt16(kGMonth, month_);
    f->writeInt16(kGDay, day_);
    f->writeString(kGCity, nexcore::entities::dxf_escape(city_.c_str()));
    f->writeDouble(kGLongitude, longitude_);
    f->writeDouble(kGLatitude, latitude_);
    f->writeDouble(kGDeclination, declination_);
    f->writeDouble(kGTimeEquation, timeEquation_);
    f->writeDouble(kGStart, startMinute_);
    f->writeDouble(kGEnd, endMinute_);
    // The line goes out as flag, node count, then for each node a point, an arc value and a
    // visibility. dxfInFields reads it back node by node in the same order.
    f->writeInt32(kGLineFlag, line_.GetFlag());
    f->writeInt32(kGLineCount, line_.Length());
    for (int i = 0; i < line_.Length(); ++i) {
        f->writePoint3d(kGLinePoint, line_[i]);
        f->writeDouble(kGLineArc, line_.GetArc(i));
        f->writeInt16(kGLineVisible, static_cast<std::int16_t>(line_.GetVisible(i)));
    }
    f->writeDouble(kGCalcHeight, calcHeight_);
    f->writeDouble(kGLowest, lowestHeight_);
    f->writeDouble(kGTop, topHeight_);
    f->writeDouble(kGInterval, interval_);
    f->writeObjectId(kGTextStyle, textStyleId_);
    f->writeObjectId(kGLabelLayer, labelLayerId_);
    f->writeInt16(kGRayColor, static_cast<std::int16_t>(rayColor_));
    f->writeInt16(kGContourColor, static_cast<std::int16_t>(contourColor_));
    return f->filerStatus();
}

Acad::ErrorStatus TDbSunCutter::dxfInFields(AcDbDxfFiler* f) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Without this class's subclass marker the record is not a cutter record.
    if (!f->atSubclassData(kClassName)) return Acad::eBadDxfSequence;
    // A record of the marker alone (as older writers made) keeps the defaults.
    if (f->atEOF() || f->atExtendedData()) return Acad::eOk;
    ItemReader r(f);
    TDbSunCutter d{Bare{}};   // read into a copy: a damaged record leaves this cutter as it was
    r.real(140, d.pscale_);
    int version = 0;
    // The version is checked as soon as it is read, and only if the read is sound so far. A newer
    // record thus becomes a proxy before any item it may have changed is met.
    r.integer(kGVersion, version, 0, 255);
    if (r.ok() && version > kVersion) return Acad::eMakeMeProxy;
    r.integer(kGFlags, d.flags_, 0, 0xFFFFFFFFLL);
    r.text(kGTerm, d.term_);
    r.integer(kGMonth, d.month_, 0, 255);
    r.integer(kGDay, d.day_, 0, 255);
    r.text(kGCity, d.city_);
    r.real(kGLongitude, d.longitude_);
    r.real(kGLatitude, d.latitude_);
    r.real(kGDeclination, d.declination_);
    r.real(kGTimeEquation, d.timeEquation_);
    r.real(kGStart, d.startMinute_);
    r.real(kGEnd, d.endMinute_);
    int flag = 0, count = 0;
    r.integer(kGLineFlag, flag, 0, 0x7FFFFFFF);
    // The node count is limited to 0..1000000 before any node is read.
    r.integer(kGLineCount, count, 0, 1000000);
    QVGePoly2D line(flag);
    // Stops at the first failed node; that error then fails the whole record below.
    for (int i = 0; i < count && r.ok(); ++i) {
        AcGePoint3d p;
        double arc = 0;
        int visible = 1;
        r.point(kGLinePoint, p);
        r.real(kGLineArc, arc);
        r.integer(kGLineVisible, visible, -32768, 32767);
        line.AppendNode(TADSGePoint3d(p), arc, visible);
    }
    r.real(kGCalcHeight, d.calcHeight_);
    r.real(kGLowest, d.lowestHeight_);
    r.real(kGTop, d.topHeight_);
    r.real(kGInterval, d.interval_);
    r.id(kGTextStyle, d.textStyleId_);
    r.id(kGLabelLayer, d.labelLayerId_);
    r.integer(kGRayColor, d.rayColor_, 0, 65535);
    r.integer(kGContourColor, d.contourColor_, 0, 65535);
    // Any failure is reported through the filer with the reader's message naming the group, and no
    // field of this cutter changes.
    if (!r.ok()) {
        f->setError(Acad::eBadDxfSequence, L"TDbSunCutter: %hs", r.error().c_str());
        return Acad::eBadDxfSequence;
    }
    // Only a fully read record gets here. The copy's fields are taken over one by one, and the
    // line comes from the local polyline built above.
    pscale_ = d.pscale_;
    flags_ = d.flags_;
    term_ = d.term_;
    month_ = d.month_;
    day_ = d.day_;
    city_ = d.city_;
    longitude_ = d.longitude_;
    latitude_ = d.latitude_;
    declination_ = d.declination_;
    timeEquation_ = d.timeEquation_;
    startMinute_ = d.startMinute_;
    endMinute_ = d.endMinute_;
    line_ = line;
    calcHeight_ = d.calcHeight_;
    lowestHeight_ = d.lowestHeight_;
    topHeight_ = d.topHeight_;
    interval_ = d.interval_;
    textStyleId_ = d.textStyleId_;
    labelLayerId_ = d.labelLayerId_;
    rayColor_ = d.rayColor_;
    contourColor_ = d.contourColor_;
    return Acad::eOk;
}
