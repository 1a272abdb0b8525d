// Selection of the whole drawing ("X") through the filters the sunlight commands pass, on a
// generated drawing of 100,000 entities: the host's filter test, which reads only the groups a
// filter names, beside the same test over every group each entity writes; and interactive
// selections (a window over the whole drawing, then ALL added and a window removed) as a user or
// a script types them.
//   bench_host_select [--entities N] [benchmark options]
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/script_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

AcDbDatabase* g_db = nullptr;

void add_layer(AcDbDatabase& db, const wchar_t* name) {
    AcDbLayerTable* t = nullptr;
    if (db.getLayerTable(t, AcDb::kForWrite) != Acad::eOk) std::abort();
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    t->add(rec);
    rec->close();
    t->close();
}

/// A site-like drawing: roads (lines), buildings (closed polylines with thickness and their name
/// as extended data), round buildings (circles), labels (Chinese texts) and windows (inserts of
/// _SUNWD on the window layer), in a grid.
void generate(AcDbDatabase& db, int entities) {
    for (const wchar_t* n : {L"道路", L"建筑", L"文字", L"LAY_SUN_WINDOW"}) add_layer(db, n);
    acdbRegApp(L"_INSOLAR");
    AcDbBlockTable* bt = nullptr;
    if (db.getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) std::abort();
    auto* block = new AcDbBlockTableRecord;
    block->setName(L"_SUNWD");
    AcDbObjectId window;
    bt->add(window, block);
    block->appendAcDbEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    block->close();
    bt->close();
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) std::abort();
    resbuf* name = acutBuildList(1001, L"_INSOLAR", 1000, L"3号楼", 1000, L"南区", 0);
    for (int i = 0; i < entities; ++i) {
        double x = (i % 300) * 50.0, y = (i / 300) * 50.0;
        AcDbEntity* e = nullptr;
        switch (i % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 40, y + 10, 0));
            e->setLayer(L"道路");
            break;
        case 8: case 9: case 10: case 11: {
            auto* pl = new AcDbPolyline();
            pl->addVertexAt(0, AcGePoint2d(x, y));
            pl->addVertexAt(1, AcGePoint2d(x + 30, y));
            pl->addVertexAt(2, AcGePoint2d(x + 30, y + 20));
            pl->addVertexAt(3, AcGePoint2d(x, y + 20));
            pl->setClosed(true);
            pl->setThickness(18000);
            pl->setLayer(L"建筑");
            pl->setXData(name);
            e = pl;
            break;
        }
        case 12: case 13:
            e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 12);
            e->setLayer(L"建筑");
            break;
        case 14: case 15: case 16:
            e = new AcDbText(AcGePoint3d(x, y, 0), L"日照分析 3号楼 12F", AcDbObjectId::kNull, 2.5);
            e->setLayer(L"文字");
            break;
        default:
            e = new AcDbBlockReference(AcGePoint3d(x, y, 0), window);
            e->setLayer(L"LAY_SUN_WINDOW");
            break;
        }
        ms->appendAcDbEntity(e);
        e->close();
    }
    acutRelRb(name);
    ms->close();
}

struct Filter {
    const char* name;
    resbuf* (*make)();
};
const Filter kFilters[] = {
    {"types", [] { return acutBuildList(RTDXF0, L"POLYLINE,LWPOLYLINE,CIRCLE", 0); }},
    {"window_inserts", [] { return acutBuildList(RTDXF0, L"INSERT", 8, L"LAY_SUN_WINDOW", 2, L"_SUNWD", 0); }},
    {"closed_or_round", [] {
         return acutBuildList(-4, L"<OR", -4, L"<AND", RTDXF0, L"POLYLINE,LWPOLYLINE", 70, 1, -4, L"AND>",
                              RTDXF0, L"CIRCLE", -4, L"OR>", 8, L"建筑", 0);
     }},
    {"thickness", [] { return acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"建筑", -4, L">", 39, 1000.0, 0); }},
    {"application", [] { return acutBuildList(1001, L"_INSOLAR", 0); }},
};

/// The host's selection: acedSSGet "X".
void BM_SSGetX(benchmark::State& state) {
    std::unique_ptr<resbuf, decltype(&acutRelRb)> filter(kFilters[state.range(0)].make(), &acutRelRb);
    state.SetLabel(kFilters[state.range(0)].name);
    std::int32_t n = 0;
    for (auto _ : state) {
        ads_name ss;
        if (acedSSGet(L"X", nullptr, nullptr, filter.get(), ss) != RTNORM) { state.SkipWithError("nothing selected"); break; }
        acedSSLength(ss, &n);
        acedSSFree(ss);
    }
    state.counters["selected"] = n;
}

/// The same walk over model space with the test over every group of each entity.
void BM_AllGroups(benchmark::State& state) {
    std::unique_ptr<resbuf, decltype(&acutRelRb)> filter(kFilters[state.range(0)].make(), &acutRelRb);
    state.SetLabel(kFilters[state.range(0)].name);
    std::size_t n = 0;
    for (auto _ : state) {
        n = 0;
        AcDbBlockTableRecord* ms = nullptr;
        if (acdbOpenObject(ms, g_db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) { state.SkipWithError("no model space"); break; }
        std::vector<AcDbObjectId> ids = ms->host_entities();
        ms->close();
        for (AcDbObjectId id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            n += platform::host::entity_matches_filter_all_groups(ent, filter.get());
            ent->close();
        }
    }
    state.counters["selected"] = static_cast<double>(n);
}

/// Interactive selection lines read from a script. Every entity lies inside the window
/// -100,-100 .. 20000,200000 up to 1,000,000 entities, so the first two lines select them all; the
/// last removes the left half again.
const char* const kLines[] = {
    "W -100,-100 20000,200000\n\n",
    "W -100,-100 20000,200000\nALL\n\n",
    "ALL\nR\nW -100,-100 7490,200000\n\n",
};
const char* const kLineNames[] = {"window", "window_then_all", "all_then_window_removed"};

void BM_Interactive(benchmark::State& state) {
    state.SetLabel(kLineNames[state.range(0)]);
    std::int32_t n = 0;
    for (auto _ : state) {
        std::istringstream in(kLines[state.range(0)]);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "bench.scr", &out);
        ui::ReaderScope scope(reader);
        ads_name ss;
        if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) {
            state.SkipWithError("the selection was refused");
            break;
        }
        acedSSLength(ss, &n);
        acedSSFree(ss);
    }
    state.counters["selected"] = n;
}

}  // namespace

int main(int argc, char** argv) {
    int entities = 100000;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entities") == 0 && i + 1 < argc) { entities = std::atoi(argv[++i]); continue; }
        args.push_back(argv[i]);
    }
    AcDbDatabase db;
    generate(db, entities);
    g_db = &db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    std::printf("%d entities\n", entities);
    for (int f = 0; f < static_cast<int>(std::size(kFilters)); ++f) {
        benchmark::RegisterBenchmark("BM_SSGetX", BM_SSGetX)->Arg(f)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AllGroups", BM_AllGroups)->Arg(f)->Unit(benchmark::kMillisecond);
    }
    for (int l = 0; l < static_cast<int>(std::size(kLines)); ++l)
        benchmark::RegisterBenchmark("BM_Interactive", BM_Interactive)->Arg(l)->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}
