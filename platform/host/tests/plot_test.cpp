// Plots: formats by extension, the sheet's size, refusals.
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"
#include "platform/host/plot.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Model space gets a closed 40 by 10 polyline in colour 4 and a text of height 3 with no colour of
// its own; each entity is closed after it is appended and model space last, so nothing is left
// open in the returned database.
std::unique_ptr<AcDbDatabase> small_drawing() {
    auto db = std::make_unique<AcDbDatabase>();
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* pl = new AcDbPolyline();
    // Inserting at numVerts() appends, keeping the corners in order.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {40.0, 0.0}, {40.0, 10.0}, {0.0, 10.0}}) pl->addVertexAt(pl->numVerts(), AcGePoint2d(x, y));
    pl->setClosed(true);
    pl->setColorIndex(4);
    ms->appendAcDbEntity(pl);
    pl->close();
    auto* t = new AcDbText(AcGePoint3d(5, 3, 0), L"一号楼", AcDbObjectId::kNull, 3.0);
    ms->appendAcDbEntity(t);
    t->close();
    ms->close();
    return db;
}

// Reads a big-endian 32-bit value at byte offset at; bytes at..at + 3 must exist in s. In a PNG,
// offsets 16 and 20 hold the IHDR width and height.
std::uint32_t be32(const std::string& s, size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

TEST(Plot, FormatsFollowTheExtension) {
    auto dir = host_test::temp_dir("plot");
    auto db = small_drawing();
    struct Case { const char* file; const char* magic; };
    // The two PNG names differ only in case, so extension matching must ignore case.
    const Case cases[] = {{"a.png", "\x89PNG"}, {"a.PNG", "\x89PNG"}, {"a.svg", "<?xml"}, {"a.pdf", "%PDF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = platform::host::plot_model_space(*db, (dir / c.file).string());
        ASSERT_TRUE(r) << r.error().message;
        std::string bytes = host_test::read_file(dir / c.file);
        // rfind from position 0 can match only at the start, so this checks that the file begins
        // with the magic bytes.
        EXPECT_EQ(bytes.rfind(c.magic, 0), 0u);
    }
    // The sheet keeps the drawing's proportions: 40 x 10 plus margins, 1600 pixels wide.
    std::string png = host_test::read_file(dir / "a.png");
    // The drawing is 4:1, so at 1600 pixels wide it alone takes 1600 / 4 = 400 rows; the bound 600
    // fails a sheet that ignored the proportions.
    EXPECT_EQ(be32(png, 16), 1600u);
    EXPECT_LT(be32(png, 20), 600u);
    // The label is drawn as text in the vector formats.
    EXPECT_NE(host_test::read_file(dir / "a.svg").find("glyph"), std::string::npos);

    // An unsupported extension fails with a message naming the accepted formats and leaves no file
    // behind.
    auto bad = platform::host::plot_model_space(*db, (dir / "a.bmp").string());
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("PNG, SVG or PDF"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bmp"));
    // A drawing with nothing in model space still plots.
    AcDbDatabase empty;
    EXPECT_TRUE(platform::host::plot_model_space(empty, (dir / "empty.png").string()));
}

TEST(Plot, BlocksThatContainThemselvesStillEnd) {
    // Block A holds two references to itself (a file made to hang readers that draw blocks).
    std::string a = "  0\nINSERT\n  5\nA1\n330\nB0\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nA\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
                    "  0\nINSERT\n  5\nA2\n330\nB0\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nA\n 10\n0.0\n 20\n1.0\n 30\n0.0\n"
                    "  0\nLINE\n  5\nA3\n330\nB0\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n";
    auto db = small_drawing();
    // Dereferencing assumes the write succeeded.
    std::string text = *platform::host::write_dxf_text(*db);
    // Add block A (record and definition) and one reference to it in model space.
    text.insert(text.find("  0\nENDTAB\n", text.find("BLOCK_RECORD\n  5\n")),
                "  0\nBLOCK_RECORD\n  5\nB0\n330\n" + std::string("1") + "\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\nA\n");
    // Splice points come from text search: the block record went before the ENDTAB that follows
    // the block-record table, the definition goes before the BLOCKS section's ENDSEC and the
    // reference, at (50, 0), before the ENTITIES section's ENDSEC.
    size_t blocks_end = text.find("  0\nENDSEC\n", text.find("  2\nBLOCKS\n"));
    text.insert(blocks_end, "  0\nBLOCK\n  5\nB1\n330\nB0\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nA\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n  3\nA\n  1\n\n" + a +
                "  0\nENDBLK\n  5\nB2\n330\nB0\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n");
    size_t ents_end = text.find("  0\nENDSEC\n", text.find("  2\nENTITIES\n"));
    text.insert(ents_end, "  0\nINSERT\n  5\nA9\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nA\n 10\n50\n 20\n0\n 30\n0\n");
    // Reading must accept the self-referencing block; the plot below must then finish and report
    // success.
    auto loaded = platform::host::read_dxf_text(text);
    ASSERT_TRUE(loaded) << loaded.error().message;
    auto dir = host_test::temp_dir("plot-cycle");
    EXPECT_TRUE(platform::host::plot_model_space(**loaded, (dir / "cycle.png").string()));
}

/// Blocks L0..L`levels - 1`: L0 holds a line, each further level inserts the one below twice; model
/// space inserts the top one. Drawn in full, the top holds 2^(levels - 1) lines.
std::unique_ptr<AcDbDatabase> nested_blocks(int levels) {
    auto db = std::make_unique<AcDbDatabase>();
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(db->getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId below;
    // Each level's record is added to the block table before its entities, and below carries that
    // level's id into the next; at 10 levels the top holds 2^9 = 512 lines.
    for (int level = 0; level < levels; ++level) {
        auto* rec = new AcDbBlockTableRecord();
        rec->setName((L"L" + std::to_wstring(level)).c_str());
        AcDbObjectId id;
        EXPECT_EQ(bt->add(id, rec), Acad::eOk);
        std::vector<AcDbEntity*> kids;
        // Level 0 holds one line; each higher level holds two references to the level below, at y
        // 0 and y 2, doubling the line count.
        if (level == 0) kids.push_back(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
        else kids = {new AcDbBlockReference(AcGePoint3d(0, 0, 0), below), new AcDbBlockReference(AcGePoint3d(0, 2, 0), below)};
        for (AcDbEntity* e : kids) {
            rec->appendAcDbEntity(e);
            e->close();
        }
        rec->close();
        below = id;
    }
    // The block table is closed before model space is opened for write.
    bt->close();
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* top = new AcDbBlockReference(AcGePoint3d(0, 0, 0), below);
    ms->appendAcDbEntity(top);
    top->close();
    ms->close();
    return db;
}

/// A drawing read from the entity tags `entities` (in a new drawing's ENTITIES section).
std::unique_ptr<AcDbDatabase> drawing_with(const std::string& entities) {
    // A new database's output supplies a complete file frame; the tags go just before the ENTITIES
    // section's ENDSEC.
    std::string text = *platform::host::write_dxf_text(*std::make_unique<AcDbDatabase>());
    text.insert(text.find("  0\nENDSEC\n", text.find("  2\nENTITIES\n")), entities);
    auto db = platform::host::read_dxf_text(text);
    EXPECT_TRUE(db) << db.error().message;
    // On a read failure the test is marked failed, but an empty database comes back so the caller
    // can go on.
    return db ? std::move(*db) : std::make_unique<AcDbDatabase>();
}

TEST(Plot, DrawingsThatCannotBeFittedOrFinishedStopWithAMessage) {
    auto dir = host_test::temp_dir("plot-stops");
    struct Case {
        const char* name;
        std::unique_ptr<AcDbDatabase> db;
        const char* message;   // empty: plots
    };
    // Ten levels give 512 lines, under the limit; forty give 2^39, beyond the 2000000 cap. The
    // line from −1e308 to 1e308 spans 2e308, past the largest double, so the width is infinite.
    Case cases[] = {
        // A few levels still plot in full; forty would draw 2^39 lines.
        {"ten nested levels", nested_blocks(10), ""},
        {"forty nested levels", nested_blocks(40), "draw more than 2000000 entities"},
        {"extents wider than the largest number",
         drawing_with("  0\nLINE\n  8\n0\n 10\n-1e308\n 20\n0\n 30\n0\n 11\n1e308\n 21\n0\n 31\n0\n"),
         "extents are not finite"},
        // Angles in degrees whose radians once overflowed: the sweep is still a number.
        {"arc from huge angles",
         drawing_with("  0\nARC\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 40\n5\n 50\n1e308\n 51\n-1e308\n"), ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto png = dir / "out.png";
        // Old content in the target file shows whether a refused plot leaves an existing file as
        // it was.
        host_test::write_file(png, "an earlier plot");
        auto r = platform::host::plot_model_space(*c.db, png.string());
        // An empty message string means the case must plot.
        if (!*c.message) {
            EXPECT_TRUE(r) << r.error().message;
            // The PNG signature's first byte is 0x89, so bytes 1..3 read PNG.
            EXPECT_EQ(host_test::read_file(png).substr(1, 3), "PNG");
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
        EXPECT_EQ(host_test::read_file(png), "an earlier plot");
    }
}

TEST(Plot, RecorderResolvesColoursAndBlocks) {
    auto db = small_drawing();
    platform::host::GiRecorder rec(db.get());
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // Entities are recorded in model-space order, so the polyline comes first and the text second.
    for (const AcDbObjectId& id : ms->host_entities()) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        rec.draw_entity(e);
        e->close();
    }
    ms->close();
    ASSERT_EQ(rec.primitives().size(), 2u);
    EXPECT_EQ(rec.primitives()[0].color, 4);   // own colour
    // The text has no colour of its own, so it takes layer 0's colour 7.
    EXPECT_EQ(rec.primitives()[1].color, 7);   // ByLayer: layer 0 is white
    EXPECT_EQ(rec.primitives()[1].text, L"一号楼");
    // A hatch with a hole is one polygon with two loops (the hole stays open in fills).
    AcDbHatch hatch;
    // Outer square of 4 points and inner triangle of 3: loop_starts holds 4, the index in the
    // point list where the second loop begins; the first loop's start at 0 is not listed.
    AcGePoint2dArray outer, inner;
    AcGeDoubleArray none;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) outer.append(AcGePoint2d(x, y));
    for (auto [x, y] : {std::pair{2.0, 2.0}, {8.0, 2.0}, {8.0, 8.0}}) inner.append(AcGePoint2d(x, y));
    hatch.appendLoop(AcDbHatch::kExternal, outer, none);
    hatch.appendLoop(AcDbHatch::kDefault, inner, none);
    platform::host::GiRecorder hr(db.get());
    hr.draw_entity(&hatch);
    ASSERT_EQ(hr.primitives().size(), 1u);
    EXPECT_TRUE(hr.primitives()[0].filled);
    EXPECT_EQ(hr.primitives()[0].loop_starts, std::vector<size_t>{4});
    // ACI numbers map to 0xRRGGBB; index 10 gives the same pure red as index 1.
    EXPECT_EQ(platform::host::aci_rgb(1), 0xFF0000u);
    EXPECT_EQ(platform::host::aci_rgb(5), 0x0000FFu);
    EXPECT_EQ(platform::host::aci_rgb(10), 0xFF0000u);
}

}  // namespace
