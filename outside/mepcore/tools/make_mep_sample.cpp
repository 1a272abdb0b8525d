// Writes the sample drawing of the building-services entities: one entity of each class in a row
// along X, each with a few named values, together holding every value type (the HVAC duct and
// fitting with keys they describe to the property palette); then a run joined to an elbow at its
// end, over a hanger.
//   make_mep_sample OUT.dxf
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr double kPitch = 3000;  // drawing units between the entities

// Texts are stored as GBK bytes, so every non-ASCII value goes through this conversion.
std::string gbk(const wchar_t* text) { return *platform::win::to_gbk(text); }

// Slot n sits n pitches along X: at(9, -1000, 0, 3000) is (26000, 0, 3000).
AcGePoint3d at(int slot, double dx, double dy, double z = 0) { return AcGePoint3d(slot * kPitch + dx, dy, z); }

}  // namespace

// Exits 2 on a wrong argument count, 1 if writing the DXF fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mep_sample OUT.dxf\n");
        return 2;
    }
    // Classes are registered and the database made the working one before any entity is built. It
    // is unset again after writing.
    mepcore::RegisterEntityClasses();
    auto db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());

    // Slot 0 holds a tray from x -1000 to 1000 at z 3000.
    auto* tray = new TDbECabletry;
    tray->SetPoint("Start", at(0, -1000, 0, 3000));
    tray->SetPoint("End", at(0, 1000, 0, 3000));
    tray->SetReal("B", 300);
    tray->SetReal("H", 100);
    tray->SetInt("Cover", 1);
    tray->SetInt("Style", 2);
    tray->SetText("Type", gbk(L"XQJ-T-300×100").c_str());
    tray->SetText("No", "T-1");
    tray->SetInt("EAppType", 0);
    tray->SetInt("HasCenLine", 1);
    tray->SetLRotation(0.5);
    tray->AddToMSpace();

    auto* fitting = new TDbEFitting;
    fitting->SetInt("Runtime", 2);
    fitting->SetInt("Elbow", 1);
    fitting->SetPoint("Mid", at(1, 0, 0, 3000));
    fitting->SetReal("B", 300);
    fitting->SetText("Type", gbk(L"弯通").c_str());
    fitting->AddToMSpace();

    // In slot 2, the support's Start and End lie at z 2800, with its Pillar points at 3500 above
    // them.
    auto* support = new TDbEEquipment;
    support->SetInt("Runtime", 26);
    support->SetInt("Type", 1);
    support->SetPoint("Start", at(2, -400, 0, 2800));
    support->SetPoint("End", at(2, 400, 0, 2800));
    support->SetPoint("Pillar_Start", at(2, -300, 0, 3500));
    support->SetPoint("Pillar_Start2", at(2, 300, 0, 3500));
    support->SetInt("IsDrawPedestal", 1);
    support->AddToMSpace();

    auto* label = new TDbCableDim;
    label->SetPoint("Start", at(3, -800, 0));
    label->SetText("No", gbk(L"桥架1").c_str());
    label->SetTextHeight(300);
    // Recompute runs before AddToMSpace, since the shown text changes with Recompute only.
    label->Recompute();
    label->AddToMSpace();

    // Slot 5 is skipped here. The HVAC fitting in slot 6 must be added first, so that the duct in
    // slot 5 can hold its id under IdCNT1.
    auto* hvac = new TDbInterfacesObj;
    hvac->SetPoint("Mid", at(4, 0, 0, 2800));
    hvac->SetReal("El", 2800);
    hvac->AddToMSpace();

    auto* hvacFitting = new TDbHvacFitting;
    hvacFitting->SetPoint("Mid", at(6, 0, 0, 2800));
    hvacFitting->SetReal("R2", 500);
    hvacFitting->SetInt("Runtime", 3);
    hvacFitting->SetInt("I4", 0);
    hvacFitting->SetReal("R21", 400);
    hvacFitting->SetReal("El", 2800);
    hvacFitting->SetInt("Single", 0);
    AcDbObjectId fittingId = hvacFitting->AddToMSpace();

    auto* duct = new TDbHvacDuct;
    duct->SetPoint("Start", at(5, -1000, 0, 2800));
    duct->SetPoint("End", at(5, 1000, 0, 2800));
    duct->SetReal("R2", 500);
    duct->SetReal("R3", 320);
    // The vector flag gives the file a vector-typed value, and IdCNT1 below gives it an object-id
    // one.
    duct->SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true);
    duct->SetId("IdCNT1", fittingId);
    duct->SetText("S2", gbk(L"镀锌钢板").c_str());
    duct->SetInt("HasCenLine", 1);
    duct->SetInt("Single", 0);
    duct->SetInt("I0", 0);
    duct->SetReal("El", 2800);
    duct->AddToMSpace();

    auto* unit = new TDbHvacEquipment;
    unit->SetPoint("Pt6", at(7, 0, 0, 2800));
    unit->SetReal("R2", 600);
    unit->SetReal("R28", 900);
    unit->SetReal("R29", 3.5);
    unit->SetText("S4", gbk(L"风机盘管").c_str());
    unit->AddToMSpace();

    auto* dim = new TDbHvacDimension;
    dim->SetPoint("Pt9", at(8, -800, 0));
    dim->SetPoint("Pt7", at(8, -800, -400));
    dim->SetText("S7", gbk(L"500×320").c_str());
    dim->SetReal("R24", 300);
    dim->AddToMSpace();

    // A run from 26000 to 28000 at 3000 whose end is the elbow's first port: the elbow, centred
    // 400 further on, turns 400 along +Y (its ports lie L - B/2 from the centre). A hanger
    // carries the run 500 from its start.
    auto* joinedRun = new TDbECabletry;
    joinedRun->SetPoint("Start", at(9, -1000, 0, 3000));
    joinedRun->SetPoint("End", at(9, 1000, 0, 3000));
    joinedRun->SetReal("B", 200);
    joinedRun->SetReal("H", 100);
    joinedRun->SetInt("EAppType", 0);
    joinedRun->SetText("No", "T-2");
    AcDbObjectId runId = joinedRun->AddToMSpace();

    auto* elbow = new TDbEFitting;
    elbow->SetInt("Runtime", 2);
    elbow->SetInt("Elbow", 1);
    // The elbow's centre, at 27000 + 1400 = 28400, is 400 past the run's end at 28000. Port1 is
    // that end, and Port2 lies 400 along +Y, since 500 − 200/2 = 400.
    elbow->SetPoint("Mid", at(9, 1400, 0, 3000));
    elbow->SetReal("B", 200);
    elbow->SetReal("H", 100);
    elbow->SetReal("L", 500);
    elbow->SetPoint("MajBr", AcGePoint3d(1, 0, 0), /*vector=*/true);
    elbow->SetPoint("MinBr", AcGePoint3d(0, 1, 0), /*vector=*/true);
    elbow->SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true);
    elbow->SetPoint("Port1", at(9, 1000, 0, 3000));
    elbow->SetPoint("Port2", at(9, 1400, 400, 3000));
    // The elbow-to-run link is set before adding. The run-to-elbow link needs the elbow's id, so
    // the run is reopened for write once the elbow is in the drawing. If that open fails, the run
    // keeps no link and nothing is reported.
    elbow->SetId("Link:Port1", runId);
    AcDbObjectId elbowId = elbow->AddToMSpace();
    TDbECabletry* opened = nullptr;
    if (acdbOpenObject(opened, runId, AcDb::kForWrite) == Acad::eOk) {
        opened->SetId("Link:End", elbowId);
        opened->close();
    }

    // The hanger stands at x 26500, 500 from the run's start at 26000. Its ends lie at z 2900,
    // below the run at 3000, and its pillars at 3500.
    auto* hanger = new TDbEEquipment;
    hanger->SetInt("Runtime", 26);
    hanger->SetInt("Type", 1);
    hanger->SetPoint("Start", at(9, -500, -200, 2900));
    hanger->SetPoint("End", at(9, -500, 200, 2900));
    hanger->SetPoint("Pillar_Start", at(9, -500, -150, 3500));
    hanger->SetPoint("Pillar_Start2", at(9, -500, 150, 3500));
    hanger->AddToMSpace();

    // The working database is unset before the result is checked, so it is cleared on both the
    // success and the failure path.
    auto ok = platform::host::write_dxf_file(*db, argv[1]);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    if (!ok) {
        std::fprintf(stderr, "make_mep_sample: %s\n", ok.error().message.c_str());
        return 1;
    }
    return 0;
}
