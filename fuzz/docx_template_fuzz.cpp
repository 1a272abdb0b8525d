// Word report templates (.docx/.dotx zip packages) as a report opens them: the package is read
// from a file, then every bookmark a report fills is looked for, text and a table are written at
// the first one found and the document is packed again, which writes every part kept.
#include "fuzz_support.h"
#include "platform/media/docx.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = (fuzz::scratch() / ("template-" + std::to_string(::getpid()) + ".dotx")).string();
    fuzz::write_file(file, fuzz::as_text(data, size));
    auto doc = platform::media::DocxDocument::open(file);
    if (!doc) return 0;
    for (const wchar_t* mark : {L"CLIENT_NAME", L"NEW_TABLE", L"OLD_TABLE", L"CLIENT_TABLE", L"ANALYSE_TABLE"}) {
        if (!doc->has_bookmark(mark) || !doc->move_to_bookmark(mark)) continue;
        platform::media::RunFormat format;
        format.font = L"宋体";
        format.size_pt = 12;
        doc->type_text(L"1#、2#\n", format);
        doc->new_paragraph();
        const double widths[] = {60, 40};
        const int t = doc->add_table(2, 2, widths, 0);
        if (t >= 0) {
            doc->set_cell_text(t, 1, 1, L"乙");
            doc->merge_cells({t, 0, 0, 1, 0});
        }
        doc->move_down_lines(3);
        doc->type_text(L"表后", {});
        break;
    }
    (void)doc->package_bytes();
    return 0;
}
