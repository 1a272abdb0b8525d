// Library and preference requests against the recording module: what is refused before sending,
// the lists sent, and the answers read back at their places.
#include <gtest/gtest.h>

#include "paintwork/render/render_client.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/rxservice.h"
#include "recording_module.h"

#include <cstdlib>

namespace {

using namespace render_test;

// Each test starts with an empty recorder, the render service registered and InitRenderApi
// returning 0. It ends by unregistering the service and clearing the recorder again.
class RenderRequests : public ::testing::Test {
protected:
    // The recorder is cleared before the service is registered and the API set up, so nothing
    // recorded by an earlier test can show in this one's lists; a non-zero init result stops the
    // test here.
    void SetUp() override {
        g_recorder.reset();
        acrxRegisterService(kRenderServiceName);
        ASSERT_EQ(InitRenderApi(), 0);
    }
    void TearDown() override {
        host_unregister_service(kRenderServiceName);
        g_recorder.reset();
    }
    // Gathers the list of each recorded call in order, failing (but still collecting) any call
    // made with another operation; with no calls it returns an empty vector, which is what refused
    // cases expect.
    static std::vector<Tokens> sent(int operation) {
        std::vector<Tokens> out;
        for (const auto& c : g_recorder.calls) {
            EXPECT_EQ(c.operation, operation);
            out.push_back(c.list);
        }
        return out;
    }
};

TEST_F(RenderRequests, LibraryRequestsChecksListsAndAnswers) {
    // flags_after is the request's flags word after the call, and lists holds the lists the module
    // should get, one per call.
    struct Case {
        const char* name;
        int type;
        const wchar_t* first;
        const wchar_t* second;
        int flags;
        int result;
        int flags_after;
        std::vector<Tokens> lists;
    };
    const Case cases[] = {
        {"type 9", 9, L"m", L"f", 0x03, kRenderBadType, 0x03, {}},
        {"type -1", -1, nullptr, nullptr, 0, kRenderBadType, 0, {}},
        {"I", 0, L"m", L"lib.dxf", 0x03, 0, 0x03, {{"\"I\"", "\"m\"", "\"lib.dxf\""}}},
        {"I without second text", 0, L"m", nullptr, 0x01, kRenderMissing, 0x02, {}},
        {"E without either", 1, nullptr, nullptr, 0, kRenderMissing, 0x01, {}},
        {"E with the bit but no text", 1, L"m", nullptr, 0x03, kRenderMissing, 0x02, {}},
        {"D", 2, L"m", nullptr, 0x01, 0, 0x01, {{"\"D\"", "\"m\""}}},
        {"D with second text", 2, L"m", L"f", 0x03, kRenderBadFlags, 0x02, {}},
        {"D without name", 2, nullptr, nullptr, 0, kRenderMissing, 0x01, {}},
        {"C", 3, nullptr, nullptr, 0, 0, 0, {{"\"C\""}}},
        {"C with a text", 3, L"m", nullptr, 0x01, kRenderBadFlags, 0x01, {}},
        {"L of the current library", 4, nullptr, nullptr, 0, 0, 0x04, {{"\"L\""}}},
        {"L of a file", 4, nullptr, L"f", 0x02, 0, 0x04, {{"\"L\"", "\"f\""}}},
        {"L with an answer held", 4, nullptr, nullptr, 0x04, kRenderBadFlags, 0x04, {}},
        {"N", 5, nullptr, nullptr, 0, 0, 0x02, {{"\"N\""}}},
        {"S", 6, nullptr, L"f", 0x02, 0, 0x02, {{"\"S\"", "\"f\""}}},
        {"S without file", 6, nullptr, nullptr, 0, kRenderMissing, 0x02, {}},
        {"R", 7, L"a", L"b", 0x03, 0, 0x03, {{"\"R\"", "\"a\"", "\"b\""}}},
        {"bare call", 8, nullptr, nullptr, 0, 0, 0, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        // The same two-string answer is offered to every case; only types 4 and 5 are checked
        // against it.
        g_recorder.answer = acutBuildList(RTSTR, L"first", RTSTR, L"second", 0);
        RenderLibraryRequest r;
        r.type = c.type;
        // Only the texts a case gives are set; the others keep whatever RenderLibraryRequest
        // starts with.
        if (c.first) r.first_text = host_strdup(c.first);
        if (c.second) r.second_text = host_strdup(c.second);
        r.flags = c.flags;
        EXPECT_EQ(DispatchLibraryRequest(&r), c.result);
        EXPECT_EQ(r.flags, c.flags_after);
        EXPECT_EQ(sent(kAvLibraryRequest), c.lists);
        // A successful L keeps the module's answer in r.answer.
        if (c.type == 4 && c.result == 0) {
            EXPECT_EQ(tokens(r.answer), (Tokens{"\"first\"", "\"second\""}));
        }
        // N instead takes the answer's first string into second_text and keeps no answer list.
        if (c.type == 5) {
            ASSERT_NE(r.second_text, nullptr);
            EXPECT_EQ(std::wstring(r.second_text), L"first");
            EXPECT_EQ(r.answer, nullptr);
        }
    }
    // A module error leaves the flags word 0 and keeps no answer.
    g_recorder.reset();
    // A non-zero recorder result is what the module call returns, and DispatchLibraryRequest hands
    // it back unchanged.
    g_recorder.result = 102;
    g_recorder.answer = acutBuildList(RTSTR, L"x", 0);
    RenderLibraryRequest r;
    // An L request with the default flags, the same shape as "L of the current library", which on
    // success would end with 0x04 and an answer.
    r.type = 4;
    EXPECT_EQ(DispatchLibraryRequest(&r), 102);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.answer, nullptr);
}

// Type 0 sends one list per selected group, and the flags word picks the groups.
TEST_F(RenderRequests, PreferenceGroupsAndRanges) {
    {   // Only the toggle group, SYNCDATABASE on: one list.
        RenderPrefRequest p;
        p.type = 0;
        p.toggles[kToggleSyncDatabase] = 1;
        p.toggles[kToggleCache] = 1;   // not in the mask: not sent
        // toggle_mask, not the toggles array, picks which toggles are sent, one bit per toggle
        // index.
        p.toggle_mask = 1 << kToggleSyncDatabase;
        p.flags = kPrefToggles;
        ASSERT_EQ(SendRenderPrefRequest(&p), 0);
        EXPECT_EQ(sent(kAvPreferenceRequest), (std::vector<Tokens>{{"\"TOGGLE\"", "\"SYNCDATABASE\"", "\"ON\""}}));
    }
    {   // Every group, in its order.
        g_recorder.reset();
        RenderPrefRequest p;
        p.type = 0;
        p.acmap = kAcmapNoFold;
        p.dest = kDestFile;
        p.icon_scale = 1.5;
        p.render_type = kRenderAray;
        p.select = 7;
        p.smoothing_angle = 30;
        p.subsample = 8;
        p.toggle_mask = (1 << kToggleSmooth) | (1 << kToggleCache);
        p.toggles[kToggleSmooth] = 0;
        p.toggles[kToggleCache] = 5;
        // The lists come out in a fixed group order. The select value 7 goes out as ASK, the
        // subsample as s8 unlike the real angle 30, and toggle 5 as ON because any non-zero toggle
        // is on.
        p.flags = kPrefAcmap | kPrefDest | kPrefIcon | kPrefRenderType | kPrefSelect | kPrefSmoothAngle |
                  kPrefSubsample | kPrefToggles;
        ASSERT_EQ(SendRenderPrefRequest(&p), 0);
        EXPECT_EQ(sent(kAvPreferenceRequest),
                  (std::vector<Tokens>{{"\"ACMAP\"", "\"NOFOLD\""}, {"\"DEST\"", "\"FILE\""}, {"\"ICON\"", "1.5"},
                                       {"\"STYPE\"", "\"ARAY\""}, {"\"SELECT\"", "\"ASK\""}, {"\"SMOOTH\"", "30"},
                                       {"\"SUBSAMPLE\"", "s8"}, {"\"TOGGLE\"", "\"SMOOTH\"", "\"OFF\""},
                                       {"\"TOGGLE\"", "\"CACHE\"", "\"ON\""}}));
        // The first module error stops the series.
        g_recorder.reset();
        // With the first group's call failing, later groups are never sent: one call is recorded
        // and 107 is returned.
        g_recorder.result = 107;
        EXPECT_EQ(SendRenderPrefRequest(&p), 107);
        EXPECT_EQ(g_recorder.calls.size(), 1u);
    }
    // As in the library cases, a refused request sends nothing and flags_after is the bit at
    // fault: "ACMAP 3" goes in with the ACMAP and DEST bits and keeps only ACMAP, and the option
    // bits R4 and R9 are refused for type 0 while the icon bit is dropped.
    struct Case {
        const char* name;
        int flags;
        void (*set)(RenderPrefRequest&);
        int result;
        int flags_after;
    };
    const Case cases[] = {
        {"subsample 9", kPrefSubsample, [](RenderPrefRequest& p) { p.subsample = 9; }, kRenderBadValue, kPrefSubsample},
        {"subsample 0", kPrefSubsample, [](RenderPrefRequest& p) { p.subsample = 0; }, kRenderBadValue, kPrefSubsample},
        {"smoothing angle 0", kPrefSmoothAngle, [](RenderPrefRequest& p) { p.smoothing_angle = 0; }, kRenderBadValue,
         kPrefSmoothAngle},
        {"ACMAP 3", kPrefAcmap | kPrefDest, [](RenderPrefRequest& p) { p.acmap = 3; }, kRenderBadValue, kPrefAcmap},
        {"an option bit", kPrefIcon | kPrefR4 | kPrefR9, [](RenderPrefRequest&) {}, kRenderBadFlags, kPrefR4 | kPrefR9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        RenderPrefRequest p;
        p.type = 0;
        p.flags = c.flags;
        // The value is set after the flags, so each case changes only the field its name gives.
        c.set(p);
        EXPECT_EQ(SendRenderPrefRequest(&p), c.result);
        EXPECT_EQ(p.flags, c.flags_after);
        EXPECT_TRUE(g_recorder.calls.empty());
    }
    // Type 4 is refused as a bad type before anything is sent.
    RenderPrefRequest bad;
    bad.type = 4;
    EXPECT_EQ(SendRenderPrefRequest(&bad), kRenderBadType);
}

TEST_F(RenderRequests, RenderOptions) {
    // flags_after of -1 means the flags word must come back as it went in; list is the single ROPT
    // list expected, empty for a refusal.
    struct Case {
        const char* name;
        int render_type;
        int flags;
        void (*set)(RenderPrefRequest&);
        int result;
        int flags_after;
        Tokens list;
    };
    // Each flagged option follows the render-type name in R order, with nil at a place that is not
    // flagged: "ascan without R6" sends R2 to R5, nil for R6, then R7. R6 = 2 is refused as bad
    // text rather than bad value, R1 is refused for ascan, and option bits without the render-type
    // bit report the render type as missing.
    const Case cases[] = {
        {"ascan without R6", kRenderAscan, kPrefRenderType | kPrefR2 | kPrefR3 | kPrefR4 | kPrefR5 | kPrefR7,
         [](RenderPrefRequest& p) { p.r2 = 3, p.r3 = 2, p.r4 = 0.5, p.r5 = 2, p.r7 = 1; }, 0, -1,
         {"\"ROPT\"", "\"ascan\"", "s3", "s2", "0.5", "2", "nil", "s1"}},
        {"arender", kRenderArender, kPrefRenderType | kPrefR1 | kPrefR6,
         [](RenderPrefRequest& p) { p.r1 = 1, p.r6 = 0; }, 0, -1, {"\"ROPT\"", "\"arender\"", "s1", "s0", "nil"}},
        {"aray, all", kRenderAray, 0x7FE8,
         [](RenderPrefRequest& p) { p.r2 = 5, p.r3 = 1, p.r4 = 0, p.r5 = 1, p.r6 = 1, p.r7 = 0, p.r8 = 1, p.r9 = 0.25,
                                    p.r10 = 4, p.r11 = 1; },
         0, -1, {"\"ROPT\"", "\"aray\"", "s5", "s1", "0", "1", "s1", "s0", "s1", "0.25", "s4", "1"}},
        {"R6 = 2", kRenderAscan, kPrefRenderType | kPrefR6, [](RenderPrefRequest& p) { p.r6 = 2; }, kRenderBadText,
         kPrefR6, {}},
        {"R2 = 6", kRenderAray, kPrefRenderType | kPrefR2, [](RenderPrefRequest& p) { p.r2 = 6; }, kRenderBadValue,
         kPrefR2, {}},
        {"R10 negative", kRenderAray, kPrefRenderType | kPrefR10, [](RenderPrefRequest& p) { p.r10 = -1; },
         kRenderBadValue, kPrefR10, {}},
        {"R1 for ascan", kRenderAscan, kPrefRenderType | kPrefR1 | kPrefR2, [](RenderPrefRequest&) {}, kRenderBadFlags,
         kPrefR1, {}},
        {"no render type", kRenderAscan, kPrefR2, [](RenderPrefRequest&) {}, kRenderMissing, kPrefRenderType, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        RenderPrefRequest p;
        p.type = 1;
        p.render_type = c.render_type;
        p.flags = c.flags;
        c.set(p);
        EXPECT_EQ(SendRenderPrefRequest(&p), c.result);
        // -1 stands for the flags the case went in with.
        EXPECT_EQ(p.flags, c.flags_after == -1 ? c.flags : c.flags_after);
        // An empty expected list marks a refused case, which must send nothing.
        if (c.list.empty()) EXPECT_TRUE(g_recorder.calls.empty());
        else EXPECT_EQ(sent(kAvPreferenceRequest), std::vector<Tokens>{c.list});
    }
}

/// An answer of `values` (position 1 on) after a few elements and the -3 mark.
resbuf* fabricated(const std::vector<std::pair<int, double>>& values) {
    // Two leading elements come before the -3 mark, and the test values follow the mark from
    // position 1, so the reader must skip what comes before it.
    resbuf* head = acutBuildList(RTSTR, L"skipped", RTSHORT, 99, 0);
    // tail starts on the second element, the RTSHORT, so the mark is linked after it.
    resbuf* tail = head->rbnext;
    tail = tail->rbnext = acutNewRb(-3);
    for (const auto& [code, v] : values) {
        resbuf* rb = acutNewRb(code);
        // 1040 holds a real, 1000 a string, and any other code a short, so a fractional value
        // under another code is cut by the cast.
        if (code == 1040) rb->resval.rreal = v;
        else if (code == 1000) host_set_rb_string(rb, L"text");
        else rb->resval.rint = static_cast<short>(v);
        tail = tail->rbnext = rb;
    }
    return head;
}

TEST_F(RenderRequests, ListReadsValuesAtTheirPlaces) {
    // Global: positions 1..30; 1000 fillers where nothing is read.
    std::vector<std::pair<int, double>> global(30, {1000, 0});
    // Positions are counted from 1, as the reader counts after the mark: put(5, ...) writes
    // global[4].
    auto put = [&](int pos, int code, double v) { global[pos - 1] = {code, v}; };
    put(5, 1070, 50);     // ASCAN
    put(6, 1070, 40);     // FILE
    put(7, 1070, 1);      // SMOOTH on
    put(8, 1070, 0);      // MERGE off
    put(12, 1070, 20);    // FOLD
    put(13, 1040, 2.5);   // icon scale
    put(14, 1070, 3);     // FINISH: any non-zero is on
    put(22, 1070, 1);     // SHADOW
    put(23, 1070, 0);     // SKIPRDLG
    put(25, 1040, 33.0);  // smoothing angle
    put(26, 1070, 4);     // subsample
    put(27, 1070, 1);     // CROPWINDOW
    put(30, 1070, 1);     // CACHE
    g_recorder.answer = fabricated(global);
    RenderPrefRequest p;
    p.type = 2;
    ASSERT_EQ(SendRenderPrefRequest(&p), 0);
    // Without the render-type bit, the listing asks for the global set.
    EXPECT_EQ(sent(kAvPreferenceRequest), (std::vector<Tokens>{{"\"LIST\"", "\"global\""}}));
    EXPECT_EQ(p.render_type, kRenderAscan);
    EXPECT_EQ(p.dest, kDestFile);
    // Code 20 at place 12 reads as FOLD.
    EXPECT_EQ(p.acmap, kAcmapFold);
    EXPECT_EQ(p.icon_scale, 2.5);
    EXPECT_EQ(p.smoothing_angle, 33.0);
    EXPECT_EQ(p.subsample, 4);
    const int on[kToggleCount] = {1, 0, 1, 1, 0, 1, 0, 1};
    for (int t = 0; t < kToggleCount; ++t) EXPECT_EQ(p.toggles[t], on[t]) << t;
    // 0xBF leaves out only bit 6, so SYNCDATABASE is toggle 6, the one toggle this answer does not
    // read.
    EXPECT_EQ(p.toggle_mask, 0xBF);   // every toggle read but SYNCDATABASE
    // Every group read sets its bit; SELECT and the option bits stay clear because the global
    // answer holds none of them.
    EXPECT_EQ(p.flags, kPrefAcmap | kPrefDest | kPrefIcon | kPrefRenderType | kPrefSmoothAngle | kPrefSubsample |
                           kPrefToggles);

    // Other codes at the render-type, destination and ACMAP places leave those fields alone.
    g_recorder.reset();
    // The reader does not take 31, 0 or 11 at these places, as the checks below require.
    put(5, 1070, 31);
    put(6, 1070, 0);
    put(12, 1070, 11);
    g_recorder.answer = fabricated(global);
    RenderPrefRequest q;
    q.type = 2;
    q.render_type = kRenderAray, q.dest = kDestHardcopy, q.acmap = kAcmapAcad;
    ASSERT_EQ(SendRenderPrefRequest(&q), 0);
    EXPECT_EQ(q.render_type, kRenderAray);
    EXPECT_EQ(q.dest, kDestHardcopy);
    EXPECT_EQ(q.acmap, kAcmapAcad);
    // Their flag bits stay clear too.
    EXPECT_EQ(q.flags & (kPrefRenderType | kPrefDest | kPrefAcmap), 0);

    // aray: R2..R11 at 5, 7..15.
    g_recorder.reset();
    // aray[i] is position i+1: R2 is at position 5, position 6 is left as a filler, and R3 to R11
    // sit at 7 to 15.
    std::vector<std::pair<int, double>> aray(15, {1000, 0});
    aray[4] = {1070, 4};      // R2
    aray[6] = {1070, 2};      // R3
    aray[7] = {1040, 0.75};   // R4
    aray[8] = {1040, 12.0};   // R5
    aray[9] = {1070, 9};      // R6: a switch, stored as 1
    aray[10] = {1070, 0};     // R7
    aray[11] = {1070, 1};     // R8
    aray[12] = {1040, 0.5};   // R9
    aray[13] = {1070, 7};     // R10
    aray[14] = {1040, 0.125}; // R11
    g_recorder.answer = fabricated(aray);
    RenderPrefRequest a;
    a.type = 2;
    a.render_type = kRenderAray;
    // With only the render-type bit set, the listing asks for the options of that render type.
    a.flags = kPrefRenderType;
    ASSERT_EQ(SendRenderPrefRequest(&a), 0);
    EXPECT_EQ(sent(kAvPreferenceRequest), (std::vector<Tokens>{{"\"LIST\"", "\"aray\""}}));
    EXPECT_EQ(a.r2, 4);
    EXPECT_EQ(a.r3, 2);
    EXPECT_EQ(a.r4, 0.75);
    EXPECT_EQ(a.r5, 12.0);
    EXPECT_EQ(a.r6, 1);
    EXPECT_EQ(a.r7, 0);
    EXPECT_EQ(a.r8, 1);
    EXPECT_EQ(a.r9, 0.5);
    EXPECT_EQ(a.r10, 7);
    EXPECT_EQ(a.r11, 0.125);
    // This is the word the "aray, all" case in RenderOptions sends, so each option read sets its
    // bit beside the render-type bit.
    EXPECT_EQ(a.flags, 0x7FE8);

    // Only the render-type bit may be set for a listing.
    g_recorder.reset();
    RenderPrefRequest bad;
    bad.type = 2;
    bad.flags = kPrefRenderType | kPrefIcon;
    EXPECT_EQ(SendRenderPrefRequest(&bad), kRenderBadFlags);
    // As elsewhere, the refused request keeps only the bit at fault.
    EXPECT_EQ(bad.flags, kPrefIcon);
    EXPECT_TRUE(g_recorder.calls.empty());
}

}  // namespace
