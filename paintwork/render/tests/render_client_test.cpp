// The render client against a recording module of this test program: the lists it sends are
// compared element by element, the answers it reads are made up here.
#include <gtest/gtest.h>

#include "paintwork/render/render_client.h"
#include "recording_module.h"
#include "platform/host/rxservice.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace render_test;

// The module's entry point, found through the service the fixture registers for this program.
extern "C" __attribute__((visibility("default"))) int avApiEntryPoint(int operation, resbuf* request, resbuf** answer) {
    g_recorder.calls.push_back({operation, tokens(request)});
    if (answer) *answer = g_recorder.answer ? host_copy_chain(g_recorder.answer) : nullptr;
    return g_recorder.result;
}

namespace {

class RenderClient : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder.reset();
        acrxRegisterService(kRenderServiceName);
        ASSERT_EQ(InitRenderApi(), 0);
    }
    void TearDown() override {
        host_unregister_service(kRenderServiceName);
        g_recorder.reset();
    }
    /// The lists sent through operation 0, in order.
    std::vector<Tokens> sent() const {
        std::vector<Tokens> out;
        for (const auto& c : g_recorder.calls) out.push_back(c.list);
        return out;
    }
    static void answer(resbuf* chain) {
        acutRelRb(g_recorder.answer);
        g_recorder.answer = chain;
    }
    static void set_text(ACHAR*& field, const wchar_t* text) {
        std::free(field);
        field = host_strdup(text);
    }
};

void set_colour(AvColor& c, int kind, double a, double b, double d) {
    c.kind = kind;
    c.value[0] = a, c.value[1] = b, c.value[2] = d;
}

TEST_F(RenderClient, BindsThroughTheServiceAndBeginsASeries) {
    EXPECT_NE(paintwork::render::bound_render_entry(), nullptr);
    BeginRenderRequests();
    ASSERT_EQ(g_recorder.calls.size(), 1u);
    EXPECT_EQ(g_recorder.calls[0].operation, kAvBeginRequests);
    EXPECT_TRUE(g_recorder.calls[0].list.empty());
}

// Definitions: what is checked before sending, and the list of a STANDARD material.
TEST_F(RenderClient, DefinitionChecksAndStandardList) {
    {   // Without the kind bit: 4, the flags word names the kind, nothing sent.
        AvRmatParam p;
        p.request_type = 0;
        set_text(p.name, L"brick");
        p.flags = kAvName;
        EXPECT_EQ(SendRenderRequest(&p), kRenderMissing);
        EXPECT_EQ(p.flags, kAvKind);
    }
    {   // A kind outside 0..3: 5 with the kind bit.
        AvRmatParam p;
        p.request_type = 1;
        p.material_kind = 4;
        p.flags = kAvKind;
        EXPECT_EQ(SendRenderRequest(&p), kRenderBadValue);
        EXPECT_EQ(p.flags, kAvKind);
    }
    {   // The second-text bit with an empty text: 5 with 0x20.
        AvRmatParam p;
        p.request_type = 0;
        set_text(p.second_text, L"");
        p.flags = kAvKind | kAvSecondText;
        EXPECT_EQ(SendRenderRequest(&p), kRenderBadValue);
        EXPECT_EQ(p.flags, kAvSecondText);
    }
    {   // A bad value in the kind block names the field in the kind flags word.
        AvRmatParam p;
        p.request_type = 0;
        p.kind_block.standard.value_c = 0;   // must be above zero
        p.kind_flags = kAvStdValueC;
        p.flags = kAvKind | kAvKindBlock;
        EXPECT_EQ(SendRenderRequest(&p), kRenderBadValue);
        EXPECT_EQ(p.flags, kAvKindBlock);
        EXPECT_EQ(p.kind_flags, kAvStdValueC);
    }
    {   // A bump map's blend outside 0..1: 5 with the bump-map bit, the map naming its blend.
        AvRmatParam p;
        p.request_type = 0;
        set_text(p.bump_map.file_name, L"b.png");
        p.bump_map.blend = 1.5;
        p.bump_map.flags = kAvMapFile | kAvMapBlend;
        p.flags = kAvKind | kAvBumpMap;
        EXPECT_EQ(SendRenderRequest(&p), kRenderBadValue);
        EXPECT_EQ(p.flags, kAvBumpMap);
        EXPECT_EQ(p.bump_map.flags, kAvMapBlend);
    }
    EXPECT_TRUE(g_recorder.calls.empty());

    // Without the second-text bit the list ends with nil; unset fields are nils in their places.
    AvRmatParam p;
    p.request_type = 0;
    set_text(p.name, L"砖");
    set_colour(p.kind_block.standard.diffuse, 0, 1, 0.5, 0.25);
    p.kind_block.standard.diffuse_value = 0.75;
    set_text(p.kind_block.standard.diffuse_map.file_name, L"d.png");
    p.kind_block.standard.diffuse_map.blend = 0.5;
    p.kind_block.standard.diffuse_map.option_bits = 2;
    p.kind_block.standard.diffuse_map.flags = kAvMapFile | kAvMapBlend | kAvMapOptions;
    p.kind_block.standard.value_c = 3;
    p.kind_flags = kAvStdDiffuse | kAvStdDiffuseValue | kAvStdDiffuseMap | kAvStdValueC;
    p.specular_value = 0.125;
    set_text(p.specular_map.file_name, L"s.png");
    p.specular_map.flags = kAvMapFile;
    p.mirror = 0x10001;   // only its low 16 bits travel
    p.flags = kAvKind | kAvName | kAvKindBlock | kAvSpecularValue | kAvSpecularMap | kAvMirror;
    ASSERT_EQ(SendRenderRequest(&p), 0);
    const std::vector<Tokens> expected{{
        "\"N\"", "\"砖\"", "\"STANDARD\"",
        "(1,0.5,0.25)", "0.75", "(", "\"d.png\"", "0.5", "nil", "nil", "nil", "nil", "s0", "s1", ")",
        "nil", "nil",                  // ambient colour and value
        "nil", "0.125",                // specular colour and value
        "(", "\"s.png\"", "nil", "s1", ")",
        "nil", "nil", "nil", "3",      // value A, value B, map C, value C
        "nil", "nil",                  // bump map, second text
    }};
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(g_recorder.calls[0].operation, kAvMaterialRequest);
}

// Each kind's elements in their order (a modify request of every kind with all kind fields set).
TEST_F(RenderClient, KindsSendTheirElementsInOrder) {
    struct Case {
        const char* name;
        int kind;
        Tokens expected;
    };
    const Case cases[] = {
        {"wood", kAvWood, {"\"M\"", "\"w\"", "\"WOOD\"", "(0.1,0.2,0.3)", "(0.4,0.5,0.6)", "nil", "nil",
                           "(", "nil", "nil", "nil", ")", "nil", "0.1", "50", "0.3", "0.4", "2", "nil"}},
        {"granite", kAvGranite, {"\"M\"", "\"w\"", "\"GRANITE\"", "(0.1,0.2,0.3)", "0.1", "(0.4,0.5,0.6)", "0.2",
                                 "(0.7,0.8,0.9)", "0.3", "(1,1,1)", "0.4", "nil", "nil", "(", "nil", "nil", "nil",
                                 ")", "nil", "0.5", "7", "nil"}},
        {"marble", kAvMarble, {"\"M\"", "\"w\"", "\"MARBLE\"", "(0.1,0.2,0.3)", "(0.4,0.5,0.6)", "nil", "nil",
                               "(", "nil", "nil", "nil", ")", "nil", "s42", "0.5", "0.25", "nil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        AvRmatParam p;
        p.request_type = 1;
        p.material_kind = c.kind;
        set_text(p.name, L"w");
        if (c.kind == kAvWood) {
            AvWoodBlock& w = p.kind_block.wood;
            set_colour(w.first, 0, 0.1, 0.2, 0.3);
            set_colour(w.second, 0, 0.4, 0.5, 0.6);
            w.w1 = 0.1, w.w2 = 50, w.w3 = 0.3, w.w4 = 0.4, w.w5 = 2;
            p.kind_flags = 0x7F;
        } else if (c.kind == kAvGranite) {
            AvGraniteBlock& g = p.kind_block.granite;
            set_colour(g.first, 0, 0.1, 0.2, 0.3);
            set_colour(g.second, 0, 0.4, 0.5, 0.6);
            set_colour(g.third, 0, 0.7, 0.8, 0.9);
            set_colour(g.fourth, 0, 1, 1, 1);
            g.g1 = 0.1, g.g2 = 0.2, g.g3 = 0.3, g.g4 = 0.4, g.g5 = 0.5, g.g6 = 7;
            p.kind_flags = 0x3FF;
        } else {
            AvMarbleBlock& m = p.kind_block.marble;
            set_colour(m.first, 0, 0.1, 0.2, 0.3);
            set_colour(m.second, 0, 0.4, 0.5, 0.6);
            m.m1 = 42, m.m2 = 0.5, m.m3 = 0.25;
            p.kind_flags = 0x1F;
        }
        p.flags = kAvKind | kAvName | kAvKindBlock;
        ASSERT_EQ(SendRenderRequest(&p), 0);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0], c.expected);
        p.flags = 0;   // these kinds' blocks hold no texts: released without the message box
    }
}

// HLS colours go out as RGB, converted in the record itself; the kind stays HLS.
TEST_F(RenderClient, HlsColourSentAsRgbAndKeptConverted) {
    struct Case {
        double h, l, s;
        double r, g, b;
    };
    const Case cases[] = {
        {0, 0.5, 1, 1, 0, 0},                 // pure red
        {1.0 / 3, 0.5, 1, 0, 1, 0},           // green at 120 degrees
        {2.0 / 3, 0.25, 1, 0, 0, 0.5},        // dark blue
        {0.5, 0.75, 0.5, 0.625, 0.875, 0.875},// light cyan: m2 = l + s - l*s
        {0.3, 0.4, 0, 0.4, 0.4, 0.4},         // no saturation: grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        g_recorder.reset();
        AvRmatParam p;
        p.request_type = 0;
        set_colour(p.specular, 1, c.h, c.l, c.s);
        p.flags = kAvKind | kAvSpecularColor;
        ASSERT_EQ(SendRenderRequest(&p), 0);
        EXPECT_EQ(p.specular.kind, 1);
        EXPECT_NEAR(p.specular.value[0], c.r, 1e-12);
        EXPECT_NEAR(p.specular.value[1], c.g, 1e-12);
        EXPECT_NEAR(p.specular.value[2], c.b, 1e-12);
        char buf[64];
        std::snprintf(buf, sizeof buf, "(%g,%g,%g)", p.specular.value[0], p.specular.value[1], p.specular.value[2]);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0][8], buf);   // after key, name, kind word and five STANDARD elements
    }
    // An invalid colour is refused; all -1 is the module's own and passes.
    AvRmatParam bad;
    bad.request_type = 0;
    set_colour(bad.specular, 0, 0.5, 1.5, 0);
    bad.flags = kAvKind | kAvSpecularColor;
    EXPECT_EQ(SendRenderRequest(&bad), kRenderBadValue);
    EXPECT_EQ(bad.flags, kAvSpecularColor);
    AvRmatParam own;
    own.request_type = 0;
    set_colour(own.specular, 7, -1, -1, -1);
    own.flags = kAvKind | kAvSpecularColor;
    EXPECT_EQ(SendRenderRequest(&own), 0);
}

// Attach and detach: one list per target, the selection set first; the colour ranges.
TEST_F(RenderClient, AttachAndDetachTargets) {
    AvRmatParam p;
    p.request_type = 3;
    set_text(p.name, L"brick");
    p.selection_set[0] = 0x1234, p.selection_set[1] = 0x5678;   // the whole name travels
    set_text(p.layer_name, L"WALL");
    p.flags = kAvName | kAvSelectionSet | kAvLayerName;
    ASSERT_EQ(SendRenderRequest(&p), 0);
    const std::vector<Tokens> two{{"\"A\"", "\"brick\"", "picks:1234:5678"}, {"\"A\"", "\"brick\"", "\"WALL\""}};
    EXPECT_EQ(sent(), two);

    struct Case {
        const char* name;
        int type;
        int colour;
        int result;
        std::vector<Tokens> lists;
    };
    const Case cases[] = {
        {"attach 256", 3, 256, kRenderBadValue, {}},
        {"attach 255", 3, 255, 0, {{"\"A\"", "\"brick\"", "s255"}}},
        {"detach 256", 5, 256, 0, {{"\"D\"", "s256"}}},
        {"detach 257", 5, 257, kRenderBadValue, {}},
        {"detach -1", 5, -1, kRenderBadValue, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        AvRmatParam q;
        q.request_type = c.type;
        set_text(q.name, L"brick");
        q.color_index = c.colour;
        q.flags = kAvName | kAvColorIndex;
        EXPECT_EQ(SendRenderRequest(&q), c.result);
        EXPECT_EQ(sent(), c.lists);
    }
    {   // No target: 4 with the three target bits; attach without a name: 4 with the name bit.
        g_recorder.reset();
        AvRmatParam q;
        q.request_type = 5;
        EXPECT_EQ(SendRenderRequest(&q), kRenderMissing);
        EXPECT_EQ(q.flags, kAvSelectionSet | kAvLayerName | kAvColorIndex);
        AvRmatParam r;
        r.request_type = 3;
        r.flags = kAvLayerName;
        set_text(r.layer_name, L"0");
        EXPECT_EQ(SendRenderRequest(&r), kRenderMissing);
        EXPECT_EQ(r.flags, kAvName);
        EXPECT_TRUE(g_recorder.calls.empty());
    }
    {   // A module error stops the series at its first list.
        g_recorder.reset();
        g_recorder.result = 105;
        AvRmatParam q;
        q.request_type = 5;
        set_text(q.layer_name, L"WALL");
        q.color_index = 3;
        q.flags = kAvSelectionSet | kAvLayerName | kAvColorIndex;
        EXPECT_EQ(SendRenderRequest(&q), 105);
        EXPECT_EQ(g_recorder.calls.size(), 1u);
    }
    {   // AttachMaterialByLayer: the layer copied in, type 3, bits 0x8010 added.
        g_recorder.reset();
        AvRmatParam q;
        set_text(q.name, L"brick");
        set_text(q.layer_name, L"OLD");
        q.flags = kAvName;
        const std::wstring layer = L"ROOF";
        EXPECT_EQ(AttachMaterialByLayer(&q, layer.c_str()), 1);
        EXPECT_NE(q.layer_name, layer.c_str());
        EXPECT_EQ(std::wstring(q.layer_name), L"ROOF");
        EXPECT_EQ(q.request_type, 3);
        EXPECT_EQ(q.flags, kAvName | kAvAttachedColor | kAvLayerName);
        EXPECT_EQ(sent(), (std::vector<Tokens>{{"\"A\"", "\"brick\"", "\"ROOF\""}}));
        g_recorder.result = 102;
        EXPECT_EQ(AttachMaterialByLayer(&q, L"ROOF"), 0);
    }
}

// Readings: the answer's layout, maps without a file left unset, WOOD's extra real.
TEST_F(RenderClient, ReadingBackFillsTheRecord) {
    const double red[3] = {1, 0, 0}, grey[3] = {0.5, 0.5, 0.5}, v1[3] = {2, 3, 0}, v0[3] = {0, 0, 0};
    answer(acutBuildList(RTSTR, L"brick", RTSTR, L"STANDARD",
                         RT3DPOINT, red, RTREAL, 0.8,
                         RTLB, RTSTR, L"", RTREAL, 1.0, RTSHORT, 0, RT3DPOINT, v0, RT3DPOINT, v0, RTREAL, 0.0,
                         RTSHORT, 0, RTSHORT, 0, RTLE,                                          // diffuse map: no file
                         RT3DPOINT, grey, RTREAL, 0.3, RT3DPOINT, grey, RTREAL, 0.4,
                         RTLB, RTSTR, L"s.png", RTREAL, 0.6, RTSHORT, 1, RTLE,                 // specular map, mirror
                         RTREAL, 0.5, RTREAL, 0.1,
                         RTLB, RTSTR, L"c.png", RTREAL, 0.2, RTSHORT, 4, RT3DPOINT, v1, RT3DPOINT, v0, RTREAL, 0.9,
                         RTSHORT, 1, RTSHORT, 1, RTLE,                                          // map C, option bits 3
                         RTREAL, 2.0,
                         RTLB, RTSTR, L"b.png", RTREAL, 0.7, RTSHORT, 2, RT3DPOINT, v1, RT3DPOINT, v1, RTREAL, 0.0,
                         RTLE,                                                                  // bump map: no option bits
                         0));
    AvRmatParam p;
    p.request_type = 6;
    set_text(p.name, L"brick");
    p.flags = kAvName;
    ASSERT_EQ(SendRenderRequest(&p), 0);
    EXPECT_EQ(sent(), (std::vector<Tokens>{{"\"L\"", "\"brick\""}}));
    const AvStandardBlock& s = p.kind_block.standard;
    EXPECT_EQ(p.material_kind, kAvStandard);
    EXPECT_EQ(p.kind_flags, kAvStdDiffuse | kAvStdDiffuseValue | kAvStdAmbient | kAvStdAmbientValue | kAvStdValueB |
                                kAvStdMapC | kAvStdValueC);   // no diffuse map
    EXPECT_EQ(s.diffuse_map.file_name, nullptr);
    EXPECT_EQ(s.diffuse.value[0], 1);
    EXPECT_EQ(s.diffuse_value, 0.8);
    EXPECT_EQ(s.ambient_value, 0.3);
    EXPECT_EQ(p.specular_value, 0.4);
    EXPECT_EQ(std::wstring(p.specular_map.file_name), L"s.png");
    EXPECT_EQ(p.specular_map.blend, 0.6);
    EXPECT_EQ(p.mirror, 1);
    EXPECT_EQ(p.value_a, 0.5);
    EXPECT_EQ(s.value_b, 0.1);
    EXPECT_EQ(std::wstring(s.map_c.file_name), L"c.png");
    EXPECT_EQ(s.map_c.projection, 4);
    EXPECT_EQ(s.map_c.vector1[1], 3);
    EXPECT_EQ(s.map_c.option_bits, 3);
    EXPECT_EQ(s.map_c.flags, 0x7F);
    EXPECT_EQ(s.value_c, 2.0);
    EXPECT_EQ(std::wstring(p.bump_map.file_name), L"b.png");
    EXPECT_EQ(p.bump_map.flags, 0x3F);   // the option bits were not in the answer
    EXPECT_EQ(p.flags, kAvKind | kAvName | kAvSpecularColor | kAvSpecularValue | kAvSpecularMap | kAvMirror |
                           kAvValueA | kAvBumpMap | kAvKindBlock);
    EXPECT_EQ(p.answer, nullptr);

    // WOOD: six reals after value A, the second and third both for W2.
    g_recorder.reset();
    answer(acutBuildList(RTSTR, L"oak", RTSTR, L"WOOD", RT3DPOINT, red, RT3DPOINT, grey, RT3DPOINT, grey,
                         RTREAL, 0.2, RTLB, RTSTR, L"", RTREAL, 0.0, RTSHORT, 0, RTLE, RTREAL, 0.3,
                         RTREAL, 0.11, RTREAL, 22.0, RTREAL, 33.0, RTREAL, 0.44, RTREAL, 0.55, RTREAL, 6.6,
                         RTLB, RTSTR, L"", RTREAL, 1.0, RTSHORT, 0, RT3DPOINT, v0, RT3DPOINT, v0, RTREAL, 0.0,
                         RTSHORT, 0, RTSHORT, 0, RTLE, 0));
    AvRmatParam w;
    w.request_type = 6;
    set_text(w.name, L"oak");
    w.flags = kAvName;
    ASSERT_EQ(SendRenderRequest(&w), 0);
    EXPECT_EQ(w.material_kind, kAvWood);
    EXPECT_EQ(w.kind_block.wood.w1, 0.11);
    EXPECT_EQ(w.kind_block.wood.w2, 33.0);
    EXPECT_EQ(w.kind_block.wood.w3, 0.44);
    EXPECT_EQ(w.kind_block.wood.w4, 0.55);
    EXPECT_EQ(w.kind_block.wood.w5, 6.6);
    EXPECT_EQ(w.kind_flags, 0x7F);
    EXPECT_EQ(w.flags & (kAvSpecularMap | kAvBumpMap), 0);
    EXPECT_EQ(w.value_a, 0.3);
    w.flags &= ~kAvKindBlock;   // a WOOD block holds no texts: released without the message box

    // Reading without a name keeps the answer for the caller; a null name is refused.
    g_recorder.reset();
    answer(acutBuildList(RTSTR, L"*GLOBAL*", RTSTR, L"brick", 0));
    AvRmatParam all;
    all.request_type = 6;
    ASSERT_EQ(SendRenderRequest(&all), 0);
    EXPECT_EQ(tokens(all.answer), (Tokens{"\"*GLOBAL*\"", "\"brick\""}));
    EXPECT_EQ(all.flags, kAvAnswerList);
    AvRmatParam none;
    none.request_type = 6;
    none.flags = kAvName;
    EXPECT_EQ(SendRenderRequest(&none), kRenderBadText);
    EXPECT_EQ(none.flags, kAvName);
}

// Queries: the target's order, the answer's colour and name, the flags words.
TEST_F(RenderClient, QueryTargetsAndFlagsWords) {
    answer(acutBuildList(RTSHORT, 5, RTSTR, L"brick", 0));
    AvRmatParam e;
    e.request_type = 7;
    e.entity_name[0] = 0xABC, e.entity_name[1] = 0xDEF;
    set_text(e.layer_name, L"WALL");
    e.flags = kAvEntityName | kAvLayerName;
    ASSERT_EQ(SendRenderRequest(&e), 0);
    EXPECT_EQ(g_recorder.calls.back().operation, kAvMaterialQuery);
    EXPECT_EQ(sent(), (std::vector<Tokens>{{"ename:abc:def"}}));
    EXPECT_EQ(std::wstring(e.name), L"brick");
    EXPECT_EQ(e.attached_color_index, 5);
    EXPECT_EQ(e.flags, 0x8002);

    g_recorder.calls.clear();
    AvRmatParam l;
    l.request_type = 7;
    set_text(l.layer_name, L"WALL");
    l.color_index = 3;
    l.flags = kAvLayerName | kAvColorIndex;
    ASSERT_EQ(SendRenderRequest(&l), 0);
    EXPECT_EQ(sent(), (std::vector<Tokens>{{"s3"}}));   // the colour before the layer
    EXPECT_EQ(l.attached_color_index, 2);
    EXPECT_EQ(l.flags, 0x0002);

    g_recorder.calls.clear();
    AvRmatParam n;
    n.request_type = 7;
    n.flags = kAvName;
    EXPECT_EQ(SendRenderRequest(&n), kRenderMissing);
    EXPECT_EQ(n.flags, kAvName);   // unchanged
    EXPECT_TRUE(g_recorder.calls.empty());
}

// Rename, "R", the text requests, the bare call and the request types out of range.
TEST_F(RenderClient, OtherRequestTypes) {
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
        {"rename", 2, L"a", L"b", kAvName | kAvSecondText, 0, kAvName | kAvSecondText, {{"\"C\"", "\"a\"", "\"b\""}}},
        {"rename, new name only", 2, nullptr, L"b", kAvSecondText, 0, kAvSecondText, {{"\"C\"", "nil", "\"b\""}}},
        {"rename, neither", 2, nullptr, nullptr, 0, kRenderMissing, kAvName | kAvSecondText, {}},
        {"R without name", 4, nullptr, nullptr, 0, kRenderMissing, kAvName, {}},
        {"T", 9, L"a", nullptr, kAvName | kAvSecondText, 0, kAvSecondText, {{"\"T\"", "\"a\""}}},
        {"F", 10, L"a", nullptr, kAvName | kAvSecondText, 0, kAvSecondText, {{"\"F\"", "\"a\""}}},
        {"T without name", 9, nullptr, nullptr, kAvSecondText, kRenderMissing, kAvName, {}},
        {"T with empty name", 9, L"", nullptr, kAvName | kAvSecondText, kRenderBadText, kAvName, {}},
        {"T without second-text bit", 9, L"a", nullptr, kAvName, kRenderMissing, kAvSecondText, {}},
        {"T with second text", 10, L"a", L"x", kAvName | kAvSecondText, kRenderBadText, kAvSecondText, {}},
        {"bare call", 8, nullptr, nullptr, 0, 0, 0, {{}}},
        {"type 11", 11, nullptr, nullptr, 0, kRenderBadType, 0, {}},
        {"type -1", -1, nullptr, nullptr, 0, kRenderBadType, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorder.reset();
        answer(acutBuildList(RTSTR, L"answer", 0));
        AvRmatParam p;
        p.request_type = c.type;
        if (c.first) set_text(p.name, c.first);
        if (c.second) set_text(p.second_text, c.second);
        p.flags = c.flags;
        EXPECT_EQ(SendRenderRequest(&p), c.result);
        EXPECT_EQ(p.flags, c.flags_after);
        EXPECT_EQ(sent(), c.lists);
        if ((c.type == 9 || c.type == 10) && c.result == 0) {
            EXPECT_EQ(std::wstring(p.second_text), L"answer");
        }
    }
    g_recorder.reset();
    answer(acutBuildList(RTSTR, L"kept", 0));
    AvRmatParam r;
    r.request_type = 4;
    set_text(r.name, L"a");
    r.flags = kAvName;
    ASSERT_EQ(SendRenderRequest(&r), 0);
    EXPECT_EQ(r.flags, kAvAnswerList);
    EXPECT_EQ(tokens(r.answer), (Tokens{"\"kept\""}));
    // A module error leaves the record's flags word for the caller to report.
    g_recorder.result = 102;
    AvRmatParam failed;
    failed.request_type = 4;
    set_text(failed.name, L"a");
    failed.flags = kAvName;
    EXPECT_EQ(SendRenderRequest(&failed), 102);
    EXPECT_EQ(failed.answer, nullptr);
}

TEST_F(RenderClient, ErrorTextThroughOperation17) {
    answer(acutBuildList(RTSTR, L"No render material of that name.", 0));
    ACHAR* text = GetRenderErrorText(102);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"No render material of that name.");
    std::free(text);
    EXPECT_EQ(g_recorder.calls.back().operation, kAvErrorText);
    EXPECT_EQ(g_recorder.calls.back().list, (Tokens{"s102"}));
    g_recorder.result = 108;
    EXPECT_EQ(GetRenderErrorText(999), nullptr);
}

// The list builder: copies, nil elements, nested lists inside out, the whole ads_name.
TEST(RenderListBuilder, ElementsAndNestedLists) {
    const double pt[3] = {1, 2, 3};
    const double r = 0.5;
    const short s = 7;
    ads_name ss = {0x1111, 0x2222};
    wchar_t text[] = L"abc";
    resbuf* inner = paintwork::render::build_request_list(RTSTR, text, RTNIL, RTSHORT, &s, 0);
    resbuf* nested = paintwork::render::build_request_list(RTLB, inner, RTREAL, &r, 0);
    resbuf* list = paintwork::render::build_request_list(RTSTR, text, RTLB, nested, RTPICKS, ss, RT3DPOINT, pt,
                                                         RTLB, nullptr, RTNIL, 0);
    text[0] = L'x';   // the list holds its own copy
    EXPECT_EQ(tokens(list), (Tokens{"\"abc\"", "(", "(", "\"abc\"", "nil", "s7", ")", "0.5", ")", "picks:1111:2222",
                                    "(1,2,3)", "(", ")", "nil"}));
    acutRelRb(list);
    EXPECT_EQ(paintwork::render::build_request_list(RTSTR, text, 1234, &r, 0), nullptr);
}

// Without a service and without a module to load, nothing is bound: 25, and callers say so.
TEST(RenderBinding, NoModuleGives25) {
    ASSERT_FALSE(acrxServiceIsRegistered(kRenderServiceName));
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "test.scr", &out);
    ui::ReaderScope scope(reader);
    EXPECT_EQ(InitRenderApi(), kRenderNoLibrary);
    EXPECT_EQ(paintwork::render::bound_render_entry(), nullptr);
    EXPECT_EQ(CallRenderApi(kAvMaterialRequest, nullptr, nullptr), kRenderNoLibrary);
    EXPECT_FALSE(paintwork::render::open_render_api());
    EXPECT_NE(out.str().find("Library initialization failed.\n"), std::string::npos) << out.str();
    AvRmatParam p;
    p.request_type = 8;
    EXPECT_EQ(SendRenderRequest(&p), kRenderNoLibrary);
}

}  // namespace
