// Builds and releases full request records of every kind, for LeakSanitizer to watch ("records"),
// or loses one allocation on purpose ("leak").
#include "platform/host/render_api.h"
#include "platform/mfc/ui/script_reader.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    // Without a mode the probe exits with 2 before building anything.
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "leak") == 0) {
        // The volatile pointer keeps both the store and the clearing; once it is null nothing
        // points at the 99 bytes, so LeakSanitizer reports them at exit and the run ends nonzero.
        void* volatile lost = std::malloc(99);
        lost = nullptr;
        (void)lost;
        return 0;
    }
    std::istringstream in;
    // The reader writes to std::cout, so the test reads the probe's messages through its pipe.
    ui::ScriptReader reader(in, /*terminal=*/false, "probe.scr", &std::cout);
    ui::ReaderScope scope(reader);
    // Each record is released at the end of its iteration; with kAvKindBlock set, the test expects
    // the unsupported-material message from the three non-standard kinds.
    for (int kind : {kAvStandard, kAvWood, kAvGranite, kAvMarble}) {
        AvRmatParam p;
        p.material_kind = kind;
        p.name = host_strdup(L"name");
        p.layer_name = host_strdup(L"layer");
        p.second_text = host_strdup(L"second");
        p.bump_map.file_name = host_strdup(L"bump.png");
        p.specular_map.file_name = host_strdup(L"spec.png");
        p.answer = acutBuildList(RTSTR, L"a", RTSTR, L"b", 0);
        if (kind == kAvStandard) {
            p.kind_block.standard.diffuse_map.file_name = host_strdup(L"d.png");
            p.kind_block.standard.map_c.file_name = host_strdup(L"c.png");
        }
        p.flags = kAvKindBlock | kAvName | kAvAnswerList;
    }
    return 0;
}
