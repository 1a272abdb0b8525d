// DXF files: round trips checked by ezdxf, things kept as read, old versions and code pages,
// damaged input, and safe writing.
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <strings.h>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using host_test::q;
using host_test::run_script;

// For each of three versions, a drawing made by ezdxf is read and written back, then ezdxf audits
// the output and compares it with the input. The output must carry the R2010 version string
// whatever version went in.
TEST(DxfRoundTrip, EzdxfDrawingComesBackTheSame) {
    REQUIRE_EZDXF();
    auto dir = host_test::temp_dir("roundtrip");
    for (const char* version : {"R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(version);
        // Each version gets its own pair of files, so no iteration reads another's output.
        auto in = dir / (std::string("in-") + version + ".dxf"), out = dir / (std::string("out-") + version + ".dxf");
        std::string msg;
        // A script's exit status of 0 means success. Its output lands in msg, which is printed
        // with any failure.
        ASSERT_EQ(run_script("make_roundtrip.py", q(in) + " " + version, &msg), 0) << msg;
        // The result converts to true on success and holds a pointer to the database, which is why
        // the writer is given **db.
        auto db = platform::host::read_dxf_file(in.string());
        ASSERT_TRUE(db) << db.error().message;
        auto w = platform::host::write_dxf_file(**db, out.string());
        ASSERT_TRUE(w) << w.error().message;
        EXPECT_EQ(run_script("audit_dxf.py", q(out), &msg), 0) << msg;
        EXPECT_EQ(run_script("compare_dxf.py", q(in) + " " + q(out), &msg), 0) << msg;
        // Only checks that the version string appears somewhere in the written text.
        EXPECT_NE(host_test::read_file(out).find("AC1024"), std::string::npos);   // written as R2010
    }
}

// Kinds the host does not model come in as proxies. These refuse edits, yet are written back so
// the listed record kinds compare equal with the input; a plain write must still pass the audit
// with no VSK_ kinds in its report.
TEST(DxfRoundTrip, UnmodelledKindsSurviveUnchanged) {
    REQUIRE_EZDXF();
    auto dir = host_test::temp_dir("opaque");
    std::string msg;
    ASSERT_EQ(run_script("make_opaque.py", q(dir / "in.dxf"), &msg), 0) << msg;
    auto db = platform::host::read_dxf_file((dir / "in.dxf").string());
    ASSERT_TRUE(db) << db.error().message;
    // The foreign custom entity is a proxy: readable properties, no changes.
    AcDbBlockTableRecord* ms = nullptr;
    // Model space is only walked here; each entity is opened on its own, for write, so that
    // transformBy can be tried.
    ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    int proxies = 0;
    for (const AcDbObjectId& id : ms->host_entities()) {
        AcDbProxyEntity* p = nullptr;
        // Any entity whose typed open does not succeed is skipped, so the count covers only
        // entities opened as proxies.
        if (acdbOpenObject(p, id, AcDb::kForWrite) != Acad::eOk) continue;
        ++proxies;
        // A one-unit move along x must be refused with eNotAllowedForThisProxy, so a proxy's
        // geometry cannot change before it is written back.
        EXPECT_EQ(p->transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 0, 0))), Acad::eNotAllowedForThisProxy);
        p->close();
    }
    ms->close();
    EXPECT_EQ(proxies, 6);   // 3DSOLID, SPLINE, ELLIPSE, DIMENSION, IMAGE, VSK_SLAB
    ASSERT_TRUE(platform::host::write_dxf_file(**db, (dir / "out.dxf").string()));
    // IMAGEDEF and VSK_CONFIG are compared too, although they are not among the six entities
    // counted above.
    EXPECT_EQ(run_script("compare_records.py", q(dir / "in.dxf") + " " + q(dir / "out.dxf") +
                         " 3DSOLID SPLINE ELLIPSE DIMENSION IMAGE IMAGEDEF VSK_SLAB VSK_CONFIG", &msg), 0) << msg;
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "out.dxf"), &msg), 0) << msg;
    // The plain copy shows only standard kinds.
    platform::host::DxfWriteOptions plain;
    plain.plain = true;
    ASSERT_TRUE(platform::host::write_dxf_file(**db, (dir / "plain.dxf").string(), plain));
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "plain.dxf"), &msg), 0) << msg;
    // msg now holds the audit output for plain.dxf, so this checks the report of the plain copy,
    // not the earlier one.
    EXPECT_EQ(msg.find("VSK_"), std::string::npos) << msg;
}

// The hand-written R12 text holds, in order, a header with a code page, a layer table, a block
// holding one line, and three model-space entities: TEXT, POLYLINE with its vertices, and INSERT.
TEST(DxfRead, OldVersionsAndCodePages) {
    // An R12 file: no handles, no subclass markers, a GBK text as its code page says, and a
    // \U+ escape for a character outside it.
    std::string r12 =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
        "  9\n$LUPREC\n 70\n2\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nWALLS\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n"
        "  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nDOOR\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
        "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nTEXT\n  8\nWALLS\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\n\xC8\xD5\xD5\xD5 \\U+00B0\n"
        "  0\nPOLYLINE\n  8\nWALLS\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n5.0\n 70\n1\n 39\n3.0\n"
        "  0\nVERTEX\n  8\nWALLS\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nVERTEX\n  8\nWALLS\n 10\n4.0\n 20\n0.0\n 30\n0.0\n"
        "  0\nVERTEX\n  8\nWALLS\n 10\n4.0\n 20\n3.0\n 30\n0.0\n  0\nSEQEND\n  8\nWALLS\n"
        "  0\nINSERT\n  8\nWALLS\n  2\nDOOR\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    // The second argument is the name that error messages start with, as the damaged-input test
    // checks.
    auto db = platform::host::read_dxf_text(r12, "r12.dxf");
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ((*db)->luprec(), 2);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // Three entities, not seven: the VERTEX and SEQEND records are taken into the polyline rather
    // than counted on their own.
    ASSERT_EQ(ms->host_entities().size(), 3u);
    AcDbText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, ms->host_entities()[0], AcDb::kForRead), Acad::eOk);
    // The text must come out decoded by the $DWGCODEPAGE value, with the \U+00B0 escape turned
    // into its character.
    EXPECT_STREQ(text->textStringConst(), L"日照 \u00B0");
    text->close();
    AcDb2dPolyline* poly = nullptr;
    ASSERT_EQ(acdbOpenObject(poly, ms->host_entities()[1], AcDb::kForRead), Acad::eOk);
    // Three VERTEX records give three points. Elevation 5.0 comes from group 30 of the POLYLINE
    // record, and thickness 3.0 from its group 39.
    EXPECT_EQ(poly->host_drawn_points().size(), 3u);
    EXPECT_EQ(poly->elevation(), 5.0);
    EXPECT_EQ(poly->thickness(), 3.0);
    poly->close();
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, ms->host_entities()[2], AcDb::kForRead), Acad::eOk);
    // The INSERT names DOOR, which the BLOCKS section defines, so the reference resolves to a
    // block record.
    EXPECT_FALSE(ref->blockTableRecord().isNull());
    ref->close();
    ms->close();

    // The write-back half needs ezdxf. Without it, only the reading checks above run.
    if (host_test::have_ezdxf()) {
        auto dir = host_test::temp_dir("r12");
        ASSERT_TRUE(platform::host::write_dxf_file(**db, (dir / "out.dxf").string()));
        std::string msg;
        EXPECT_EQ(run_script("audit_dxf.py", q(dir / "out.dxf"), &msg), 0) << msg;
        // An R12 file as ezdxf writes it comes out as R2010 with every entity.
        ASSERT_EQ(run_script("make_r12.py", q(dir / "ezdxf-r12.dxf"), &msg), 0) << msg;
        auto r12db = platform::host::read_dxf_file((dir / "ezdxf-r12.dxf").string());
        ASSERT_TRUE(r12db) << r12db.error().message;
        ASSERT_TRUE(platform::host::write_dxf_file(**r12db, (dir / "ezdxf-r12-out.dxf").string()));
        EXPECT_EQ(run_script("audit_dxf.py", q(dir / "ezdxf-r12-out.dxf"), &msg), 0) << msg;
        // The audit lists the kinds found in the written file, and all seven kinds of ezdxf's R12
        // drawing must be there.
        EXPECT_NE(msg.find("kinds: 3DFACE CIRCLE INSERT LINE POLYLINE SOLID TEXT"), std::string::npos) << msg;
    }
}

// Starting from an empty database's text, the version is switched to AC1027 and an ACDSDATA
// section is optionally added. Whether that section exists decides the version written.
TEST(DxfVersions, BinaryBodiesKeepTheirVersion) {
    // An R2013 file whose ACIS bodies are binary data in ACDSDATA goes back as R2013 with that
    // section unchanged; without such data it is written as R2010.
    std::string base = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    std::string r2013 = base;
    // Only the first AC1024 in the text is swapped.
    r2013.replace(r2013.find("AC1024"), 6, "AC1027");
    const std::string acds = "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 71\n6\n  0\nACDSSCHEMA\n 90\n0\n  1\nAcDb3DSolid_ASM_Data\n  0\nENDSEC\n";
    std::string with_bodies = r2013;
    // rfind puts the section after every other section, just before EOF.
    with_bodies.insert(with_bodies.rfind("  0\nEOF"), acds);
    struct Case { const char* name; std::string in; const char* version; bool acds; };
    const Case cases[] = {
        {"R2013 with binary bodies", with_bodies, "AC1027", true},
        {"R2013 without", r2013, "AC1024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = platform::host::read_dxf_text(c.in);
        ASSERT_TRUE(db) << db.error().message;
        std::string out = *platform::host::write_dxf_text(**db);
        // With ACDSDATA present the version stays AC1027; without it, the file drops to AC1024.
        EXPECT_NE(out.find("$ACADVER\n  1\n" + std::string(c.version)), std::string::npos);
        // The exact section text must appear in the output, so it is written back unchanged, not
        // rebuilt.
        EXPECT_EQ(out.find(acds) != std::string::npos, c.acds);
    }
}

// Every case must fail with a message that contains the given fragment and starts with the name
// passed to the reader.
TEST(DxfRead, DamagedInputGivesClearErrors) {
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n";
    struct Case { const char* name; std::string text; const char* message; };
    const Case cases[] = {
        {"empty file", "", "no DXF sections"},
        {"not DXF at all", "hello world\n", "expected a group code"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "binary DXF"},
        {"group code that is not a number", head + "  0\nLINE\nxx\n0.0\n  0\nENDSEC\n", ":7: expected a group code, found \"xx\""},
        {"value line missing at the end", head + "  0\nLINE\n 10\n", ":7: file ends after group code 10"},
        {"truncated inside a section", head + "  0\nLINE\n  8\n0\n 10\n1.0\n", "not closed by ENDSEC"},
        {"coordinate that is not a number", head + "  0\nLINE\n  8\n0\n 10\n1.0\n 20\nabc\n  0\nENDSEC\n  0\nEOF\n",
         ":11: LINE: group 20: \"abc\" is not a number"},
        {"vertex count that lies", head + "  0\nLWPOLYLINE\n 90\n5\n 10\n0\n 20\n0\n 10\n1\n 20\n1\n  0\nENDSEC\n",
         "LWPOLYLINE declares 5 vertices but has 2"},
        {"negative vertex count", head + "  0\nLWPOLYLINE\n 90\n-5\n 10\n0\n 20\n0\n 10\n1\n 20\n1\n  0\nENDSEC\n",
         "LWPOLYLINE declares -5 vertices but has 2"},
        {"block without its end", "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nLINE\n  0\nENDSEC\n",
         "BLOCK not closed by ENDBLK"},
        {"section without a name", "  0\nSECTION\n  0\nENDSEC\n", "SECTION without a name"},
        {"bad extended data", head + "  0\nLINE\n 10\n0\n1001\nAPP\n1070\nmany\n  0\nENDSEC\n", ":11: invalid extended data group 1070"},
        // Its text is released with the rest (the sanitizer build sees a leak otherwise).
        {"ordinary text group inside extended data", head + "  0\nLINE\n 10\n0\n1001\nAPP\n  1\nloose text\n  0\nENDSEC\n",
         ":11: invalid extended data group 1 \"loose text\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = platform::host::read_dxf_text(c.text, "bad.dxf");
        ASSERT_FALSE(db);
        EXPECT_NE(db.error().message.find(c.message), std::string::npos) << db.error().message;
        // rfind with a start position of 0 is the starts-with idiom: it only matches at offset 0.
        EXPECT_EQ(db.error().message.rfind("bad.dxf", 0), 0u) << db.error().message;
    }
    // Seeded garbage and every truncation of a real file: errors, never crashes.
    std::mt19937 rng(42);
    std::string good = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    for (int i = 0; i < 200; ++i) {
        std::string g = good;
        // Twenty random bytes are overwritten, and a random-length prefix is then read. The result
        // is discarded, because only the absence of a crash is under test.
        for (int k = 0; k < 20; ++k) g[rng() % g.size()] = static_cast<char>(rng() % 256);
        (void)platform::host::read_dxf_text(g.substr(0, rng() % g.size()), "garbage.dxf");
    }
    // Prefixes are taken every 97 bytes, starting with the empty text.
    for (size_t cut = 0; cut < good.size(); cut += 97) (void)platform::host::read_dxf_text(good.substr(0, cut), "cut.dxf");
}

// A drawing or floor plan named by a link to /dev/zero would be read without end, and a FIFO
// waited on for ever: both readers refuse anything but a regular file at once, naming it. (The
// alarm ends the test program should a read hang.)
TEST(DxfRead, OnlyRegularFilesAreRead) {
    auto dir = host_test::temp_dir("not-regular");
    // The cases are a link to /dev/zero, a FIFO, a relative link to that FIFO (resolved inside
    // dir), a directory, and a name that does not exist.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.dxf");
    ASSERT_EQ(::mkfifo((dir / "fifo.dxf").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo.dxf", dir / "to-fifo.dxf");
    std::filesystem::create_directories(dir / "folder.dxf");
    struct Case { const char* name; const char* why; };
    const Case cases[] = {
        {"zero.dxf", "it is a device"}, {"fifo.dxf", "it is a FIFO"}, {"to-fifo.dxf", "it is a FIFO"},
        {"folder.dxf", "it is a folder"}, {"missing.dxf", "No such file or directory"},
    };
    ::alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // The whole message is compared: path, then ": cannot open: ", then the reason. For the
        // missing file, the reason is the system's error text.
        const std::string message = path + ": cannot open: " + c.why;
        auto db = platform::host::read_dxf_file(path);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message, message);
        // The floor plans' reader.
        AcDbDatabase plan(/*buildDefaultDrawing=*/false, /*noDocument=*/true);
        // The second reader returns eFileNotFound for every case, including the ones that exist
        // but are not regular files, and keeps the same message text.
        EXPECT_EQ(plan.readDxfFile(std::wstring(path.begin(), path.end()).c_str()), Acad::eFileNotFound);
        EXPECT_EQ(plan.host_last_error(), message);
    }
    ::alarm(0);
}

/// The handles (groups 5 and 105) of a DXF text, not counting the header's $HANDSEED.
std::vector<std::uint64_t> handles_of(const std::string& text) {
    std::vector<std::uint64_t> out;
    std::istringstream in(text);
    std::string code, value, variable;
    // Reads code and value lines in pairs. Codes must be padded exactly as the writer pads them ("
    // 5" with two spaces), or they do not match.
    while (std::getline(in, code) && std::getline(in, value)) {
        // Handles are hexadecimal. variable holds the name from a group 9 only for the very next
        // pair, so only the group 5 right after $HANDSEED is skipped.
        if ((code == "  5" || code == "105") && variable != "$HANDSEED") out.push_back(std::stoull(value, nullptr, 16));
        // Cleared on every pair that is not a group 9, so a variable name never applies two pairs
        // later.
        variable = code == "  9" ? value : "";
    }
    return out;
}
std::uint64_t header_handle(const std::string& text, const std::string& var) {
    // Returns 0 when the variable or its group 5 is absent.
    size_t at = text.find(var + "\n  5\n");
    // An offset of var.size() + 5 skips the name and "\n  5\n". stoull stops at the newline, so
    // "$HANDSEED\n  5\n2A0\n..." gives 0x2A0.
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + var.size() + 5, 16), nullptr, 16);
}

// Seeds at and just below the top of the 64-bit range, and an entity that already holds the top
// handle, must still give fresh non-zero handles. Where a seed can lie above every handle, the
// saved file must have one and pass ezdxf's audit.
TEST(DxfHandles, SeedsWithoutRoomAreReplacedAndHandlesNeverWrap) {
    REQUIRE_EZDXF();
    auto dir = host_test::temp_dir("handles");
    const std::string fresh = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    const std::string seed = "$HANDSEED\n  5\n";
    // seed_at is the offset of the seed's value in the fresh text; the value runs to the end of
    // that line.
    const size_t seed_at = fresh.find(seed) + seed.size();
    const std::string seed_value = fresh.substr(seed_at, fresh.find('\n', seed_at) - seed_at);
    // %s marks the handle, filled in by with().
    const std::string line = "  0\nLINE\n  5\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n";
    auto with = [&](const std::string& seed_text, const std::string& line_handle) {
        std::string t = fresh;
        // The seed is replaced first. It lies before ENTITIES, so seed_at stays valid even when
        // the new value has a different length.
        t.replace(seed_at, seed_value.size(), seed_text);
        std::string l = line;
        l.replace(l.find("%s"), 2, line_handle);
        // The line goes at the end of ENTITIES, before that section's ENDSEC.
        t.insert(t.find("  0\nENDSEC\n", t.find("  2\nENTITIES\n")), l);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"the largest seed", with("FFFFFFFFFFFFFFFF", "2A0")},
        {"a seed one below it", with("FFFFFFFFFFFFFFFE", "2A0")},
        {"an entity with the largest handle", with(seed_value, "FFFFFFFFFFFFFFFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = platform::host::read_dxf_text(c.text);
        ASSERT_TRUE(db) << db.error().message;
        // These are the handles present in the input, including 2A0 or the top handle, and the new
        // ones must avoid them.
        std::vector<std::uint64_t> before = handles_of(c.text);
        // New objects get handles that are neither 0 nor taken.
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        for (int i = 0; i < 3; ++i) {
            auto* l = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0));
            ASSERT_EQ(ms->appendAcDbEntity(l), Acad::eOk);
            std::uint64_t h = l->objectHandle().value();
            EXPECT_NE(h, 0u);
            // Each new handle is added to before, so the three new lines must also differ from one
            // another.
            EXPECT_EQ(std::count(before.begin(), before.end(), h), 0) << std::hex << h;
            before.push_back(h);
            l->close();
        }
        ms->close();
        auto saved = platform::host::write_dxf_text(**db);
        ASSERT_TRUE(saved) << saved.error().message;
        std::vector<std::uint64_t> handles = handles_of(*saved);
        EXPECT_EQ(std::count(handles.begin(), handles.end(), 0u), 0);
        std::uint64_t next = header_handle(*saved, "$HANDSEED");
        std::uint64_t largest = *std::max_element(handles.begin(), handles.end());
        // When the top handle is in use, no seed can be greater, so the seed check and the audit
        // are skipped for that case.
        if (largest == ~std::uint64_t{0}) continue;   // no seed lies above it: not a file for ezdxf
        EXPECT_GT(next, largest);
        // The same file name is reused by every case and overwritten each time.
        host_test::write_file(dir / "seed.dxf", *saved);
        std::string out;
        ASSERT_EQ(run_script("audit_dxf.py", q(dir / "seed.dxf"), &out), 0) << out;
    }
}

// One line per case is written over an existing file. Finite extremes must read back exactly,
// while a non-finite coordinate must fail the write, name its group and LINE, and leave the file's
// earlier contents in place.
TEST(DxfWrite, NumbersThatAreNotFiniteAreNeverWritten) {
    auto dir = host_test::temp_dir("non-finite");
    auto target = dir / "drawing.dxf";
    // Known text in the target lets the failure cases check that it is untouched.
    host_test::write_file(target, "the user's drawing");
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        AcGePoint3d end;
        const char* message;   // empty: saved
    } cases[] = {
        {"the largest finite coordinates are kept exactly", AcGePoint3d(1.7976931348623157e308, -1e308, 0), ""},
        {"infinity", AcGePoint3d(inf, 0, 0), "group 11: infinity is not a finite number"},
        {"NaN", AcGePoint3d(0, 0, nan), "group 31: NaN is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbDatabase db;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), c.end);
        ms->appendAcDbEntity(l);
        l->close();
        ms->close();
        auto r = platform::host::write_dxf_file(db, target.string());
        // An empty message marks the case that must save.
        if (!*c.message) {
            ASSERT_TRUE(r) << r.error().message;
            auto back = platform::host::read_dxf_file(target.string());
            ASSERT_TRUE(back) << back.error().message;
            AcDbBlockTableRecord* back_ms = nullptr;
            ASSERT_EQ(acdbOpenObject(back_ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
            ASSERT_EQ(back_ms->host_entities().size(), 1u);
            AcDbLine* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, back_ms->host_entities()[0], AcDb::kForRead), Acad::eOk);
            // Exact equality: the written decimal must turn back into the very same double,
            // including 1.7976931348623157e308.
            EXPECT_EQ(e->endPoint().x, c.end.x);
            EXPECT_EQ(e->endPoint().y, c.end.y);
            e->close();
            back_ms->close();
            // Puts the known text back so the next case's unchanged check compares against the
            // same content.
            host_test::write_file(target, "the user's drawing");
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
        EXPECT_NE(r.error().message.find("LINE"), std::string::npos) << r.error().message;
        EXPECT_EQ(host_test::read_file(target), "the user's drawing");
    }
    // Header values refuse them before they are kept.
    AcDbDatabase db;
    // The header setters refuse non-finite values with eInvalidInput, so none can reach a written
    // header.
    EXPECT_EQ(db.setThickness(inf), Acad::eInvalidInput);
    EXPECT_EQ(db.setElevation(nan), Acad::eInvalidInput);
    EXPECT_EQ(db.setTextsize(inf), Acad::eInvalidInput);
}

TEST(DxfRead, UnicodeEscapeOfNulIsKeptAsWritten) {
    // An R2000 text with \U+ escapes: the NUL escape would cut the text; the others become characters.
    const std::string text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
        "  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 40\n1\n  1\nA\\U+0000B\\U+4E2D\n  0\nENDSEC\n  0\nEOF\n";
    // The output must keep the \U+0000 escape as text, while \U+4E2D comes out as the character
    // itself. A real NUL would end the text at A.
    auto db = platform::host::read_dxf_text(text);
    ASSERT_TRUE(db) << db.error().message;
    auto saved = platform::host::write_dxf_text(**db);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_NE(saved->find("\n  1\nA\\U+0000B中\n"), std::string::npos) << *saved;
}

TEST(DxfRead, TextGroupInsideExtendedDataIsRefusedAndFreed) {
    // Found by fuzzing: the text of the refused group leaked (seen by LeakSanitizer in the
    // sanitizer and fuzzing builds).
    auto db = platform::host::read_dxf_file(SUITE_TEST_DATA_DIR "/xdata_bad_group.dxf");
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().message.find("xdata_bad_group.dxf:23: invalid extended data group 1 \"not extended data\""),
              std::string::npos)
        << db.error().message;
}

/// `text` with `what` put in just before the line "  0\nSECTION\n  2\n`section`".
std::string insert_before_section(std::string text, const std::string& section, const std::string& what) {
    // If the section is missing, the EXPECT records a failure and the insert at npos then throws
    // std::out_of_range.
    size_t at = text.find("  0\nSECTION\n  2\n" + section + "\n");
    EXPECT_NE(at, std::string::npos) << section;
    return text.insert(at, what);
}
/// `text` with `what` put at the end of `section`, before its ENDSEC.
std::string insert_into_section(std::string text, const std::string& section, const std::string& what) {
    // Finds the first ENDSEC after the section's name line. A missing section yields npos from
    // both finds.
    size_t at = text.find("  0\nENDSEC\n", text.find("  2\n" + section + "\n"));
    EXPECT_NE(at, std::string::npos) << section;
    return text.insert(at, what);
}

// A SPLINE, a CLASS and a custom section are kept as read, in a UTF-8 file and in one with an
// older version string and ANSI_936. The read text is overwritten and freed before writing, and
// all three must come back intact.
TEST(DxfRead, KeptRecordsOwnTheirTextOnceTheFileBufferIsGone) {
    // Records kept as read (an entity, a class, a section of its own) are copied out of the text
    // being read: the drawing writes them back unchanged after that text is overwritten and freed.
    // Values longer than a short string's inline room, and values that decoding rewrote.
    const std::string base = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    // The same builder makes the input and the expected output, so the record, with its negative
    // group code and extended data, must come back unchanged except for its text value.
    auto kept = [](const std::string& text) {
        return "  0\nSPLINE\n  5\nABCDE\n100\nAcDbEntity\n  8\nlayer name longer than inline\n100\nAcDbSpline\n"
               " 70\n8\n 71\n3\n 72\n0\n 73\n0\n 74\n0\n -5\nnegative group\n  1\n" + text + "\n1001\nACAD\n"
               "1000\nextended data text that is long enough\n";
    };
    const std::string cls = "  0\nCLASS\n  1\nSOME_FOREIGN_CLASS_NAME\n  2\nSomeForeignClassName\n  3\n"
                            "SomeApplication|with notes after the bar\n 90\n0\n 91\n0\n280\n0\n281\n1\n";
    const std::string section = "  0\nSECTION\n  2\nSOMEDATA\n 70\n2\n  1\nsection text well past sixteen bytes\n"
                                "  0\nENDSEC\n";
    std::string old_version = base;
    // The version string and code page are both changed, so the reader must decode this file by
    // its code page.
    old_version.replace(old_version.find("AC1024"), 6, "AC1018");
    old_version.replace(old_version.find("ANSI_1252"), 9, "ANSI_936");
    struct Case { const char* name; std::string drawing, text_in, text_out; };
    const Case cases[] = {
        {"UTF-8 file", base, "日照 text kept as it was read, in UTF-8", "日照 text kept as it was read, in UTF-8"},
        {"GBK file", old_version, "\xC8\xD5\xD5\xD5 text decoded from GBK \\U+00B0", "日照 text decoded from GBK °"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = insert_into_section(c.drawing, "ENTITIES", kept(c.text_in));
        buffer = insert_into_section(buffer, "CLASSES", cls);
        // The custom section goes after all others, just before EOF.
        buffer.insert(buffer.rfind("  0\nEOF"), section);
        auto db = platform::host::read_dxf_text(buffer, "kept.dxf");
        ASSERT_TRUE(db) << db.error().message;
        // Filling the buffer with '#' before freeing it means any record still pointing into it
        // would show '#' instead of text that happens to match.
        std::fill(buffer.begin(), buffer.end(), '#');
        buffer = std::string();
        auto saved = platform::host::write_dxf_text(**db);
        ASSERT_TRUE(saved) << saved.error().message;
        EXPECT_NE(saved->find(kept(c.text_out)), std::string::npos) << *saved;
        EXPECT_NE(saved->find(cls), std::string::npos);
        EXPECT_NE(saved->find(section), std::string::npos);
        EXPECT_EQ(saved->find('#'), std::string::npos);
    }
}

// 30000 lines lie between two custom sections. The file is read with LF, CRLF and CR line ends;
// the count, the order, the written sections and the error line number must be right each time.
TEST(DxfRead, LargeEntitySectionsWithEveryLineEnd) {
    // Thousands of entities, the sections around them, and errors naming the right line whatever
    // ends the lines: the loader gives back the entity tags it has read as it goes.
    const std::string base = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    constexpr int kLines = 30000;
    std::string lines;
    for (int i = 0; i < kLines; ++i)
        lines += "  0\nLINE\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n" + std::to_string(i) +
                 "\n 20\n2\n 30\n0\n 11\n3\n 21\n4\n 31\n0\n";
    const std::string before = "  0\nSECTION\n  2\nBEFOREDATA\n  1\na section before the entities\n  0\nENDSEC\n";
    const std::string after = "  0\nSECTION\n  2\nAFTERDATA\n  1\na section after the objects\n  0\nENDSEC\n";
    std::string good = insert_into_section(base, "ENTITIES", lines);
    good = insert_before_section(good, "ENTITIES", before);
    good.insert(good.rfind("  0\nEOF"), after);
    const std::string broken_line = "  0\nLINE\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n1\n 20\nabc\n";
    // The broken line is appended at the end of ENTITIES, after all 30000 good ones.
    std::string bad = insert_into_section(good, "ENTITIES", broken_line);
    // The line of the group code before "abc", counted in the text itself.
    size_t abc = bad.find("\n 20\nabc\n");
    // abc points at the newline ending the group-10 value line. With n newlines before it, that
    // value is line n+1 and " 20" is line n+2.
    std::int64_t bad_line = std::count(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(abc), '\n') + 2;
    auto dir = host_test::temp_dir("large");
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        // eol[1] is non-zero only for "\r\n".
        SCOPED_TRACE(eol[1] ? "CRLF" : eol[0] == '\r' ? "CR" : "LF");
        auto with_eol = [&](const std::string& text) {
            std::string out;
            // Every LF is replaced one for one, so the line count and bad_line hold for all three
            // line ends.
            for (char ch : text) ch == '\n' ? out += eol : out += ch;
            return out;
        };
        auto db = platform::host::read_dxf_text(with_eol(good), "large.dxf");
        ASSERT_TRUE(db) << db.error().message;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        ASSERT_EQ(ms->host_entities().size(), static_cast<size_t>(kLines));
        AcDbLine* last = nullptr;
        ASSERT_EQ(acdbOpenObject(last, ms->host_entities().back(), AcDb::kForRead), Acad::eOk);
        // The last entity's start x is 29999, so the entities are kept in file order.
        EXPECT_EQ(last->startPoint().x, kLines - 1.0);
        last->close();
        ms->close();
        // Written to a file in parts, the same text as in memory; the sections read after the
        // entities are whole.
        auto text = platform::host::write_dxf_text(**db);
        ASSERT_TRUE(text) << text.error().message;
        ASSERT_TRUE(platform::host::write_dxf_file(**db, (dir / "out.dxf").string()));
        // The file, written in parts, must match the in-memory text byte for byte.
        EXPECT_EQ(host_test::read_file(dir / "out.dxf"), *text);
        EXPECT_NE(text->find(before), std::string::npos);
        EXPECT_NE(text->find(after), std::string::npos);
        // The OBJECTS section still starts with a DICTIONARY despite the custom sections around
        // it.
        EXPECT_NE(text->find("  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n"), std::string::npos);

        auto failed = platform::host::read_dxf_text(with_eol(bad), "large.dxf");
        ASSERT_FALSE(failed);
        // The message must give the file, the computed line, the entity kind, the group and the
        // value.
        EXPECT_NE(failed.error().message.find("large.dxf:" + std::to_string(bad_line) + ": LINE: group 20: \"abc\""),
                  std::string::npos)
            << failed.error().message;
    }
}

TEST(DxfWrite, UnitsFollowTheRegisteredProvider) {
    AcDbDatabase db;
    auto units_of = [](const std::string& text) {
        // 14 is the length of "$INSUNITS\n 70\n", so the substring is the value line. An empty
        // string means the variable was not found.
        size_t at = text.find("$INSUNITS\n 70\n");
        return at == std::string::npos ? std::string() : text.substr(at + 14, text.find('\n', at + 14) - at - 14);
    };
    EXPECT_EQ(units_of(*platform::host::write_dxf_text(db)), "4");   // new drawings: millimetres
    // A configuration object with its metre flag: metres from now on.
    platform::host::set_insunits_provider([](AcDbDatabase&) { return std::optional(AcDb::kUnitsMeters); });
    EXPECT_EQ(units_of(*platform::host::write_dxf_text(db)), "6");
    // An empty optional leaves the value as it stands for this same database, which is still 6
    // after the metres write.
    platform::host::set_insunits_provider([](AcDbDatabase&) { return std::optional<AcDb::UnitsValue>(); });
    EXPECT_EQ(units_of(*platform::host::write_dxf_text(db)), "6");   // nothing to say: kept
    // Resets the provider to an empty one before the test ends.
    platform::host::set_insunits_provider({});
}

TEST(DxfWrite, FailureLeavesTheTargetAlone) {
    auto dir = host_test::temp_dir("write");
    AcDbDatabase db;
    auto target = dir / "drawing.dxf";
    host_test::write_file(target, "the user's drawing");
    // A folder where the temporary file cannot be made.
    auto r = platform::host::write_dxf_file(db, (dir / "missing" / "x.dxf").string());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("cannot create"), std::string::npos);
    // A target that cannot be replaced (a folder): the temporary file goes away again.
    std::filesystem::create_directories(dir / "folder.dxf" / "inside");
    // The target is a non-empty folder, so the final replacement fails. The earlier drawing must
    // be untouched, and no .tmp file may be left behind.
    r = platform::host::write_dxf_file(db, (dir / "folder.dxf").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(host_test::read_file(target), "the user's drawing");
    // directory_iterator is not recursive, so only files directly in dir are checked for
    // leftovers.
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    // An ordinary write afterwards must succeed and replace the known text.
    ASSERT_TRUE(platform::host::write_dxf_file(db, target.string()));
    EXPECT_NE(host_test::read_file(target).find("SECTION"), std::string::npos);
}

}  // namespace

TEST(DxfRoundTrip, TableHeadersKeepOneOwnerGroupAcrossSaves) {
    // Each TABLE header names its owner, the null handle, once. A header that already repeats it (as
    // files saved by older builds do) comes back with one, and saving a save changes no table.
    auto headers = [](const std::string& text) {
        // Each TABLE header runs from "  0\nTABLE\n" up to the next group 0, which is the first
        // record or ENDTAB.
        std::vector<std::string> out;
        for (size_t at = text.find("  0\nTABLE\n"); at != std::string::npos; at = text.find("  0\nTABLE\n", at + 1)) {
            // at + 4 skips the TABLE line's own group 0.
            size_t first = text.find("  0\n", at + 4);   // the first record or ENDTAB
            out.push_back(text.substr(at, first - at));
        }
        return out;
    };
    auto owners = [](const std::string& header) {
        int n = 0;
        // Counts the group 330 lines inside one header.
        for (size_t at = header.find("\n330\n"); at != std::string::npos; at = header.find("\n330\n", at + 1)) ++n;
        return n;
    };
    std::string text = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    // Repeat the owner after the count of the layer table, twice.
    size_t layer = text.find("  0\nTABLE\n  2\nLAYER\n");
    ASSERT_NE(layer, std::string::npos);
    // The 70 group after the LAYER table name is the table's count. count + 5 is the start of its
    // value, and the insert goes on the line after that value.
    size_t count = text.find("\n 70\n", layer);
    text.insert(text.find('\n', count + 5) + 1, "330\n0\n330\n0\n");
    std::vector<std::string> saves;
    // Each round reads the previous save. Every round must leave each header with exactly one
    // owner, and rounds after the first must give the same headers as the round before.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto db = platform::host::read_dxf_text(text, "tables.dxf");
        ASSERT_TRUE(db) << db.error().message;
        auto saved = platform::host::write_dxf_text(**db);
        ASSERT_TRUE(saved) << saved.error().message;
        text = *saved;
        const std::vector<std::string> h = headers(text);
        // At least nine TABLE headers are expected in every save.
        ASSERT_GE(h.size(), 9u);
        for (const std::string& header : h) EXPECT_EQ(owners(header), 1) << header;
        if (!saves.empty()) EXPECT_EQ(h, headers(saves.back()));
        saves.push_back(text);
    }
}

TEST(DxfWrite, NamesMissingFromTheTablesAreAddedOnceWhateverTheirCase) {
    // Entities naming layers, line types and text styles the file's tables lack, in runs and
    // alternating, in both cases: each name gets one record, and the entities keep their names.
    const std::string base = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    std::string lines;
    // The names repeat in runs, alternate, and change case, so one name is met many times in
    // different spellings.
    const char* layers[] = {"墙", "WALL", "WALL", "wall", "ROOF", "WALL", "Roof", "墙"};
    const char* ltypes[] = {"DOTS", "DOTS", "dots", "CONTINUOUS", "DASH2", "DOTS", "Dash2", "DASH2"};
    for (int i = 0; i < 8; ++i) {
        lines += std::string("  0\nLINE\n100\nAcDbEntity\n  8\n") + layers[i] + "\n  6\n" + ltypes[i] +
                 "\n100\nAcDbLine\n 10\n" + std::to_string(i) + "\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n";
        // TEXT takes the layers in reverse order and style hz when i is 0, 3 or 6, HZ otherwise.
        lines += std::string("  0\nTEXT\n100\nAcDbEntity\n  8\n") + layers[7 - i] +
                 "\n100\nAcDbText\n 10\n0\n 20\n0\n 30\n0\n 40\n2.5\n  1\nx\n  7\n" + (i % 3 ? "HZ" : "hz") +
                 "\n100\nAcDbText\n";
    }
    auto db = platform::host::read_dxf_text(insert_into_section(base, "ENTITIES", lines), "refs.dxf");
    ASSERT_TRUE(db) << db.error().message;
    auto text = platform::host::write_dxf_text(**db);
    ASSERT_TRUE(text) << text.error().message;
    auto records = [&](const std::string& table, const std::string& name) {
        // Records of `table` whose group 2 equals `name` ignoring ASCII case.
        size_t from = text->find("  0\nTABLE\n  2\n" + table + "\n"), to = text->find("  0\nENDTAB\n", from);
        int n = 0;
        // The table's own name line is scanned too, but it never equals the names checked.
        for (size_t at = text->find("\n  2\n", from + 1); at < to; at = text->find("\n  2\n", at + 1)) {
            size_t end = text->find('\n', at + 5);
            // strcasecmp ignores only ASCII case, so the non-ASCII layer name must match byte for
            // byte.
            n += strcasecmp(text->substr(at + 5, end - at - 5).c_str(), name.c_str()) == 0;
        }
        return n;
    };
    // However many spellings an entity used, each name has one record.
    for (const char* l : {"墙", "WALL", "ROOF"}) EXPECT_EQ(records("LAYER", l), 1) << l;
    // CONTINUOUS is not checked, since it is not among the names added here.
    for (const char* t : {"DOTS", "DASH2"}) EXPECT_EQ(records("LTYPE", t), 1) << t;
    EXPECT_EQ(records("STYLE", "HZ"), 1);
    // Entities keep the spelling they were read with rather than taking the record's.
    EXPECT_NE(text->find("  8\nwall\n"), std::string::npos);
    EXPECT_NE(text->find("  8\nRoof\n"), std::string::npos);
}
