// The editor's input functions read from a script: points, distances, keywords, acedInitGet
// flags, cancel and invalid input; system variables and coordinate conversion.
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

/// A working drawing and a script reader over `text` for one test.
class ScriptedInput {
public:
    // Members are built in declaration order, so in_ and out_ exist before reader_ is made over
    // them, and scope_ makes reader_ current last.
    explicit ScriptedInput(const std::string& text)
        : in_(text), reader_(in_, /*terminal=*/false, "t.scr", &out_), scope_(reader_) {
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        ads_point origin = {0, 0, 0};
        resbuf rb{};
        rb.restype = RT3DPOINT;
        std::copy(origin, origin + 3, rb.resval.rpoint);
        // LASTPOINT is set to the origin so every case starts from the same last point.
        acedSetVar(L"LASTPOINT", &rb);
    }
    // The destructor body runs before the members are destroyed, so the working database is unset
    // while scope_ is still current; then scope_, reader_ and db_ go in reverse order.
    ~ScriptedInput() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    ui::ScriptReader& reader() { return reader_; }
    std::string output() const { return out_.str(); }

private:
    AcDbDatabase db_;
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
};

// Relative forms add to the base (10,20,0): @3,4 gives (13,24,0) and @2<90 goes 2 straight up to
// (10,22,0). 2<0 without @ is measured from the origin, giving (2,0,0).
TEST(EditorInput, PointsInEveryForm) {
    struct Case {
        const char* name;
        const char* line;
        double x, y, z;
    } cases[] = {
        {"2D", "1,2", 1, 2, 0},
        {"3D", "1,2,3", 1, 2, 3},
        {"relative to the base", "@3,4", 13, 24, 0},
        {"relative 3D", "@1,1,1", 11, 21, 1},
        {"polar relative", "@2<90", 10, 22, 0},
        {"polar absolute", "2<0", 2, 0, 0},
        {"blanks around", "  -1.5 , 2e1 ", -1.5, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ScriptedInput per case gives each line its own database and reader.
        ScriptedInput s(std::string(c.line) + "\n");
        ads_point base = {10, 20, 0}, p;
        ASSERT_EQ(acedGetPoint(base, L"Point: ", p), RTNORM);
        EXPECT_NEAR(p[0], c.x, 1e-9);
        EXPECT_NEAR(p[1], c.y, 1e-9);
        EXPECT_NEAR(p[2], c.z, 1e-9);
    }
}

// Bit 1 (RSG_NONULL) turns Enter into an error. A keyword list lets w and crossing match by
// abbreviation or in full. Bit 128 (RSG_OTHER) takes any text as RTKWORD. @ESC and @BREAK cancel
// without stopping the run.
TEST(EditorInput, StatusOfEachAnswer) {
    struct Case {
        const char* name;
        const char* script;
        int flags;
        const wchar_t* keywords;
        int expected;
        bool stopped;   // the script run is stopped (invalid input)
    } cases[] = {
        {"Enter", "\n", 0, nullptr, RTNONE, false},
        {"Enter refused with bit 1", "\n", RSG_NONULL, nullptr, RTERROR, true},
        {"escape", "@ESC\n", 0, nullptr, RTCAN, false},
        {"break at a prompt", "@BREAK\n", 0, nullptr, RTCAN, false},
        {"end of script", "", 0, nullptr, RTCAN, true},
        {"keyword by abbreviation", "w\n", 0, L"Window Crossing", RTKWORD, false},
        {"keyword in full", "crossing\n", 0, L"Window Crossing", RTKWORD, false},
        {"unknown word", "purple\n", 0, L"Window Crossing", RTERROR, true},
        {"any text with bit 128", "purple\n", RSG_OTHER, nullptr, RTKWORD, false},
        {"malformed point", "1,,2\n", 0, nullptr, RTERROR, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInput s(c.script);
        // acedInitGet applies to the next input call only, so it is set again for each case.
        acedInitGet(c.flags, c.keywords);
        ads_point p;
        int rc = acedGetPoint(nullptr, L"Point: ", p);
        // The end of a script counts as @ESC and fails the run.
        if (std::string(c.name) == "end of script") EXPECT_TRUE(rc == RTCAN || rc == RTERROR);
        else EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(s.reader().stopped(), c.stopped) << s.output();
        if (c.stopped && *c.script) {
            EXPECT_NE(s.reader().failure().find("t.scr:1:"), std::string::npos) << s.reader().failure();
        }
    }
}

TEST(EditorInput, KeywordsGiveTheirGlobalNames) {
    ScriptedInput s("r\n");
    // Local keywords come before _ and global ones after, in the same order: r matches the local
    // Rot, and the global Rotate in its place is returned.
    acedInitGet(0, L"Rot Scale _ Rotate Scale");
    ACHAR kw[32];
    ASSERT_EQ(acedGetKword(L"Option: ", kw), RTNORM);
    EXPECT_STREQ(kw, L"Rotate");
}

TEST(EditorInput, DistancesAnglesAndNumbers) {
    // The lines answer in order. 3,4 lies 5 from the origin, and 0,0 and 0,2 are the two points
    // asked for when no base is given. 90 is a typed angle in degrees and 0,5 a point straight
    // above the base. -2 is the refused real.
    ScriptedInput s("3,4\n0,0\n0,2\n90\n0,5\n-2\n");
    ads_point base = {0, 0, 0};
    double d;
    ASSERT_EQ(acedGetDist(base, L"Distance: ", &d), RTNORM);   // a point: its distance from the base
    EXPECT_NEAR(d, 5, 1e-12);
    ASSERT_EQ(acedGetDist(nullptr, L"Distance: ", &d), RTNORM);   // no base: "Second point" asked
    EXPECT_NEAR(d, 2, 1e-12);
    ASSERT_EQ(acedGetAngle(base, L"Angle: ", &d), RTNORM);
    // The typed 90 comes back in radians.
    EXPECT_NEAR(d, std::numbers::pi / 2, 1e-12);
    ASSERT_EQ(acedGetAngle(base, L"Angle: ", &d), RTNORM);
    // A point straight above the base gives the same angle, pi/2.
    EXPECT_NEAR(d, std::numbers::pi / 2, 1e-12);
    // RSG_NONEG makes -2 a refused answer.
    acedInitGet(RSG_NONEG, nullptr);
    EXPECT_EQ(acedGetReal(L"Real: ", &d), RTERROR);   // a script stops at a refused value
}

TEST(EditorInput, IntegersAreSixteenBit) {
    ScriptedInput s("40000\n");
    int v;
    // 40000 is beyond 32767, so the call fails and the allowed range is printed.
    EXPECT_EQ(acedGetInt(L"Int: ", &v), RTERROR);
    EXPECT_NE(s.output().find("between -32768 and 32767"), std::string::npos);
}

TEST(EditorInput, StringsRespectTheBuffer) {
    ScriptedInput s("two words\ntwo words\nmuch too long for it\n");
    ACHAR buf[16];
    // With cronly 0 the answer ends at the first blank, giving two, and the rest of that line is
    // dropped; the next call reads the second line.
    ASSERT_EQ(acedGetString(0, L"Word: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"two");
    // cronly 1 keeps blanks, so the whole line is returned.
    ASSERT_EQ(acedGetString(1, L"Text: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"two words");
    // The 20-character line does not fit the 16-character buffer, so the call fails.
    EXPECT_EQ(acedGetString(1, L"Text: ", buf), RTERROR);
}

TEST(EditorInput, UserBreakConsumesOnlyABreakLine) {
    ScriptedInput s("1,1\n@BREAK\n2,2\n");
    // No break line is next, so nothing is consumed and 0 is returned.
    EXPECT_EQ(acedUsrBrk(), 0);
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    // The next line is @BREAK: it is consumed and reported once, so the following check returns 0
    // and the point after it reads 2,2.
    EXPECT_EQ(acedUsrBrk(), 1);
    EXPECT_EQ(acedUsrBrk(), 0);
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(p[0], 2);
}

TEST(EditorInput, PostedEscapeCancelsAndPostedTextAnswers) {
    ScriptedInput s("5,5\n");
    ads_point p;
    // Posted input is read before the script: the escape cancels this prompt and leaves 5,5
    // unread.
    acedPostCommand(L"\x1b");
    EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTCAN);
    // Posted text answers the next prompt, so 3,3 wins over the 5,5 still waiting in the script.
    acedPostCommand(L"3,3\n");
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(p[0], 3);
}

// A panel's close box posts two escapes: the prompt waiting and the one its command asks next
// both end, and a third prompt reads the script again.
TEST(EditorInput, EachPostedEscapeCancelsOnePrompt) {
    ScriptedInput s("5,5\n");
    ads_point p;
    // Each escape cancels one prompt; neither consumes the script line, so the third prompt gets
    // 5,5.
    acedPostCommand(L"\x1b\x1b");
    EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTCAN);
    EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTCAN);
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(p[0], 5);
}

TEST(EditorVariables, TypesAndChecks) {
    ScriptedInput s("");
    resbuf rb{};
    // Asked for in lower case, OSMODE is still found.
    ASSERT_EQ(acedGetVar(L"osmode", &rb), RTNORM);
    EXPECT_EQ(rb.restype, RTSHORT);
    ASSERT_EQ(acedGetVar(L"LASTPOINT", &rb), RTNORM);
    EXPECT_EQ(rb.restype, RT3DPOINT);
    ASSERT_EQ(acedGetVar(L"CLAYER", &rb), RTNORM);
    ASSERT_EQ(rb.restype, RTSTR);
    EXPECT_STREQ(rb.resval.rstring, L"0");
    // The string value is returned allocated and is freed here with acdbFree.
    acdbFree(rb.resval.rstring);
    EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &rb), RTERROR);

    resbuf v{};
    v.restype = RTREAL;
    v.resval.rreal = 2.5;
    // A real with a fraction is refused for the integer variable OSMODE.
    EXPECT_EQ(acedSetVar(L"OSMODE", &v), RTERROR) << "a fraction for an integer variable";
    v.resval.rreal = 3;
    // THICKNESS takes the real 3 and writes it to the working database.
    EXPECT_EQ(acedSetVar(L"THICKNESS", &v), RTNORM);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase()->thickness(), 3);
    v.restype = RTSTR;
    v.resval.rstring = const_cast<ACHAR*>(L"NOSUCHLAYER");
    // A layer name not in this drawing is refused.
    EXPECT_EQ(acedSetVar(L"CLAYER", &v), RTERROR);
    v.resval.rstring = const_cast<ACHAR*>(L"x");
    EXPECT_EQ(acedSetVar(L"PRODUCT", &v), RTERROR) << "read-only";
}

TEST(EditorVariables, TransBetweenSystems) {
    ScriptedInput s("");
    // A short 0 names the WCS and 1 the UCS; a point resbuf names an OCS by its normal, here
    // (0,0,-1).
    resbuf wcs{}, ucs{}, ocs{};
    wcs.restype = RTSHORT;
    wcs.resval.rint = 0;
    ucs.restype = RTSHORT;
    ucs.resval.rint = 1;
    ocs.restype = RT3DPOINT;
    ocs.resval.rpoint[0] = 0;
    ocs.resval.rpoint[1] = 0;
    ocs.resval.rpoint[2] = -1;   // the mirrored system: x flips
    ads_point p = {1, 2, 3}, r;
    // The final 0 marks p as a point, not a displacement; from the UCS to the WCS its x stays 1.
    ASSERT_EQ(acedTrans(p, &ucs, &wcs, 0, r), RTNORM);
    EXPECT_EQ(r[0], 1);
    ASSERT_EQ(acedTrans(p, &wcs, &ocs, 0, r), RTNORM);
    EXPECT_NEAR(r[0], -1, 1e-12);
    EXPECT_NEAR(r[1], 2, 1e-12);
    // Under the normal (0,0,-1), y is kept while x and z change sign, so (1,2,3) becomes
    // (-1,2,-3).
    EXPECT_NEAR(r[2], -3, 1e-12);
    resbuf bad{};
    bad.restype = RTSHORT;
    bad.resval.rint = 7;
    // 7 names no coordinate system, so the call fails.
    EXPECT_EQ(acedTrans(p, &bad, &wcs, 0, r), RTERROR);
}

}  // namespace
