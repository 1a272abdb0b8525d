// The cadhost session: options, the drawing, plug-ins given with --load, the command loop over
// the current answer reader, and the outputs written after a successful run.
#include "platform/host/hostsession.h"

#include "editor_internal.h"
#include "platform/host/dwgview.h"
#include "plugins_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/docman.h"
#include "platform/host/dxf.h"
#include "platform/host/plot.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/line_editor.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

namespace platform::host::editor {
namespace {

struct Session {
    std::unique_ptr<AcDbDatabase> db;
    std::string drawing_dir;
    std::string drawing_path;                   // the file opened (empty for a new drawing)
    bool out_given = false;                     // --out writes the drawing at the end
    std::optional<std::size_t> saved_contents;  // the drawing as last read or written (terminal)
    std::wstring last_command;                  // what Enter at an empty "Command:" repeats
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
    s.escapes_posted = 0;
    s.pick_first.clear();
    s.previous.clear();
    s.quit = false;
    s.at_command_prompt = false;
    s.takes_help = false;
    s.prompt_keywords.clear();
}

/// A digest of the drawing as it would be written: equal digests, nothing to save.
std::optional<std::size_t> drawing_contents() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return std::nullopt;
    auto text = write_dxf_text(*db);
    if (!text) return std::nullopt;
    return std::hash<std::string>{}(*text);
}

/// Asks for a file name (the opened drawing's by default) and writes the drawing there.
int save_before_quit() {
    auto& ses = session();
    std::wstring fallback = platform::win::widen(ses.drawing_path);
    std::wstring prompt = fallback.empty() ? L"Enter file name: " : L"Enter file name <" + fallback + L">: ";
    for (;;) {
        ACHAR name[4096];
        int rc = acedGetString(1, prompt.c_str(), name, 4096);
        if (rc == RTCAN || rc == RTERROR) return rc;
        std::wstring chosen = trim(name);
        if (chosen.empty()) chosen = fallback;
        if (chosen.empty()) continue;
        std::filesystem::path p = platform::win::narrow(chosen);
        if (upper(p.extension().wstring()) != L".DXF") p.replace_extension(".dxf");
        auto r = write_dxf_file(*acdbHostApplicationServices()->workingDatabase(), p.string());
        if (r) {
            note_drawing_saved();
            print_line(L"Saved " + platform::win::widen(p.string()));
            return RTNORM;
        }
        print_line(platform::win::widen(r.error().message));
    }
}

/// At a terminal, after the drawing could not be written where --out said: asks for another file
/// name until the drawing is written there. Esc asks whether to leave without saving, and only
/// Yes there gives the drawing up. True when the drawing was written.
bool save_elsewhere(AcDbDatabase& db) {
    for (;;) {
        if (ui::LineEditor::input_gone()) return false;   // nobody left to answer
        ACHAR name[4096];
        int rc = acedGetString(1, L"Enter another file name to save the drawing: ", name, 4096);
        if (rc == RTNORM) {
            std::filesystem::path p = platform::win::narrow(trim(name));
            if (p.empty()) continue;
            if (upper(p.extension().wstring()) != L".DXF") p.replace_extension(".dxf");
            auto r = write_dxf_file(db, p.string());
            if (r) {
                print_line(L"Saved " + platform::win::widen(p.string()));
                return true;
            }
            print_line(platform::win::widen(r.error().message));
            continue;
        }
        if (ui::LineEditor::input_gone()) return false;
        ACHAR answer[16];
        acedInitGet(0, L"Yes No");
        rc = acedGetKword(L"Leave without saving the drawing? [Yes/No] <No>: ", answer, 16);
        if (rc == RTNORM && std::wstring(answer) == L"Yes") return false;
    }
}

/// Whether a file can be made at `path`: a file beside it is created and removed again. Fails
/// naming the path and the system's reason.
Result<void> check_can_write(const std::string& path) {
    const std::string probe = path + ".probe" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return platform::fail(path + ": cannot be written: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

/// A failed save of the drawing to `path`, said with the path the user gave.
platform::Error save_failure(const std::string& path, const platform::Error& e) {
    if (e.message.starts_with(path + ":")) return e;
    return platform::Error(path + ": not saved: " + e.message, e.code);
}

/// Says on the command line which objects stay as read because no plug-in provides their class:
/// analyses do not see them, though the saved drawing keeps them.
void report_unloaded_classes(AcDbDatabase& db) {
    for (const UnloadedClass& c : unloaded_classes(db)) {
        print_line(platform::win::widen(platform::strf("Warning: %zu objects of class ", c.count)) + c.dxf_name +
                   L" (application " + c.application +
                   L") are kept as read: no plug-in provides the class, so commands do not see them; the saved "
                   L"drawing keeps them.");
    }
}

}  // namespace

void note_drawing_saved() {
    if (session().saved_contents) session().saved_contents = drawing_contents();
}

int quit_session() {
    auto& ses = session();
    // At a terminal, changes that neither a save nor --out will write are offered for saving.
    if (ui::current_reader().is_terminal() && !ses.out_given && ses.saved_contents &&
        drawing_contents() != ses.saved_contents) {
        ACHAR answer[16];
        acedInitGet(0, L"Yes No");
        int rc = acedGetKword(L"Save changes to the drawing? [Yes/No] <Yes>: ", answer, 16);
        if (rc == RTCAN || rc == RTERROR) return rc;
        if (rc == RTNONE || std::wstring(answer) == L"Yes") {
            rc = save_before_quit();
            if (rc != RTNORM) return rc;
        }
    }
    state().quit = true;
    return RTNORM;
}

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
           "               [--plain COPY.dxf] [--plot PICTURE.png|.svg|.pdf] [--plot-size WxH]\n"
           "               [--plot-window X1,Y1,X2,Y2] [--list-commands]\n"
           "  --load NAME      load libNAME.so (next to cadhost, then on CADHOST_PLUGIN_PATH)\n"
           "  --script FILE    read the answers from FILE (else the terminal or piped input)\n"
           "  --out FILE       write the drawing after a successful run\n"
           "  --plain FILE     write a copy with custom entities exploded into plain ones\n"
           "  --plot FILE      plot model space as PNG, SVG or PDF\n"
           "  --plot-size WxH  the plot's size: pixels for PNG, points for SVG and PDF (default 1600\n"
           "                   on the longer side, the other side following the drawing)\n"
           "  --plot-window X1,Y1,X2,Y2  plot that window of the drawing (drawing units); without it\n"
           "                   the view a script set through VIEWCTR and VIEWSIZE, else the extents\n"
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
        else if (a == "--plot-size") {
            std::string v;
            r = value(v);
            if (r) {
                auto size = parse_plot_size(v);
                if (!size) return platform::Unexpected(size.error());
                o.plot_size = *size;
            }
        } else if (a == "--plot-window") {
            std::string v;
            r = value(v);
            if (r) {
                auto window = parse_plot_window(v);
                if (!window) return platform::Unexpected(window.error());
                o.plot_window = *window;
            }
        }
        else if (a == "--list-commands") o.list_commands = true;
        else if (a == "-h" || a == "--help") o.help = true;
        else if (!a.empty() && a[0] == '-') return platform::fail("unknown option " + a);
        else if (o.drawing.empty()) o.drawing = a;
        else return platform::fail("more than one drawing: " + o.drawing + " and " + a);
        if (!r) return platform::Unexpected(r.error());
    }
    // A plot the run could not write is refused before the run, not after it.
    if (!o.plot.empty())
        if (auto kind = check_plot_path(o.plot); !kind) return platform::Unexpected(kind.error());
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
        s.escapes_posted = 0;   // an escape with no prompt waiting cancels nothing
        // A message left open by the last command ends its line before the prompt.
        if (!reader.at_line_start()) print_line(L"");
        std::wstring text;
        if (!s.posted.empty()) {
            text = s.posted.front();
            s.posted.pop_front();
            print_line(L"Command: " + text);
        } else {
            print_text(L"Command: ");
            s.at_command_prompt = true;
            auto line = reader.next_line();
            s.at_command_prompt = false;
            if (!line) {
                if (reader.stopped()) {
                    print_line(L"");
                    return platform::fail(reader.failure());
                }
                if (reader.is_terminal() && !ui::LineEditor::input_gone()) {
                    // Ctrl-D at a terminal is QUIT, with its question about unsaved changes;
                    // a script's end of input ends the session as it is.
                    print_line(L"QUIT");
                    if (quit_session() == RTNORM && s.quit) return {};
                    continue;
                }
                print_line(L"");
                return {};
            }
                if (line->is_command()) {
                std::wstring u = upper(trim(platform::win::widen(line->text)));
                int count = 0;
                if (u == L"@ESC" || break_line(u, count)) continue;
                auto offered = ui::offer_panel_line(*line);
                if (!offered) { reader.reject(offered.error().message); continue; }
                if (*offered) { ui::pump_messages(); continue; }
                reader.reject("unknown command line " + line->text);
                continue;
            }
            text = platform::win::widen(line->text);
            if (reader.is_terminal()) {
                // Enter at an empty prompt repeats the last command; "?" is HELP.
                if (trim(text).empty()) text = session().last_command;
                else if (trim(text) == L"?") text = L"HELP";
                else session().last_command = trim(text);
            }
        }
        if (trim(text).empty()) continue;
        clear_user_break();
        auto r = run_command_line(text);
        if (reader.stopped()) return platform::fail(reader.failure());
        if (!r) {
            if (reader.is_terminal()) continue;
            reader.stop(r.error().message);
            return platform::fail(reader.failure());
        }
    }
}

namespace {
bool& save_failed() {
    static bool failed = false;
    return failed;
}
}  // namespace

void report_failed_save() { save_failed() = true; }

int run_cadhost(const SessionOptions& o) {
    save_failed() = false;
    if (o.help) {
        std::cout << session_usage();
        return 0;
    }
    // A plot that cannot be written there is refused before the run does its work, once.
    if (!o.plot.empty())
        if (auto r = check_can_write(o.plot); !r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            return 1;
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
    std::unique_ptr<ui::LineEditor> editor;
    if (reader->is_terminal()) {
        install_break_handler();
        editor = ui::LineEditor::attach_to_current_reader((platform::win::user_config_dir() / "history").string(), [] {
            std::vector<std::string> words;
            for (const auto& w : completion_words()) words.push_back(platform::win::narrow(w));
            return words;
        });
    }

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
    // Classes the drawing names that no plug-in given has registered bring in their own plug-in.
    set_class_application_loader(load_class_application);
    std::unique_ptr<AcDbDatabase> db;
    if (o.drawing.empty()) {
        db = std::make_unique<AcDbDatabase>();
        session().drawing_path.clear();
        session().drawing_dir.clear();
        set_document_file(L"");
    } else {
        auto loaded = read_dxf_file(o.drawing);
        if (!loaded) {
            std::fprintf(stderr, "cadhost: %s\n", loaded.error().message.c_str());
            unload_all_plugins();
            // A file of a kind cadhost does not read is refused as a bad argument is.
            return loaded.error().code == kNotAsciiDxf ? 2 : 1;
        }
        db = std::move(*loaded);
        report_unloaded_classes(*db);
        session().drawing_path = std::filesystem::absolute(o.drawing).string();
        session().drawing_dir = std::filesystem::absolute(o.drawing).parent_path().string();
        set_document_file(platform::win::widen(std::filesystem::absolute(o.drawing).string()));
    }
    fit_view_to_drawing(*db);
    replace_drawing(std::move(db));
    if (status == 0) {
        for (const auto& p : o.plugins) send_plugin_message(p, AcRx::kLoadDwgMsg);
        notify_document_created();
    }

    if (status == 0 && o.list_commands) {
        const std::set<std::wstring> unbuilt = unbuilt_command_names();
        auto mark = [&](const std::wstring& name) { return unbuilt.count(upper(name)) ? " not-built" : ""; };
        for (const auto& c : registered_commands())
            std::cout << platform::win::narrow(c.group) << " " << platform::win::narrow(c.name) << " " << c.flags
                      << mark(c.name) << "\n";
        // Commands of plug-ins not loaded: the group is the plug-in's name, the flags are known
        // once it is loaded.
        for (const DemandPlugin& p : demand_loadable_plugins())
            for (const std::wstring& name : p.commands)
                std::cout << p.name << "(not-loaded) " << platform::win::narrow(name) << " -" << mark(name) << "\n";
    } else if (status == 0) {
        session().out_given = !o.out.empty();
        session().saved_contents.reset();
        session().last_command.clear();
        if (reader->is_terminal()) session().saved_contents = drawing_contents();
        auto r = run_command_loop();
        if (!r) {
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
        }
    }
    AcDbDatabase* cur = acdbHostApplicationServices()->workingDatabase();
    if (status == 0 && !o.list_commands && cur) {
        // Each output written says where; a failed one says why, once, and fails the run.
        auto report = [&](const Result<void>& r, const wchar_t* done, const std::string& path) {
            if (r) {
                print_line(done + platform::win::widen(path));
                return true;
            }
            std::fprintf(stderr, "cadhost: %s\n", r.error().message.c_str());
            status = 1;
            return false;
        };
        auto save = [&](const std::string& path, const DxfWriteOptions& opt) -> Result<void> {
            auto r = write_dxf_file(*cur, path, opt);
            if (!r) return platform::Unexpected(save_failure(path, r.error()));
            return {};
        };
        if (!o.out.empty()) {
            auto r = save(o.out, {});
            if (!r && reader->is_terminal()) {
                // At a terminal the work of the session is not given up for a folder that cannot
                // be written: the user names another file, as QUIT's own save asks.
                print_line(platform::win::widen(r.error().message));
                if (!save_elsewhere(*cur)) report(r, L"", o.out);
            } else {
                report(r, L"Saved ", o.out);
            }
        }
        if (!o.plain.empty()) {
            DxfWriteOptions opt;
            opt.plain = true;
            report(save(o.plain, opt), L"Saved ", o.plain);
        }
        if (!o.plot.empty()) {
            PlotOptions plot;
            if (o.plot_size) plot.size = *o.plot_size;
            AcGePoint3d lo, hi;
            if (o.plot_window) plot.window = *o.plot_window;
            else if (view_changed_since_fit(lo, hi)) plot.window = PlotWindow{lo.x, lo.y, hi.x, hi.y};
            report(plot_model_space(*cur, o.plot, plot), L"Plotted ", o.plot);
        }
    }
    // The drawing goes first: its objects may be of classes that plug-ins remove at unload. When
    // the process ends next, freeing a large drawing object by object would only cost time.
    notify_document_to_be_destroyed();
    if (o.process_exit) (void)session().db.release();
    replace_drawing(nullptr);
    set_class_application_loader(nullptr);
    unload_all_plugins();
    if (save_failed()) status = 1;
    std::cout.flush();
    return status;
}

}  // namespace platform::host
