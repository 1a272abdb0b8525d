// cadhost: opens a DXF drawing (or starts a new one), and writes it back, a plain copy and a plot.
//   cadhost [DRAWING.dxf] [--out RESULT.dxf] [--plain COPY.dxf] [--plot PICTURE.png|.svg|.pdf]
#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"
#include "platform/host/plot.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
int usage() {
    std::fprintf(stderr, "usage: cadhost [DRAWING.dxf] [--out RESULT.dxf] [--plain COPY.dxf] "
                         "[--plot PICTURE.png|.svg|.pdf]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string drawing, out, plain, plot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        if (a == "--out") { if (!value(out)) return usage(); }
        else if (a == "--plain") { if (!value(plain)) return usage(); }
        else if (a == "--plot") { if (!value(plot)) return usage(); }
        else if (a == "-h" || a == "--help") { usage(); return 0; }
        else if (!a.empty() && a[0] == '-') { std::fprintf(stderr, "cadhost: unknown option %s\n", a.c_str()); return usage(); }
        else if (drawing.empty()) drawing = a;
        else return usage();
    }

    std::unique_ptr<AcDbDatabase> db;
    if (drawing.empty()) {
        db = std::make_unique<AcDbDatabase>();
    } else {
        auto loaded = platform::host::read_dxf_file(drawing);
        if (!loaded) {
            std::fprintf(stderr, "cadhost: %s\n", loaded.error().message.c_str());
            return 1;
        }
        db = std::move(*loaded);
    }
    acdbHostApplicationServices()->setWorkingDatabase(db.get());

    int status = 0;
    if (!out.empty()) {
        if (auto r = platform::host::write_dxf_file(*db, out); !r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
        }
    }
    if (!plain.empty()) {
        platform::host::DxfWriteOptions opt;
        opt.plain = true;
        if (auto r = platform::host::write_dxf_file(*db, plain, opt); !r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
        }
    }
    if (!plot.empty()) {
        if (auto r = platform::host::plot_model_space(*db, plot); !r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
        }
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return status;
}
