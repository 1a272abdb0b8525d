// Render preferences (operation 7), kept per drawing as extended data of a dictionary of ours.
#include "platform/render/render_module.h"

#include "render_module_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbsymtb.h"

#include <map>
#include <string>

namespace render_module {

namespace {

// Serves both as the key of our dictionary and as the registered app name of its extended data.
constexpr const ACHAR* kPreferencesKey = L"RM_PREFERENCES";

using Values = std::map<std::wstring, double>;

/// What a drawing that never set its preferences has.
Values defaults() {
    return {{L"ACMAP", 10},     {L"DEST", 20},       {L"ICON", 1},       {L"STYPE", 30},
            {L"SELECT", 0},     {L"SMOOTH", 45},     {L"SUBSAMPLE", 1},  {L"T:SMOOTH", 1},
            {L"T:MERGE", 0},    {L"T:FINISH", 1},    {L"T:SHADOW", 0},   {L"T:SKIPRDLG", 0},
            {L"T:CROPWINDOW", 0}, {L"T:SYNCDATABASE", 0}, {L"T:CACHE", 0},
            {L"arender.R1", 0}, {L"arender.R6", 0},  {L"arender.R7", 0},
            {L"ascan.R2", 1},   {L"ascan.R3", 1},    {L"ascan.R4", 0},   {L"ascan.R5", 0},
            {L"ascan.R6", 0},   {L"ascan.R7", 0},
            {L"aray.R2", 1},    {L"aray.R3", 1},     {L"aray.R4", 0},    {L"aray.R5", 0},
            {L"aray.R6", 0},    {L"aray.R7", 0},     {L"aray.R8", 0},    {L"aray.R9", 0},
            {L"aray.R10", 0},   {L"aray.R11", 0}};
}

// Starts from the defaults, so a drawing without our dictionary, or with only some values kept,
// still has every key.
Values load(AcDbDatabase* db) {
    Values v = defaults();
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return v;
    AcDbObject* obj = nullptr;
    const bool found = nod->getAt(kPreferencesKey, obj, AcDb::kForRead) == Acad::eOk;
    nod->close();
    if (!found) return v;
    resbuf* xd = obj->xData(kPreferencesKey);
    obj->close();
    // Skips the 1001 group, then reads 1000 key / 1040 value pairs. When a pair does not match,
    // only one group is skipped, so a stray group does not shift the pairs after it.
    for (const resbuf* x = xd ? xd->rbnext : nullptr; x && x->rbnext; x = x->rbnext) {
        if (x->restype != 1000 || !x->resval.rstring || x->rbnext->restype != 1040) continue;
        // Only known keys: a damaged or foreign entry is passed over.
        if (v.count(x->resval.rstring)) v[x->resval.rstring] = x->rbnext->resval.rreal;
        // Steps past the value just taken, so it is not read as a key.
        x = x->rbnext;
    }
    acutRelRb(xd);
    return v;
}

// Every value is written, unchanged defaults included, in key order, since the map sorts by key.
// An empty dictionary is created under our key as the holder when it is missing.
bool save(AcDbDatabase* db, const Values& v) {
    acdbRegApp(kPreferencesKey);
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return false;
    AcDbObject* obj = nullptr;
    if (nod->getAt(kPreferencesKey, obj, AcDb::kForWrite) != Acad::eOk) {
        auto* dict = new AcDbDictionary();
        AcDbObjectId id;
        if (nod->setAt(kPreferencesKey, dict, id) != Acad::eOk) {
            // When setAt fails, the new dictionary was never taken by the named objects
            // dictionary, so it is deleted here.
            delete dict;
            nod->close();
            return false;
        }
        obj = dict;
    }
    nod->close();
    resbuf* head = acutNewRb(1001);
    host_set_rb_string(head, kPreferencesKey);
    resbuf* tail = head;
    for (const auto& [key, value] : v) {
        resbuf* k = acutNewRb(1000);
        host_set_rb_string(k, key.c_str());
        resbuf* r = acutNewRb(1040);
        r->resval.rreal = value;
        tail->rbnext = k;
        k->rbnext = r;
        tail = r;
    }
    const bool ok = obj->setXData(head) == Acad::eOk;
    acutRelRb(head);
    obj->close();
    return ok;
}

bool is_text(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }
bool is_number(const resbuf* rb) { return rb && (rb->restype == RTREAL || rb->restype == RTSHORT); }
// A short is widened to double. Callers must check is_number first, since any other type is read
// as a short.
double number(const resbuf* rb) { return rb->restype == RTREAL ? rb->resval.rreal : rb->resval.rint; }

/// The code of `word` among `words` (codes 10, 20, 30... from `first` by `step`), or -1.
int code_of(const std::wstring& word, std::initializer_list<std::pair<const wchar_t*, int>> words) {
    for (const auto& [w, code] : words)
        if (word == w) return code;
    return -1;
}

/// The option names a render type takes, in the order of its "ROPT" list.
std::vector<std::wstring> options_of(const std::wstring& type) {
    if (type == L"arender") return {L"R1", L"R6", L"R7"};
    if (type == L"ascan") return {L"R2", L"R3", L"R4", L"R5", L"R6", L"R7"};
    if (type == L"aray") return {L"R2", L"R3", L"R4", L"R5", L"R6", L"R7", L"R8", L"R9", L"R10", L"R11"};
    return {};
}

/// Applies one setting list to `v`; an error code when it is malformed.
int apply(Values& v, const resbuf* request) {
    const std::wstring key = request->resval.rstring;
    const resbuf* a = request->rbnext;
    const resbuf* b = a ? a->rbnext : nullptr;
    auto one_word = [&](std::initializer_list<std::pair<const wchar_t*, int>> words, const wchar_t* field) -> int {
        if (!is_text(a) || b) return kMalformedRequest;
        const int code = code_of(a->resval.rstring, words);
        if (code < 0) return static_cast<int>(kMalformedRequest);
        v[field] = code;
        return 0;
    };
    if (key == L"ACMAP") return one_word({{L"ACAD", 10}, {L"FOLD", 20}, {L"NOFOLD", 30}}, L"ACMAP");
    if (key == L"DEST") return one_word({{L"FRAMEBUFFER", 20}, {L"HARDCOPY", 30}, {L"FILE", 40}}, L"DEST");
    if (key == L"STYPE") return one_word({{L"ARENDER", 30}, {L"ASCAN", 50}, {L"ARAY", 60}}, L"STYPE");
    if (key == L"SELECT") return one_word({{L"ALL", 0}, {L"ASK", 1}}, L"SELECT");
    if (key == L"ICON" || key == L"SMOOTH" || key == L"SUBSAMPLE") {
        if (!is_number(a) || b) return kMalformedRequest;
        const double value = number(a);
        // Written as a negation so that NaN is rejected along with zero and negative values.
        if (key == L"SMOOTH" && !(value > 0)) return kMalformedRequest;
        // SUBSAMPLE accepts 1 to 8 inclusive, and fractions such as 2.5 are kept as given.
        if (key == L"SUBSAMPLE" && (value < 1 || value > 8)) return kMalformedRequest;
        v[key] = value;
        return 0;
    }
    if (key == L"TOGGLE") {
        const resbuf* c = b ? b->rbnext : nullptr;
        if (!is_text(a) || !is_text(b) || c) return kMalformedRequest;
        const std::wstring name = std::wstring(L"T:") + a->resval.rstring;
        const std::wstring state = b->resval.rstring;
        // ("TOGGLE" "SHADOW" "ON") sets T:SHADOW to 1. The toggle must be a known key, and the
        // state must be exactly ON or OFF.
        if (!v.count(name) || (state != L"ON" && state != L"OFF")) return kMalformedRequest;
        v[name] = state == L"ON" ? 1 : 0;
        return 0;
    }
    if (key == L"ROPT") {
        if (!is_text(a)) return kMalformedRequest;
        const std::wstring type = a->resval.rstring;
        const auto names = options_of(type);
        if (names.empty()) return kMalformedRequest;
        // Changes are made on a copy and kept only when the whole list is valid. ("ROPT" "arender"
        // 2 nil 1) sets R1 to 2 and R7 to 1 and leaves R6; one value too few or too many changes
        // nothing.
        Values changed = v;
        const resbuf* e = b;
        for (const auto& name : names) {
            if (!e) return kMalformedRequest;
            if (e->restype != RTNIL) {
                if (!is_number(e)) return kMalformedRequest;
                changed[type + L"." + name] = number(e);
            }
            e = e->rbnext;
        }
        if (e) return kMalformedRequest;
        v = changed;
        return 0;
    }
    return kUnknownKey;
}

/// The answer to ("LIST" which): the request's words, an element of type -3, then the values at
/// their places (1001 "AVE_RENDER" first, 1070 zeros where nothing is kept).
resbuf* listing(const Values& v, const std::wstring& which) {
    std::map<int, std::pair<int, double>> at;   // place -> (group code, value)
    auto put = [&](int place, const wchar_t* key, int code = 1070) { at[place] = {code, v.at(key)}; };
    int last = 0;
    if (which == L"global") {
        put(5, L"STYPE"), put(6, L"DEST"), put(7, L"T:SMOOTH"), put(8, L"T:MERGE"), put(12, L"ACMAP");
        put(13, L"ICON", 1040), put(14, L"T:FINISH"), put(22, L"T:SHADOW"), put(23, L"T:SKIPRDLG");
        put(25, L"SMOOTH", 1040), put(26, L"SUBSAMPLE"), put(27, L"T:CROPWINDOW"), put(30, L"T:CACHE");
        last = 30;
    } else if (which == L"arender") {
        put(10, L"arender.R1"), put(11, L"arender.R6"), put(12, L"arender.R7");
        last = 12;
    } else {
        const std::wstring t = which + L".";
        auto opt = [&](int place, const wchar_t* name, int code) {
            const std::wstring key = t + name;
            // A missing key lists as 0. ascan has no R8 or R9 among the defaults, so places 12 and
            // 13 read 0 for it.
            at[place] = {code, v.count(key) ? v.at(key) : 0};
        };
        opt(5, L"R2", 1070), opt(7, L"R3", 1070), opt(8, L"R4", 1040), opt(9, L"R5", 1040);
        opt(10, L"R6", 1070), opt(11, L"R7", 1070), opt(12, L"R8", 1070), opt(13, L"R9", 1040);
        last = 13;
        if (which == L"aray") {
            opt(14, L"R10", 1070), opt(15, L"R11", 1040);
            last = 15;
        }
    }
    resbuf* head = acutBuildList(RTSTR, L"LIST", RTSTR, which.c_str(), 0);
    resbuf* tail = head->rbnext;
    tail = tail->rbnext = acutNewRb(-3);
    tail = tail->rbnext = acutBuildList(1001, L"AVE_RENDER", 0);
    for (int place = 2; place <= last; ++place) {
        auto it = at.find(place);
        const int code = it == at.end() ? 1070 : it->second.first;
        resbuf* rb = acutNewRb(code);
        const double value = it == at.end() ? 0 : it->second.second;
        if (code == 1040) rb->resval.rreal = value;
        else rb->resval.rint = static_cast<short>(value);
        tail = tail->rbnext = rb;
    }
    return head;
}

}  // namespace

// The preferences are loaded on each call. LIST answers without writing; any other request is
// applied and then saved.
int preference_request(AcDbDatabase* db, const resbuf* request, resbuf** answer) {
    if (!is_text(request)) return kMalformedRequest;
    const std::wstring key = request->resval.rstring;
    Values v = load(db);
    if (key == L"LIST") {
        const resbuf* which = request->rbnext;
        // LIST takes exactly one word: "global" or a render type known to options_of.
        if (!is_text(which) || which->rbnext) return kMalformedRequest;
        const std::wstring w = which->resval.rstring;
        if (w != L"global" && options_of(w).empty()) return kMalformedRequest;
        resbuf* out = listing(v, w);
        // The answer belongs to the caller; when no place for it is given, it is freed.
        if (answer) *answer = out; else acutRelRb(out);
        return 0;
    }
    // A failed request returns its code before save, so the drawing keeps its earlier values.
    if (const int r = apply(v, request)) return r;
    return save(db, v) ? 0 : kWriteFailed;
}

}  // namespace render_module
