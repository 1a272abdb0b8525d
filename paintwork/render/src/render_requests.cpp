// Library and preference requests of the render module.
#include "paintwork/render/render_requests.h"

#include "paintwork/render/render_client.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

/// A request list under construction (released by the owner of the chain it hands out).
class List {
public:
    // Frees any chain that was never handed out, so a list built for a request that is then
    // refused is not leaked.
    ~List() { acutRelRb(head_); }
    List& text(const ACHAR* s) { return add(acutBuildList(RTSTR, s, 0)); }
    List& real(double v) { return add(acutBuildList(RTREAL, v, 0)); }
    List& shortv(int v) { return add(acutBuildList(RTSHORT, v, 0)); }
    List& nil() { return add(acutNewRb(RTNIL)); }
    // Afterwards the list is empty and its destructor frees nothing; the chain belongs to the
    // caller.
    resbuf* release() { resbuf* h = head_; head_ = tail_ = nullptr; return h; }

private:
    // tail_ marks the last element, so each append links in place; the first append sets head_.
    List& add(resbuf* rb) {
        (tail_ ? tail_->rbnext : head_) = rb;
        tail_ = rb;
        return *this;
    }
    resbuf* head_ = nullptr;
    resbuf* tail_ = nullptr;
};

// The request list is always freed here. An answer is freed here too unless the caller passed a
// place for it, which then owns it.
int send(int operation, resbuf* list, resbuf** answer = nullptr) {
    resbuf* local = nullptr;
    const int r = CallRenderApi(operation, list, answer ? answer : &local);
    acutRelRb(list);
    acutRelRb(local);
    return r;
}

// ---- libraries -------------------------------------------------------------------------------

struct LibraryType {
    const wchar_t* key;
    int allowed;    // flags the type may carry
    int required;   // texts it needs
};
// Indexed by the request type 0 to 8; type 8 is sent without a list, so its entry has no key.
constexpr LibraryType kLibraryTypes[] = {
    {L"I", 0x03, 0x03}, {L"E", 0x03, 0x03}, {L"D", 0x01, 0x01}, {L"C", 0, 0}, {L"L", 0x02, 0},
    {L"N", 0, 0},       {L"S", 0x02, 0x02}, {L"R", 0x03, 0x03}, {nullptr, 0, 0},
};

// A text counts only when its flag is set and its pointer is not null.
bool has(const RenderLibraryRequest& r, int bit) {
    return (r.flags & bit) && (bit == kLibFirstText ? r.first_text : r.second_text);
}

// ---- preferences -----------------------------------------------------------------------------

const wchar_t* const kAcmapWords[] = {L"ACAD", L"FOLD", L"NOFOLD"};
// The word tables are indexed by the values 0 to 2 that choice_ok admits.
const wchar_t* const kDestWords[] = {L"FRAMEBUFFER", L"HARDCOPY", L"FILE"};
const wchar_t* const kTypeWords[] = {L"ARENDER", L"ASCAN", L"ARAY"};
const wchar_t* const kTypeWordsLower[] = {L"arender", L"ascan", L"aray"};
const wchar_t* const kToggleWords[] = {L"SMOOTH", L"MERGE", L"FINISH", L"SHADOW",
                                       L"SKIPRDLG", L"CROPWINDOW", L"SYNCDATABASE", L"CACHE"};
/// The options each render type takes (besides the render-type bit).
constexpr int kOptionsOf[] = {kPrefR1 | kPrefR6 | kPrefR7,
                              kPrefR2 | kPrefR3 | kPrefR4 | kPrefR5 | kPrefR6 | kPrefR7,
                              kPrefR2 | kPrefR3 | kPrefR4 | kPrefR5 | kPrefR6 | kPrefR7 | kPrefR8 | kPrefR9 |
                                  kPrefR10 | kPrefR11};

bool choice_ok(int v) { return v >= 0 && v <= 2; }

int set_preferences(RenderPrefRequest& p) {
    const int allowed = kPrefAcmap | kPrefDest | kPrefIcon | kPrefRenderType | kPrefSelect | kPrefSmoothAngle |
                        kPrefSubsample | kPrefToggles;
    // Checks come first. A flag outside the allowed set comes back in p.flags with
    // kRenderBadFlags, and a bad value comes back as its bit with kRenderBadValue; in both cases
    // nothing is sent.
    if (const int bad = p.flags & ~allowed) { p.flags = bad; return kRenderBadFlags; }
    const int f = p.flags;
    auto fail = [&](int bit) { p.flags = bit; return kRenderBadValue; };
    if ((f & kPrefAcmap) && !choice_ok(p.acmap)) return fail(kPrefAcmap);
    if ((f & kPrefDest) && !choice_ok(p.dest)) return fail(kPrefDest);
    if ((f & kPrefRenderType) && !choice_ok(p.render_type)) return fail(kPrefRenderType);
    // The negated comparison makes NaN fail as well as zero and negative angles.
    if ((f & kPrefSmoothAngle) && !(p.smoothing_angle > 0)) return fail(kPrefSmoothAngle);
    if ((f & kPrefSubsample) && (p.subsample < 1 || p.subsample > 8)) return fail(kPrefSubsample);
    std::vector<resbuf*> lists;
    auto group = [&](List& l) { lists.push_back(l.release()); };
    // Each set preference becomes its own list: acmap 1 and dest 2 give ("ACMAP" "FOLD") and then
    // ("DEST" "FILE").
    if (f & kPrefAcmap) { List l; l.text(L"ACMAP").text(kAcmapWords[p.acmap]); group(l); }
    if (f & kPrefDest) { List l; l.text(L"DEST").text(kDestWords[p.dest]); group(l); }
    if (f & kPrefIcon) { List l; l.text(L"ICON").real(p.icon_scale); group(l); }
    if (f & kPrefRenderType) { List l; l.text(L"STYPE").text(kTypeWords[p.render_type]); group(l); }
    if (f & kPrefSelect) { List l; l.text(L"SELECT").text(p.select ? L"ASK" : L"ALL"); group(l); }
    if (f & kPrefSmoothAngle) { List l; l.text(L"SMOOTH").real(p.smoothing_angle); group(l); }
    if (f & kPrefSubsample) { List l; l.text(L"SUBSAMPLE").shortv(p.subsample); group(l); }
    // One list is built per set bit of toggle_mask, each naming the toggle with ON or OFF; toggles
    // whose bit is clear are not sent.
    if (f & kPrefToggles)
        for (int t = 0; t < kToggleCount; ++t)
            if (p.toggle_mask & (1 << t)) {
                List l;
                l.text(L"TOGGLE").text(kToggleWords[t]).text(p.toggles[t] ? L"ON" : L"OFF");
                group(l);
            }
    // Lists go out in the order built. After the first nonzero result the rest are freed unsent,
    // and that result is returned.
    int r = 0;
    for (resbuf*& list : lists) {
        if (r == 0) r = send(kAvPreferenceRequest, list);
        else acutRelRb(list);   // the first error stops the series
        list = nullptr;
    }
    return r;
}

int set_options(RenderPrefRequest& p) {
    // The render type must be given and within 0 to 2 before it indexes kOptionsOf. Then any
    // option that type does not take is refused: type 0 with kPrefR2 set returns kRenderBadFlags
    // with p.flags equal to kPrefR2.
    if (!(p.flags & kPrefRenderType)) { p.flags = kPrefRenderType; return kRenderMissing; }
    if (!choice_ok(p.render_type)) { p.flags = kPrefRenderType; return kRenderBadValue; }
    if (const int bad = p.flags & ~(kPrefRenderType | kOptionsOf[p.render_type])) { p.flags = bad; return kRenderBadFlags; }
    const int f = p.flags;
    struct Check {
        int bit;
        bool ok;
        int result;
    };
    const Check checks[] = {
        {kPrefR1, p.r1 >= 0 && p.r1 <= 1, kRenderBadValue},
        {kPrefR2, p.r2 >= 1 && p.r2 <= 5, kRenderBadValue},
        {kPrefR3, p.r3 >= 1 && p.r3 <= 3, kRenderBadValue},
        {kPrefR4, p.r4 >= 0, kRenderBadValue},
        {kPrefR5, p.r5 >= 0, kRenderBadValue},
        {kPrefR6, p.r6 == 0 || p.r6 == 1, kRenderBadText},
        {kPrefR7, p.r7 == 0 || p.r7 == 1, kRenderBadText},
        {kPrefR8, p.r8 == 0 || p.r8 == 1, kRenderBadText},
        {kPrefR9, p.r9 >= 0 && p.r9 <= 1, kRenderBadValue},
        {kPrefR10, p.r10 >= 0, kRenderBadValue},
        {kPrefR11, p.r11 >= 0 && p.r11 <= 1, kRenderBadValue},
    };
    // Checks run in order from R1 to R11 and report the first failing bit; R6 to R8 report
    // kRenderBadText rather than kRenderBadValue.
    for (const Check& c : checks)
        if ((f & c.bit) && !c.ok) { p.flags = c.bit; return c.result; }
    List l;
    l.text(L"ROPT").text(kTypeWordsLower[p.render_type]);
    // An option not given is sent as nil, so every value keeps a fixed position in the list
    // whichever options are set.
    auto opt_short = [&](int bit, int v) { if (f & bit) l.shortv(v); else l.nil(); };
    auto opt_real = [&](int bit, double v) { if (f & bit) l.real(v); else l.nil(); };
    // kRenderArender sends R1, R6 and R7; the other types send R2 to R7, and kRenderAray adds R8
    // to R11.
    if (p.render_type == kRenderArender) {
        opt_short(kPrefR1, p.r1);
        opt_short(kPrefR6, p.r6);
        opt_short(kPrefR7, p.r7);
    } else {
        opt_short(kPrefR2, p.r2);
        opt_short(kPrefR3, p.r3);
        opt_real(kPrefR4, p.r4);
        opt_real(kPrefR5, p.r5);
        opt_short(kPrefR6, p.r6);
        opt_short(kPrefR7, p.r7);
        if (p.render_type == kRenderAray) {
            opt_short(kPrefR8, p.r8);
            opt_real(kPrefR9, p.r9);
            opt_short(kPrefR10, p.r10);
            opt_real(kPrefR11, p.r11);
        }
    }
    return send(kAvPreferenceRequest, l.release());
}

int list_preferences(RenderPrefRequest& p) {
    if (const int bad = p.flags & ~kPrefRenderType) { p.flags = bad; return kRenderBadFlags; }
    // Without the render-type flag the global settings are listed. The answer is parsed only on
    // success and is always freed here. Parsed bits are added to p.flags, which keeps the
    // render-type bit when one was given.
    const bool one = (p.flags & kPrefRenderType) != 0;
    if (one && !choice_ok(p.render_type)) { p.flags = kPrefRenderType; return kRenderBadValue; }
    const wchar_t* which = one ? kTypeWordsLower[p.render_type] : L"global";
    List l;
    l.text(L"LIST").text(which);
    resbuf* answer = nullptr;
    const int r = send(kAvPreferenceRequest, l.release(), &answer);
    if (r == 0) ParseRenderPreferences(answer, which, &p);
    acutRelRb(answer);
    return r;
}

// A value is numeric when its type is real, short or long, an extended-data real or integer code
// (1040 to 1042, 1070, 1071), or a group code from 40 to 79 or 90 to 99.
bool is_number(const resbuf* rb) {
    return rb && (rb->restype == RTREAL || rb->restype == RTSHORT || rb->restype == RTLONG ||
                  (rb->restype >= 1040 && rb->restype <= 1042) || rb->restype == 1070 || rb->restype == 1071 ||
                  (rb->restype >= 40 && rb->restype <= 59) || (rb->restype >= 60 && rb->restype <= 79) ||
                  (rb->restype >= 90 && rb->restype <= 99));
}
double number_of(const resbuf* rb) {
    // Any kind other than real, short or long reads as 0.
    switch (host_value_kind(rb->restype)) {
    case HostValueKind::Real: return rb->resval.rreal;
    case HostValueKind::Short: return rb->resval.rint;
    case HostValueKind::Long: return rb->resval.rlong;
    default: return 0;
    }
}

}  // namespace

int DispatchLibraryRequest(RenderLibraryRequest* request) {
    if (!request) return kRenderMissing;
    RenderLibraryRequest& r = *request;
    // Checks run in this order: type range, flags the type does not allow (returned in r.flags),
    // type 8 sent bare, then missing texts.
    if (r.type < 0 || r.type > 8) return kRenderBadType;
    const LibraryType& t = kLibraryTypes[r.type];
    if (const int bad = r.flags & ~t.allowed) { r.flags = bad; return kRenderBadFlags; }
    if (r.type == 8) return CallRenderApi(kAvLibraryRequest, nullptr, nullptr);
    // When both texts are needed and one or both are absent, r.flags names the missing one, or the
    // first text when both are missing: a request with only the second text gets kLibFirstText.
    if (t.required == 0x03 && (!has(r, kLibFirstText) || !has(r, kLibSecondText))) {
        r.flags = has(r, kLibFirstText) ? kLibSecondText : kLibFirstText;
        return kRenderMissing;
    }
    if ((t.required & kLibFirstText) && !has(r, kLibFirstText)) { r.flags = kLibFirstText; return kRenderMissing; }
    if ((t.required & kLibSecondText) && !has(r, kLibSecondText)) { r.flags = kLibSecondText; return kRenderMissing; }
    List l;
    l.text(t.key);
    // A text is added only when the type allows it and it is present, so an optional text is
    // simply left out.
    if ((t.allowed & kLibFirstText) && has(r, kLibFirstText)) l.text(r.first_text);
    if ((t.allowed & kLibSecondText) && has(r, kLibSecondText)) l.text(r.second_text);
    resbuf* answer = nullptr;
    const int result = send(kAvLibraryRequest, l.release(), &answer);
    if (result != 0) {
        acutRelRb(answer);
        // On a failed send the answer is freed and r.flags is cleared.
        r.flags = 0;
        return result;
    }
    // Type 4 hands the whole answer chain to the request, freeing any earlier one; the caller
    // frees it from then on.
    if (r.type == 4) {
        acutRelRb(r.answer);
        r.answer = answer;
        r.flags = kLibAnswerList;
        return 0;
    }
    // Type 5 keeps the first non-null string of the answer as second_text, or null when there is
    // none; the flags name the second text either way.
    if (r.type == 5) {
        const resbuf* text = answer;
        while (text && !(text->restype == RTSTR && text->resval.rstring)) text = text->rbnext;
        std::free(r.second_text);
        r.second_text = text ? host_strdup(text->resval.rstring) : nullptr;
        r.flags = kLibSecondText;
    }
    acutRelRb(answer);
    return 0;
}

int SendRenderPrefRequest(RenderPrefRequest* request) {
    if (!request) return kRenderMissing;
    // Types 0 to 2 are checked and built here; type 3 is sent without a list, and any other type
    // gives kRenderBadType.
    switch (request->type) {
    case 0: return set_preferences(*request);
    case 1: return set_options(*request);
    case 2: return list_preferences(*request);
    case 3: return CallRenderApi(kAvPreferenceRequest, nullptr, nullptr);
    default: return kRenderBadType;
    }
}

void ParseRenderPreferences(const resbuf* answer, const ACHAR* which, RenderPrefRequest* request) {
    if (!request || !which) return;
    RenderPrefRequest& p = *request;
    // Fields are read by position counted from the -3 element, the extended-data marker, which is
    // position 0. Without that marker nothing is read.
    const resbuf* mark = answer;
    while (mark && mark->restype != -3) mark = mark->rbnext;
    if (!mark) return;
    std::vector<const resbuf*> at{mark};   // position 0 is the -3 element
    for (const resbuf* rb = mark->rbnext; rb; rb = rb->rbnext) at.push_back(rb);
    // A position past the end, or one holding a non-number, leaves its field and flag unchanged;
    // flags are only ever added here, never cleared.
    auto value = [&](std::size_t pos) -> const resbuf* {
        return pos < at.size() && is_number(at[pos]) ? at[pos] : nullptr;
    };
    auto real = [&](std::size_t pos, double& field, int bit) {
        if (const resbuf* v = value(pos)) { field = number_of(v); p.flags |= bit; }
    };
    auto whole = [&](std::size_t pos, short& field, int bit) {
        if (const resbuf* v = value(pos)) { field = static_cast<short>(number_of(v)); p.flags |= bit; }
    };
    auto whole_int = [&](std::size_t pos, int& field, int bit) {
        if (const resbuf* v = value(pos)) { field = static_cast<int>(number_of(v)); p.flags |= bit; }
    };
    auto switch_ = [&](std::size_t pos, int& field, int bit) {
        if (const resbuf* v = value(pos)) { field = number_of(v) != 0 ? 1 : 0; p.flags |= bit; }
    };
    auto toggle = [&](std::size_t pos, int t) {
        if (const resbuf* v = value(pos)) {
            p.toggles[t] = number_of(v) != 0 ? 1 : 0;
            p.toggle_mask |= 1 << t;
            p.flags |= kPrefToggles;
        }
    };
    /// A coded choice: the code's index in `codes`, or the field unchanged for any other value.
    auto coded = [&](std::size_t pos, int& field, int bit, const int (&codes)[3]) {
        const resbuf* v = value(pos);
        if (!v) return;
        const int code = static_cast<int>(number_of(v));
        for (int i = 0; i < 3; ++i)
            if (codes[i] == code) { field = i; p.flags |= bit; }
    };
    const std::wstring w = which;
    if (w == L"global") {
        // In the global settings, 50 at position 5 gives render_type 1, while 40 matches no code
        // and leaves it as it was.
        coded(5, p.render_type, kPrefRenderType, {30, 50, 60});
        coded(6, p.dest, kPrefDest, {20, 30, 40});
        toggle(7, kToggleSmooth);
        toggle(8, kToggleMerge);
        coded(12, p.acmap, kPrefAcmap, {10, 20, 30});
        real(13, p.icon_scale, kPrefIcon);
        toggle(14, kToggleFinish);
        toggle(22, kToggleShadow);
        toggle(23, kToggleSkipRdlg);
        real(25, p.smoothing_angle, kPrefSmoothAngle);
        whole_int(26, p.subsample, kPrefSubsample);
        toggle(27, kToggleCropWindow);
        toggle(30, kToggleCache);
    } else if (w == L"arender") {
        // R1 is stored as 0 or 1, the same way switch_ stores R6 and R7.
        if (const resbuf* v = value(10)) { p.r1 = number_of(v) != 0 ? 1 : 0; p.flags |= kPrefR1; }
        switch_(11, p.r6, kPrefR6);
        switch_(12, p.r7, kPrefR7);
    } else if (w == L"ascan" || w == L"aray") {
        // ascan and aray share positions 5 and 7 to 13, and aray adds 14 and 15; any other `which`
        // reads nothing.
        whole(5, p.r2, kPrefR2);
        whole(7, p.r3, kPrefR3);
        real(8, p.r4, kPrefR4);
        real(9, p.r5, kPrefR5);
        switch_(10, p.r6, kPrefR6);
        switch_(11, p.r7, kPrefR7);
        switch_(12, p.r8, kPrefR8);
        real(13, p.r9, kPrefR9);
        if (w == L"aray") {
            whole(14, p.r10, kPrefR10);
            real(15, p.r11, kPrefR11);
        }
    }
}
