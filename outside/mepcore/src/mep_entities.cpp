// The building-services entities: named values filed to DXF, simple plans, the tray label's text.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/rxentry.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Half the span of the fallback cross, the smallest circle radius in draw_band, and the band width
// used when none is given.
constexpr double kMarkerSize = 200;  // drawing units of the fallback cross

std::wstring from_ansi(const std::string& s) { return platform::win::decode_lossy(s, platform::win::Encoding::Gbk); }

}  // namespace

// ---- TDbMepEntity ---------------------------------------------------------------------------------

ACRX_NO_CONS_DEFINE_MEMBERS(TDbMepEntity, TDbEntity)

int TDbMepEntity::GetNamedValue(const char* key, TNamedValue& rec) const {
    // Unlike the typed getters below, this passes a database, so ids read from a file are resolved
    // on their first read.
    assertReadEnabled();
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    return store_.Get(key, rec, db);
}

int TDbMepEntity::SetNamedValue(const char* key, const TNamedValue& rec) {
    // An entity that is not open for write refuses with 0 instead of asserting, so every Set
    // helper below returns 0 in that case.
    if (!isWriteEnabled()) return 0;
    assertWriteEnabled();
    return store_.Set(key, rec);  // changes nothing when it refuses
}

int TDbMepEntity::GetInt(const char* key, int fallback) const {
    TNamedValue r;
    // Only an integer value counts; a real stored under the key gives the fallback, unlike
    // TDbXDataMap::GetAt, which converts it.
    return store_.Get(key, r, nullptr) && r.nType == kNvInteger ? r.nVal : fallback;
}

double TDbMepEntity::GetReal(const char* key, double fallback) const {
    TNamedValue r;
    // Only a real counts here; an integer stored under the key gives the fallback.
    return store_.Get(key, r, nullptr) && r.nType == kNvReal ? r.dVal : fallback;
}

bool TDbMepEntity::GetPoint(const char* key, AcGePoint3d& out) const {
    TNamedValue r;
    // Vectors are accepted as well as points.
    if (!store_.Get(key, r, nullptr) || (r.nType != kNvPoint && r.nType != kNvVector)) return false;
    out.set(r.ptVal[0], r.ptVal[1], r.ptVal[2]);
    return true;
}

std::wstring TDbMepEntity::GetText(const char* key) const {
    TNamedValue r;
    // A missing key and an empty text both give the empty string.
    return store_.Get(key, r, nullptr) && r.nType == kNvText ? from_ansi(r.sVal) : std::wstring();
}

int TDbMepEntity::SetInt(const char* key, int v) {
    TNamedValue r;
    r.nType = kNvInteger;
    r.nVal = v;
    return SetNamedValue(key, r);
}

int TDbMepEntity::SetReal(const char* key, double v) {
    TNamedValue r;
    r.nType = kNvReal;
    r.dVal = v;
    return SetNamedValue(key, r);
}

int TDbMepEntity::SetPoint(const char* key, const AcGePoint3d& p, bool vector) {
    TNamedValue r;
    r.nType = vector ? kNvVector : kNvPoint;
    r.ptVal[0] = p.x;
    r.ptVal[1] = p.y;
    r.ptVal[2] = p.z;
    return SetNamedValue(key, r);
}

int TDbMepEntity::SetText(const char* key, const char* ansi) {
    TNamedValue r;
    r.nType = kNvText;
    r.sVal = ansi;
    // The length counts the terminator, so "abc" gives 4. A null pointer gives 0, and the store
    // then keeps the empty text.
    r.nLength = ansi ? static_cast<std::int32_t>(std::strlen(ansi) + 1) : 0;
    return SetNamedValue(key, r);
}

int TDbMepEntity::SetId(const char* key, AcDbObjectId id) {
    TNamedValue r;
    r.nType = kNvObjectId;
    r.SetId(id);
    return SetNamedValue(key, r);
}

void TDbMepEntity::SetLRotation(double radians) {
    assertWriteEnabled();
    // Non-finite angles are ignored without a report.
    if (std::isfinite(radians)) lrotation_ = radians;
}

void TDbMepEntity::SetPScale(double scale) {
    assertWriteEnabled();
    TEntityBase::SetPScale(scale);
}

// The record after the print scale (140):
//   50 layout rotation; 90 number of named values; then per value 300 key, 91 type code and
//   92 integer | 41 real | 301 text | 303 object handle | 10/20/30 point or vector.
// Keys and texts are GBK in memory and UTF-8 in the file. A value of an unknown type, or a key or
// text that GBK cannot hold, fails the read, so the host keeps the record as it was read.
void TDbMepEntity::FileFields(TFieldStream& s) {
    s.Real(50, lrotation_);
    std::vector<std::pair<std::string, TNamedValueSlot>> items;
    // When writing, the store is copied into `items`. When reading, `items` starts empty and is
    // filled through Count, which is given 100000 as its bound.
    if (!s.IsReading()) items.assign(store_.Values().begin(), store_.Values().end());
    s.Count(90, items, 100000);
    for (auto& [key, v] : items) {
        // Stops at the first failed group; the rest of the record is not filed.
        if (!s.Ok()) return;
        std::wstring wkey = s.IsReading() ? std::wstring() : from_ansi(key);
        s.Text(300, wkey);
        s.Long(91, v.type);
        if (!s.Ok()) return;
        if (s.IsReading()) {
            auto k = platform::win::to_gbk(wkey);
            // A key that is empty or that GBK cannot hold fails the read.
            if (!k || k->empty()) return s.Fail();
            key = *k;
        }
        // The type code just filed decides which group follows, so reading and writing must use
        // the same group for each type.
        switch (v.type) {
        case kNvInteger: s.Long(92, v.integer); break;
        case kNvReal: s.Real(41, v.real); break;
        case kNvText: {
            std::wstring text = s.IsReading() ? std::wstring() : from_ansi(v.text);
            s.Text(301, text);
            if (s.IsReading() && s.Ok()) {
                auto t = platform::win::to_gbk(text);
                if (!t) return s.Fail();
                v.text = *t;
            }
            break;
        }
        case kNvObjectId: {
            // A null id is written as "0". An id read from a file and never resolved is written
            // back from its stored handle, so a read followed by a write keeps it. The buffer has
            // room for a 64-bit handle in hex plus its terminator.
            std::wstring handle = L"0";
            if (!s.IsReading() && !v.id.isNull()) {
                ACHAR buf[17];
                if (v.id.handle().getIntoAsciiBuffer(buf, 17)) handle = buf;
            } else if (!s.IsReading()) {
                handle = v.handle.empty() ? L"0" : v.handle;
            }
            s.Text(303, handle);
            // Only the handle is kept on a read; the store resolves it against a database on first
            // use.
            if (s.IsReading()) v.handle = handle;
            break;
        }
        case kNvPoint:
        case kNvVector: {
            // Points and vectors share group 10; the type code filed before them tells them apart.
            AcGePoint3d p(v.xyz[0], v.xyz[1], v.xyz[2]);
            s.Point(10, p);
            v.xyz[0] = p.x;
            v.xyz[1] = p.y;
            v.xyz[2] = p.z;
            break;
        }
        default: return s.Fail();
        }
    }
    if (!s.Ok()) return;
    // The subclass's own fields follow the named values in the same record.
    FileOwnFields(s);
    if (s.IsReading() && s.Ok()) {
        // The store is replaced only once the whole record, own fields included, has been read
        // without failure; after a failure it keeps its old values.
        store_.Values().clear();
        for (auto& [key, v] : items) store_.Values()[key] = std::move(v);
    }
}

// Points get the full transform, while vectors ignore translation: a shift by (10,0,0) moves every
// point port but leaves a direction as it was. Texts, ids and numbers are untouched, and the
// result is always eOk.
Acad::ErrorStatus TDbMepEntity::TransformPoints(const AcGeMatrix3d& m) {
    for (auto& [key, v] : store_.Values()) {
        if (v.type == kNvPoint) {
            AcGePoint3d p(v.xyz[0], v.xyz[1], v.xyz[2]);
            p.transformBy(m);
            v.xyz[0] = p.x, v.xyz[1] = p.y, v.xyz[2] = p.z;
        } else if (v.type == kNvVector) {
            AcGeVector3d d(v.xyz[0], v.xyz[1], v.xyz[2]);
            d.transformBy(m);
            v.xyz[0] = d.x, v.xyz[1] = d.y, v.xyz[2] = d.z;
        }
    }
    return Acad::eOk;
}

void TDbMepEntity::DrawMarker(QVGiDrawStreamBase& s, const AcGePoint3d& at, double size) {
    // Two diagonals, each 2*size across, lying in the plane z = at.z.
    s.Line(AcGePoint3d(at.x - size, at.y - size, at.z), AcGePoint3d(at.x + size, at.y + size, at.z));
    s.Line(AcGePoint3d(at.x - size, at.y + size, at.z), AcGePoint3d(at.x + size, at.y - size, at.z));
}

AcGePoint3d TDbMepEntity::AnchorOf(std::initializer_list<const char*> keys) const {
    AcGePoint3d p;
    for (const char* k : keys)
        if (GetPoint(k, p)) return p;
    // Returns the first key that holds a point or vector, or the origin when none does.
    return AcGePoint3d();
}

namespace {

/// A band `width` wide along from-to: its two edges and closed ends; a cross when from = to.
void draw_band(QVGiDrawStreamBase& s, const AcGePoint3d& a, const AcGePoint3d& b, double width) {
    // The length is measured in XY only, so ends that differ only in z draw the circle.
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len <= 0) {
        // The circle's radius is at least kMarkerSize.
        s.Circle(a, std::max(width / 2, kMarkerSize));
        return;
    }
    double h = (width > 0 ? width : kMarkerSize) / 2;
    // (nx, ny) is the left normal scaled to half the width. For a = (0,0), b = (1000,0) and width
    // 200: h = 100, nx = 0, ny = 100, and the corners are (0,100), (1000,100), (1000,-100),
    // (0,-100).
    double nx = -dy / len * h, ny = dx / len * h;
    s.Polyline({AcGePoint3d(a.x + nx, a.y + ny, a.z), AcGePoint3d(b.x + nx, b.y + ny, b.z),
                AcGePoint3d(b.x - nx, b.y - ny, b.z), AcGePoint3d(a.x - nx, a.y - ny, a.z)},
               /*closed=*/true);
}

void draw_box(QVGiDrawStreamBase& s, const AcGePoint3d& c, double w, double h) {
    // An axis-aligned w by h rectangle centred on c, in the plane z = c.z.
    s.Polyline({AcGePoint3d(c.x - w / 2, c.y - h / 2, c.z), AcGePoint3d(c.x + w / 2, c.y - h / 2, c.z),
                AcGePoint3d(c.x + w / 2, c.y + h / 2, c.z), AcGePoint3d(c.x - w / 2, c.y + h / 2, c.z)},
               /*closed=*/true);
}

}  // namespace

bool TDbMepEntity::DrawRun(QVGiDrawStreamBase& s, const char* widthKey, double defaultWidth) const {
    AcGePoint3d a, b;
    // Returns false when either end is missing, so the caller can draw its fallback instead.
    if (!GetPoint("Start", a) || !GetPoint("End", b)) return false;
    draw_band(s, a, b, GetReal(widthKey, defaultWidth));
    // Any nonzero integer under HasCenLine adds the centre line from Start to End.
    if (GetInt("HasCenLine")) s.Line(a, b);
    return true;
}

// ---- Cable trays ----------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbECabletry, TDbMepEntity, 0, 0, 1, MEP_CABLETRAY, MEPCORE)

int TDbECabletry::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    // The tray width is the real under "B", or 200 when it is missing.
    if (!DrawRun(s, "B", 200)) DrawMarker(s, AnchorOf({"Start", "End"}), kMarkerSize);
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbEFitting, TDbMepEntity, 0, 0, 1, MEP_TRAYFITTING, MEPCORE)

int TDbEFitting::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d mid = AnchorOf({"Mid", "Start"});
    // The width comes from B, else B1, else 200. The box is b by b, with a circle of radius b/4.
    double b = GetReal("B", GetReal("B1", 200));
    draw_box(s, mid, b, b);
    s.Circle(mid, b / 4);
    // A leg from the centre to each port, so that a moved port shows.
    for (const std::string& key : PortKeys()) {
        AcGePoint3d port;
        // Ports that are missing, or that sit exactly on the centre, get no leg.
        if (GetPoint(key.c_str(), port) && port.distanceTo(mid) > 0) s.Line(mid, port);
    }
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbEEquipment, TDbMepEntity, 0, 0, 1, MEP_TRAYSUPPORT, MEPCORE)

int TDbEEquipment::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d a, b;
    // A support draws its run as a line when both ends are stored and differ; otherwise it draws
    // the cross. Each pillar point stored adds a small circle.
    if (GetPoint("Start", a) && GetPoint("End", b) && a.distanceTo(b) > 0) s.Line(a, b);
    else DrawMarker(s, AnchorOf({"Start", "End"}), kMarkerSize);
    AcGePoint3d rod;
    if (GetPoint("Pillar_Start", rod)) s.Circle(rod, kMarkerSize / 4);
    if (GetPoint("Pillar_Start2", rod)) s.Circle(rod, kMarkerSize / 4);
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbCableDim, TDbMepEntity, 0, 0, 1, MEP_TRAYLABEL, MEPCORE)

Acad::ErrorStatus TDbCableDim::SetTextHeight(double height) {
    assertWriteEnabled();
    // `!(height > 0)` also catches NaN, and isfinite catches infinity. The height stays unchanged
    // when the value is refused.
    if (!(height > 0) || !std::isfinite(height)) return Acad::eInvalidInput;
    textHeight_ = height;
    return Acad::eOk;
}

AcDbObjectId TDbCableDim::GetTextStyle() const {
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId id;
    AcDbTextStyleTable* table = nullptr;
    // Gives the null id when there is no database, the table cannot be opened, or the stored name
    // is not in it.
    if (!db || db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return id;
    if (table->getAt(styleName_.c_str(), id) != Acad::eOk) id.setNull();
    table->close();
    return id;
}

Acad::ErrorStatus TDbCableDim::SetTextStyle(AcDbObjectId style) {
    AcDbTextStyleTableRecord* rec = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(rec, style, AcDb::kForRead);
    // An id of another class is reported as eInvalidInput. The record is read and closed before
    // the entity's write state is checked.
    if (es != Acad::eOk) return es == Acad::eNotThatKindOfClass ? Acad::eInvalidInput : es;
    const ACHAR* name = nullptr;
    rec->getName(name);
    std::wstring chosen = name ? name : L"";
    rec->close();
    assertWriteEnabled();
    styleName_ = chosen;
    return Acad::eOk;
}

void TDbCableDim::Recompute() {
    assertWriteEnabled();
    // shown_ caches the label text for drawing; it is refreshed here and after each successful
    // read.
    shown_ = LabelText();
}

void TDbCableDim::FileOwnFields(TFieldStream& s) {
    s.Real(40, textHeight_);
    s.Text(7, styleName_);
    // A height that is not positive and finite fails the read, so the store is not replaced.
    if (s.IsReading() && s.Ok() && !(textHeight_ > 0 && std::isfinite(textHeight_))) s.Fail();
}

void TDbCableDim::FileFields(TFieldStream& s) {
    TDbMepEntity::FileFields(s);
    if (s.IsReading() && s.Ok()) shown_ = LabelText();
}

std::wstring TDbCableDim::LabelText() const {
    std::wstring text = GetText("No");
    // Number first; the type is shown when the number is empty.
    return text.empty() ? GetText("Type") : text;
}

int TDbCableDim::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d at = AnchorOf({"Start", "Mid"});
    std::wstring text = shown_.empty() ? L"?" : shown_;
    // The height is scaled by the print scale, and the text is turned by the layout rotation.
    s.Text(at, text, textHeight_ * GetPScale(), GetLRotation(), 0, 0, 1.0, styleName_);
    return 1;
}

// ---- HVAC ---------------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbInterfacesObj, TDbMepEntity, 0, 0, 1, MEP_HVACOBJECT, MEPCORE)

int TDbInterfacesObj::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d at = AnchorOf({"Mid", "Start", "Pt6"});
    // Fallback for any HVAC object: a 400 by 400 box with the cross inside it, at the first of
    // Mid, Start and Pt6 that is stored.
    draw_box(s, at, 2 * kMarkerSize, 2 * kMarkerSize);
    DrawMarker(s, at, kMarkerSize);
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbHvacDuct, TDbInterfacesObj, 0, 0, 1, MEP_HVACDUCT, MEPCORE)

int TDbHvacDuct::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    // The duct width is R2, default 320; a duct without both ends falls back to the base drawing.
    return DrawRun(s, "R2", 320) ? 1 : TDbInterfacesObj::OnExplodeOrDraw(s, mode);
}

ACRX_DXF_DEFINE_MEMBERS(TDbHvacFitting, TDbInterfacesObj, 0, 0, 1, MEP_HVACFITTING, MEPCORE)

int TDbHvacFitting::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d mid = AnchorOf({"Mid", "Start"});
    double w = GetReal("R2", 320);
    // A circle of diameter w inscribed in a w by w square.
    s.Circle(mid, w / 2);
    draw_box(s, mid, w, w);
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbHvacEquipment, TDbInterfacesObj, 0, 0, 1, MEP_HVACEQUIPMENT, MEPCORE)

int TDbHvacEquipment::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d at = AnchorOf({"Pt6", "Mid", "Start"});
    // The box is l along x and w along y, default 800 by 600, with one diagonal drawn across it.
    double w = GetReal("R2", 600), l = GetReal("R28", 800);
    draw_box(s, at, l, w);
    s.Line(AcGePoint3d(at.x - l / 2, at.y - w / 2, at.z), AcGePoint3d(at.x + l / 2, at.y + w / 2, at.z));
    return 1;
}

ACRX_DXF_DEFINE_MEMBERS(TDbHvacDimension, TDbMepEntity, 0, 0, 1, MEP_HVACDIMENSION, MEPCORE)

int TDbHvacDimension::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    AcGePoint3d at = AnchorOf({"Pt9", "Pt0", "Start"});
    std::wstring text = GetText("S7");
    // The label is S7, else S1, else "?". Its height is R24 (default 3.5) times the print scale,
    // and R25 is its rotation.
    if (text.empty()) text = GetText("S1");
    if (text.empty()) text = L"?";
    s.Text(at, text, GetReal("R24", 3.5) * GetPScale(), GetReal("R25", 0));
    AcGePoint3d lead;
    if (GetPoint("Pt7", lead)) s.Line(lead, at);
    return 1;
}

int mepcore::RegisterEntityClasses() {
    // Only the first call registers; later calls return 1 at once.
    static bool done = false;
    if (done) return 1;
    done = true;
    VskSubExport::RegisterEntityClasses();  // TDbEntity, the base
    // Each base class is initialised before the classes derived from it, and the hierarchy is
    // built once all are in.
    TDbMepEntity::rxInit();
    TDbECabletry::rxInit();
    TDbEFitting::rxInit();
    TDbEEquipment::rxInit();
    TDbCableDim::rxInit();
    TDbInterfacesObj::rxInit();
    TDbHvacDuct::rxInit();
    TDbHvacFitting::rxInit();
    TDbHvacEquipment::rxInit();
    TDbHvacDimension::rxInit();
    acrxBuildClassHierarchy();
    return 1;
}

// cadhost --load mepcore: drawings holding these entities open with them. The library stays
// loaded, since its entities may outlive any command.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
    // Only the init message registers the classes; every message gets kRetOK.
    if (msg == AcRx::kInitAppMsg) mepcore::RegisterEntityClasses();
    return AcRx::kRetOK;
}
