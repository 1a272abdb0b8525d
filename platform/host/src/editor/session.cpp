// The cadhost session: options, the drawing, plug-ins given with --load, the command loop over
// the current answer reader, and the outputs written after a successful run.
#include "platform/host/hostsession.h"

#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/docman.h"
#include "platform/host/dxf.h"
#include "platform/host/plot.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace platform::host::editor {
namespace {

struct Session {
    std::unique_ptr<AcDbDatabase> db;
    std::string drawing_dir;
};

Session& session() {
    static Session s;
    return s;
}

void reset_editor_state() {
    auto& s = state();
    s.init_get.reset();
    s.command_args.clear();
    s.in_command_call = false;
    s.command_failed = false;
    s.posted.clear();
    s.escape_posted = false;
    s.pick_first.clear();
    s.previous.clear();
    s.quit = false;
}

}  // namespace

std::string drawing_dir() { return session().drawing_dir; }

void replace_drawing(std::unique_ptr<AcDbDatabase> db) {
    auto& s = session();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    s.db = std::move(db);
    state().pick_first.clear();
    state().previous.clear();
}

}  // namespace platform::host::editor

namespace platform::host {

using namespace editor;

std::string session_usage() {
    return "usage: cadhost [--load PLUGIN]... [DRAWING.dxf] [--script FILE.scr] [--out RESULT.dxf]\n"
           "               [--plain COPY.dxf] [--plot PICTURE.png|.svg|.pdf] [--list-commands]\n"
           "  --load NAME      load libNAME.so (next to cadhost, then on CADHOST_PLUGIN_PATH)\n"
           "  --script FILE    read the answers from FILE (else the terminal or piped input)\n"
           "  --out FILE       write the drawing after a successful run\n"
           "  --plain FILE     write a copy with custom entities exploded into plain ones\n"
           "  --plot FILE      plot model space as PNG, SVG or PDF\n"
           "  --list-commands  print every registered command as group, name and flags, then exit\n"
           "Exit status: 0 success, 1 a failed script, command, load or write, 2 bad arguments.\n";
}

Result<SessionOptions> parse_session_options(const std::vector<std::string>& args) {
    SessionOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& dst) -> Result<void> {
            if (i + 1 >= args.size()) return platform::fail("option " + a + " needs a value");
            dst = args[++i];
            return {};
        };
        Result<void> r;
        if (a == "--load") {
            std::string v;
            r = value(v);
            if (r) o.plugins.push_back(v);
        } else if (a == "--script") r = value(o.script);
        else if (a == "--out") r = value(o.out);
        else if (a == "--plain") r = value(o.plain);
        else if (a == "--plot") r = value(o.plot);
        else if (a == "--list-commands") o.list_commands = true;
        else if (a == "-h" || a == "--help") o.help = true;
        else if (!a.empty() && a[0] == '-') return platform::fail("unknown option " + a);
        else if (o.drawing.empty()) o.drawing = a;
        else return platform::fail("more than one drawing: " + o.drawing + " and " + a);
        if (!r) return platform::Unexpected(r.error());
    }
    return o;
}

Result<void> run_command_line(const std::wstring& text) {
    std::wstring t = trim(text);
    if (t.empty()) return {};
    int rc = t[0] == L'(' ? run_lisp_line(t) : run_command(t);
    if (rc == RTERROR) return platform::fail("command " + platform::win::narrow(t) + " failed");
    return {};
}

Result<void> run_command_loop() {
    auto& reader = ui::current_reader();
    auto& s = state();
    for (;;) {
        if (reader.stopped()) return platform::fail(reader.failure());
        if (s.quit) return {};
        s.escape_posted = false;   // an escape with no prompt waiting cancels nothing
        std::wstring text;
        if (!s.posted.empty()) {
            text = s.posted.front();
            s.posted.pop_front();
            print_line(L"Command: " + text);
        } else {
            print_text(L"Command: ");
            auto line = reader.next_line();
            if (!line) {
                print_line(L"");
                if (reader.stopped()) return platform::fail(reader.failure());
                return {};
            }
                if (line->is_command()) {
                std::wstring u = upper(trim(platform::win::widen(line->text)));
                if (u == L"@ESC" || u == L"@BREAK") continue;
                auto offered = ui::offer_panel_line(*line);
                if (!offered) { reader.reject(offered.error().message); continue; }
                if (*offered) { ui::pump_messages(); continue; }
                reader.reject("unknown command line " + line->text);
                continue;
            }
            text = platform::win::widen(line->text);
        }
        if (trim(text).empty()) continue;
        auto r = run_command_line(text);
        if (reader.stopped()) return platform::fail(reader.failure());
        if (!r) {
            if (reader.is_terminal()) continue;
            reader.stop(r.error().message);
            return platform::fail(reader.failure());
        }
    }
}

int run_cadhost(const SessionOptions& o) {
    if (o.help) {
        std::cout << session_usage();
        return 0;
    }
    std::unique_ptr<ui::ScriptReader> reader;
    if (!o.script.empty()) {
        auto r = ui::ScriptReader::open_file(o.script);
        if (!r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            return 1;
        }
        reader = std::move(*r);
    } else {
        reader = ui::ScriptReader::standard_input();
    }
    reader->set_echo(true);
    ui::ReaderScope scope(*reader);
    if (reader->is_terminal()) install_break_handler();

    reset_editor_state();
    reset_session_vars();
    // Plug-ins load before the drawing is read, so that the classes they register (a kernel's
    // custom entities) read their entities instead of keeping them as proxies; each gets the
    // drawing message once the drawing is current.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    int status = 0;
    for (const auto& p : o.plugins) {
        if (auto r = load_plugin(p); !r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
            break;
        }
    }
    std::unique_ptr<AcDbDatabase> db;
    if (o.drawing.empty()) {
        db = std::make_unique<AcDbDatabase>();
        session().drawing_dir.clear();
        set_document_file(L"");
    } else {
        auto loaded = read_dxf_file(o.drawing);
        if (!loaded) {
            std::fprintf(stderr, "cadhost: %s\n", loaded.error().message.c_str());
            unload_all_plugins();
            return 1;
        }
        db = std::move(*loaded);
        session().drawing_dir = std::filesystem::absolute(o.drawing).parent_path().string();
        set_document_file(platform::win::widen(std::filesystem::absolute(o.drawing).string()));
    }
    replace_drawing(std::move(db));
    if (status == 0)
        for (const auto& p : o.plugins) send_plugin_message(p, AcRx::kLoadDwgMsg);

    if (status == 0 && o.list_commands) {
        for (const auto& c : registered_commands())
            std::cout << platform::win::narrow(c.group) << " " << platform::win::narrow(c.name) << " " << c.flags << "\n";
    } else if (status == 0) {
        auto r = run_command_loop();
        if (!r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
        }
    }
    AcDbDatabase* cur = acdbHostApplicationServices()->workingDatabase();
    if (status == 0 && !o.list_commands && cur) {
        auto report = [&](const Result<void>& r) {
            if (!r) {
                std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
                status = 1;
            }
        };
        if (!o.out.empty()) report(write_dxf_file(*cur, o.out));
        if (!o.plain.empty()) {
            DxfWriteOptions opt;
            opt.plain = true;
            report(write_dxf_file(*cur, o.plain, opt));
        }
        if (!o.plot.empty()) report(plot_model_space(*cur, o.plot));
    }
    // The drawing goes first: its objects may be of classes that plug-ins remove at unload.
    replace_drawing(nullptr);
    unload_all_plugins();
    std::cout.flush();
    return status;
}

}  // namespace platform::host
