// The sample drawing in cadhost: named values of every type survive a round trip (read back here
// and by ezdxf), the DXF passes ezdxf's audit, the plot shows every entity, and a damaged record
// is kept as it was read.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool have_python_module(const char* name) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(name) + "' >/dev/null 2>&1").c_str()) == 0;
}

/// The ENTITIES section of DXF text.
std::string entities_of(const std::string& dxf) {
    size_t from = dxf.find("ENTITIES\n");
    size_t to = dxf.find("ENDSEC", from);
    return from == std::string::npos ? std::string() : dxf.substr(from, to - from);
}

class MepDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "mepcore" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto made = platform::run_command(std::string(MAKE_MEP_SAMPLE " ") + q(dir_ / "mep.dxf") + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    /// cadhost with mepcore loaded on `drawing`, writing out.dxf, plain.dxf and out.png.
    platform::CommandResult cadhost(const fs::path& drawing) {
        std::ofstream(dir_ / "empty.scr") << "";
        return platform::run_command("cd " + q(dir_) + " && CADHOST_REGISTRY=" + q(dir_ / "registry.reg") +
                                     " " CADHOST_PROGRAM " --load mepcore " + q(drawing) +
                                     " --script empty.scr --out out.dxf --plain plain.dxf --plot out.png 2>&1");
    }
    platform::CommandResult python(const std::string& code) {
        std::ofstream(dir_ / "check.py") << code;
        return platform::run_command("cd " + q(dir_) + " && /usr/bin/python3 check.py 2>&1");
    }
    fs::path dir_;
};

TEST_F(MepDrawing, NamedValuesOfEveryTypeSurviveARoundTrip) {
    auto run = cadhost(dir_ / "mep.dxf");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(entities_of(read_file(dir_ / "out.dxf")), entities_of(read_file(dir_ / "mep.dxf")));

    mepcore::RegisterEntityClasses();
    auto db = platform::host::read_dxf_file((dir_ / "out.dxf").string());
    ASSERT_TRUE(db) << db.error().message;
    acdbHostApplicationServices()->setWorkingDatabase(db->get());
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ((*db)->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(blocks->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead), Acad::eOk);
    blocks->close();
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    TDbHvacDuct* duct = nullptr;
    AcDbObjectId fitting, duct_id;
    int classes = 0;
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        if (id.objectClass()->isDerivedFrom(TDbMepEntity::desc())) ++classes;
        if (id.objectClass() == TDbHvacFitting::desc()) fitting = id;
        if (id.objectClass() == TDbHvacDuct::desc()) duct_id = id;
    }
    delete it;
    ms->close();
    EXPECT_EQ(classes, 12) << "one of each of the nine classes, and a joined run, elbow and hanger";
    ASSERT_EQ(acdbOpenObject(duct, duct_id, AcDb::kForRead), Acad::eOk);
    TNamedValue r;
    ASSERT_TRUE(duct->GetNamedValue("IdCNT1", r));
    EXPECT_EQ(r.nType, kNvObjectId);
    EXPECT_EQ(r.GetId(), fitting) << "an id comes back as the object it named";
    ASSERT_TRUE(duct->GetNamedValue("S2", r));
    EXPECT_EQ(*platform::win::from_gbk(r.sVal), L"镀锌钢板");
    ASSERT_TRUE(duct->GetNamedValue("Normal", r));
    EXPECT_EQ(r.nType, kNvVector);
    EXPECT_EQ(r.ptVal[2], 1.0);
    duct->close();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);

    if (!have_python_module("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    // ezdxf reads the values on its own: one of each type code, and the id as the fitting's handle
    // (the first entity of each class).
    auto peer = python(R"(
import ezdxf
doc = ezdxf.readfile("out.dxf")
values, handles = {}, {}
for e in doc.modelspace():
    if e.dxftype() in handles:
        continue
    handles[e.dxftype()] = e.dxf.handle
    tags = list(e.xtags.subclasses[-1])
    key = None
    for i, t in enumerate(tags):
        if t.code == 300:
            key = t.value
            kind = tags[i + 1].value
            val = tags[i + 2].value
            values[(e.dxftype(), key)] = (kind, tuple(val) if kind in (16389, 16391) else val)
assert values[("MEP_CABLETRAY", "B")] == (5, 300.0), values[("MEP_CABLETRAY", "B")]
assert values[("MEP_CABLETRAY", "Style")] == (3, 2)
assert values[("MEP_CABLETRAY", "Type")] == (8, "XQJ-T-300×100")
assert values[("MEP_CABLETRAY", "End")] == (16389, (1000.0, 0.0, 3000.0))
assert values[("MEP_HVACDUCT", "Normal")] == (16391, (0.0, 0.0, 1.0))
assert values[("MEP_HVACDUCT", "IdCNT1")] == (19, handles["MEP_HVACFITTING"])
assert values[("MEP_TRAYLABEL", "No")] == (8, "桥架1")
print("ok")
)");
    EXPECT_EQ(peer.status, 0) << peer.output;
    for (const char* file : {"out.dxf", "plain.dxf"}) {
        auto audit = platform::run_command("/usr/bin/python3 " SUITE_SOURCE_DIR "/platform/host/tests/data/audit_dxf.py " +
                                           q(dir_ / file) + " 2>&1");
        EXPECT_EQ(audit.status, 0) << file << ": " << audit.output;
    }
}

TEST_F(MepDrawing, ThePlotShowsEveryEntity) {
    auto run = cadhost(dir_ / "mep.dxf");
    ASSERT_EQ(run.status, 0) << run.output;
    if (!have_python_module("PIL")) GTEST_SKIP() << "python3-pil is not installed";
    // The nine entities stand in a row a third of their pitch apart at least, the joined run,
    // elbow and hanger together at the end: ten runs of inked columns, counting gaps narrower
    // than 1% of the picture (between letters) as ink.
    auto peer = python(R"(
from PIL import Image
img = Image.open("out.png").convert("L")
w, h = img.size
px = img.load()
inked = [any(px[x, y] < 128 for y in range(h)) for x in range(w)]
runs, blank = 0, w
for x in range(w):
    if inked[x]:
        if blank >= w // 100:
            runs += 1
        blank = 0
    else:
        blank += 1
print(runs)
)");
    ASSERT_EQ(peer.status, 0) << peer.output;
    EXPECT_EQ(std::atoi(peer.output.c_str()), 10) << peer.output;
}

TEST_F(MepDrawing, ADamagedRecordIsKeptAsItWasRead) {
    // The fitting's "B" (a real) claims the unknown type code 77.
    std::string dxf = read_file(dir_ / "mep.dxf");
    size_t at = dxf.find("TDbEFitting\n140");
    ASSERT_NE(at, std::string::npos);
    size_t b = dxf.find("300\nB\n 91\n5\n", at);
    ASSERT_NE(b, std::string::npos);
    dxf.replace(b, 12, "300\nB\n 91\n77\n");
    std::ofstream(dir_ / "damaged.dxf", std::ios::binary) << dxf;

    auto run = cadhost(dir_ / "damaged.dxf");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string out = read_file(dir_ / "out.dxf");
    EXPECT_EQ(entities_of(out), entities_of(dxf)) << "the damaged record and all others are written back unchanged";
}

}  // namespace
