// cadhost's command-line answers: the input is a script whose lines are LISP call lines
// ("(FZECHO 1 \"a\" nil)") and the command FZASK, followed by the answers to its questions
// (points "x,y[,z]", "@dx,dy", "@d<a", numbers, keywords, texts, @ESC...), read by the host's
// input functions as a script of cadhost's would be. Other commands are not run, so that no
// input writes or loads a file.
#include "fuzz_support.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/hostsession.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

void load_plugin_beside_target() {
    fuzz::scratch();
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) std::abort();
    self[n] = 0;
    acdbHostApplicationServices()->setWorkingDatabase(new AcDbDatabase());
    const auto plugin = fuzz::fs::path(self).parent_path() / "libfuzz_answers_plugin.so";
    if (!platform::host::load_plugin(plugin.string())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool loaded = (load_plugin_beside_target(), true);
    (void)loaded;
    std::istringstream in{std::string(fuzz::as_text(data, size))};
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "fuzz.scr", &out);
    ui::ReaderScope scope(reader);
    while (auto line = reader.next_line()) {
        const std::string t = line->trimmed();
        if (t.empty() || line->is_command()) continue;
        if (t[0] == '(' || t == "FZASK" || t == "fzask") (void)platform::host::run_command_line(platform::win::widen(t));
    }
    return 0;
}
