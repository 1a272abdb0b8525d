// The command stack, command dispatch (registered commands, LISP "C:" functions, host commands,
// demand loading), acedCommand argument feeding and LISP function calls into plug-ins.
#include "platform/host/rxentry.h"

#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/aced.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"
#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace platform::host::editor {
namespace {

// One registered command: its group, global and local names, flags and function, plus the module
// that was current when it was registered, which remove_module matches on and run_registered puts
// in a ModuleScope while the function runs.
class Command final : public AcEdCommand {
public:
    Command(std::wstring group, std::wstring global, std::wstring local, int flags, AcRxFunctionPtr fn, void* module)
        : group_(std::move(group)), global_(std::move(global)), local_(std::move(local)), flags_(flags), fn_(fn), module_(module) {}
    const ACHAR* globalName() const override { return global_.c_str(); }
    const ACHAR* localName() const override { return local_.c_str(); }
    int commandFlags() const override { return flags_; }
    AcRxFunctionPtr functionAddr() const override { return fn_; }
    const ACHAR* groupName() const override { return group_.c_str(); }
    void* module() const { return module_; }

private:
    std::wstring group_, global_, local_;
    int flags_;
    AcRxFunctionPtr fn_;
    void* module_;
};

// Keeps commands in registration order and compares all names in upper case. Lookups walk from the
// newest entry, so when two groups register the same name, the later registration is the one found
// and run.
class CommandStack final : public AcEdCommandStack {
public:
    // A null group, a null or empty global name or a null function gives eInvalidInput. A group
    // and global pair already present in any letter case gives eDuplicateKey. The last three
    // parameters are ignored.
    Acad::ErrorStatus addCommand(const ACHAR* group, const ACHAR* global, const ACHAR* local, int flags,
                                 AcRxFunctionPtr fn, void*, int, void*) override {
        if (!group || !global || !*global || !fn) return Acad::eInvalidInput;
        std::wstring g = upper(group), n = upper(global);
        for (const auto& c : cmds_)
            if (upper(c->groupName()) == g && upper(c->globalName()) == n) return Acad::eDuplicateKey;
        // A null or empty local name falls back to the global name, so lookupLocalCmd still finds
        // such commands.
        cmds_.push_back(std::make_unique<Command>(group, global, local && *local ? local : global, flags, fn,
                                                  current_module()));
        return Acad::eOk;
    }
    AcEdCommand* lookupGlobalCmd(const ACHAR* name) override { return lookupCmd(name, true); }
    AcEdCommand* lookupLocalCmd(const ACHAR* name) override { return lookupCmd(name, false); }
    // Searches newest first. For example, if groups "A" and then "B" both register "FOO",
    // lookupGlobalCmd("foo") returns B's command.
    AcEdCommand* lookupCmd(const ACHAR* name, bool global) override {
        if (!name) return nullptr;
        std::wstring n = upper(name);
        for (auto it = cmds_.rbegin(); it != cmds_.rend(); ++it)
            if (upper(global ? (*it)->globalName() : (*it)->localName()) == n) return it->get();
        return nullptr;
    }
    // addCommand refuses duplicate group and global pairs, so at most one entry can match here.
    Acad::ErrorStatus removeCmd(const ACHAR* group, const ACHAR* global) override {
        if (!group || !global) return Acad::eInvalidInput;
        std::wstring g = upper(group), n = upper(global);
        auto it = std::find_if(cmds_.begin(), cmds_.end(), [&](const auto& c) {
            return upper(c->groupName()) == g && upper(c->globalName()) == n;
        });
        if (it == cmds_.end()) return Acad::eKeyNotFound;
        cmds_.erase(it);
        return Acad::eOk;
    }
    // Removes every command of the group and answers eKeyNotFound only when none was removed.
    Acad::ErrorStatus removeGroup(const ACHAR* group) override {
        if (!group) return Acad::eInvalidInput;
        std::wstring g = upper(group);
        auto n = cmds_.size();
        std::erase_if(cmds_, [&](const auto& c) { return upper(c->groupName()) == g; });
        return n == cmds_.size() ? Acad::eKeyNotFound : Acad::eOk;
    }
    // Drops every command registered while `module` was current and reports nothing.
    void remove_module(void* module) {
        std::erase_if(cmds_, [&](const auto& c) { return c->module() == module; });
    }
    const std::vector<std::unique_ptr<Command>>& commands() const { return cmds_; }

private:
    std::vector<std::unique_ptr<Command>> cmds_;
};

CommandStack& stack() {
    static CommandStack s;
    return s;
}

// One acedDefun definition. The name keeps the case it was given, `code` is what acedGetFunCode
// answers during a call, and `module` is the plug-in that receives the invocation message.
struct LispFunction {
    std::wstring name;
    int code;
    void* module;
};
// Definitions in acedDefun order, duplicates allowed. find_lisp searches from the back, so a later
// definition shadows an earlier one with the same name.
std::vector<LispFunction>& lisp_functions() {
    static std::vector<LispFunction> f;
    return f;
}

// One LISP call in progress. The result set through acedRet* stays owned here until call_lisp
// hands it to its caller or releases it.
struct LispCall {
    int code = -1;
    resbuf* args = nullptr;
    resbuf* result = nullptr;
};
// Points at the innermost call's LispCall, which lives on call_lisp's stack. It is null outside a
// call, and acedGetFunCode, acedGetArgs and set_result check for that.
LispCall*& current_call() {
    static LispCall* c = nullptr;
    return c;
}

std::wstring format_number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return platform::win::widen(buf);
}

// Joins the coordinates with commas, "1,2" or "1,2,3"; `p` must hold three values when `three` is
// set.
std::wstring format_point(const ads_real* p, bool three) {
    std::wstring s = format_number(p[0]) + L"," + format_number(p[1]);
    if (three) s += L"," + format_number(p[2]);
    return s;
}

// Removes any run of leading '.', '_' and apostrophe in any order, and sets `host_only` if a '.'
// was among them. "._LINE" gives "LINE" with host_only true; "'_zoom" gives "zoom" with host_only
// false.
std::wstring strip_prefixes(std::wstring name, bool& host_only) {
    host_only = false;
    while (!name.empty() && (name[0] == L'.' || name[0] == L'_' || name[0] == L'\'')) {
        if (name[0] == L'.') host_only = true;
        name.erase(0, 1);
    }
    return name;
}

/// Calls a LISP function; RTNORM with its result, RTERROR when it is unknown or failed.
int call_lisp(const LispFunction& f, resbuf* args, resbuf** result) {
    LispCall call;
    call.code = f.code;
    call.args = args;
    // Saving and restoring the outer call lets a LISP function invoke another one; the outer
    // call's code, arguments and result are back in place afterwards.
    LispCall* saved = current_call();
    current_call() = &call;
    // While this message is handled, the plug-in reads the code and arguments through
    // acedGetFunCode and acedGetArgs and sets its result through acedRet*.
    bool ok = send_plugin_message(f.module, AcRx::kInvkSubrMsg);
    current_call() = saved;
    // Whatever result was set is handed over even when the message reports failure; with no
    // `result` pointer it is released here.
    if (result) *result = call.result;
    else acutRelRb(call.result);
    return ok ? RTNORM : RTERROR;
}

// Matches in any letter case, newest definition first. The pointer points into lisp_functions and
// moves when the vector grows or shrinks, which is why callers copy the entry before calling.
const LispFunction* find_lisp(const std::wstring& name) {
    std::wstring n = upper(name);
    auto& fs = lisp_functions();
    for (auto it = fs.rbegin(); it != fs.rend(); ++it)
        if (upper(it->name) == n) return &*it;
    return nullptr;
}

int run_registered(Command* cmd) {
    auto& s = state();
    // The pick-first set is kept for a command flagged USEPICKSET or REDRAW; otherwise it is
    // cleared before the command runs.
    if (!(cmd->commandFlags() & (ACRX_CMD_USEPICKSET | ACRX_CMD_REDRAW))) s.pick_first.clear();
    try {
        ModuleScope scope(cmd->module());
        cmd->functionAddr()();
    } catch (const std::exception& e) {
        print_line(L"Command " + std::wstring(cmd->globalName()) + L" failed: " + platform::win::widen(e.what()));
        return RTERROR;
    } catch (...) {
        print_line(L"Command " + std::wstring(cmd->globalName()) + L" failed.");
        return RTERROR;
    }
    // After a normal run, only a REDRAW command keeps the pick-first set; a USEPICKSET command
    // uses it and it is cleared here.
    if (!(cmd->commandFlags() & ACRX_CMD_REDRAW)) s.pick_first.clear();
    return RTNORM;
}

}  // namespace

// Forgets the commands and LISP functions registered while `module` was current.
void remove_module_registrations(void* module) {
    stack().remove_module(module);
    std::erase_if(lisp_functions(), [&](const LispFunction& f) { return f.module == module; });
}

// Order of the search: the registered global name, the registered local name, then a LISP "C:"
// function, then host commands, then a demand load followed by the registered lookups again. A '.'
// prefix skips every plug-in step, so "._LINE" only tries host commands.
int run_command(const std::wstring& typed) {
    bool host_only = false;
    std::wstring name = strip_prefixes(trim(typed), host_only);
    // A typed text that is only prefixes, such as "_", does nothing and succeeds.
    if (name.empty()) return RTNORM;
    if (!host_only) {
        if (auto* cmd = static_cast<Command*>(stack().lookupGlobalCmd(name.c_str()))) return run_registered(cmd);
        if (auto* cmd = static_cast<Command*>(stack().lookupLocalCmd(name.c_str()))) return run_registered(cmd);
        if (const LispFunction* f = find_lisp(L"C:" + name)) {
            // The call works on a copy, so nothing depends on the entry in lisp_functions, which
            // definitions made during the call can move.
            LispFunction copy = *f;
            return call_lisp(copy, nullptr, nullptr);
        }
    }
    // RTREJ means the host has no such command; any other code is that host command's own result.
    int rc = run_host_command(upper(name));
    if (rc != RTREJ) return rc;
    if (!host_only) {
        // An empty answer means nothing could be loaded for the name. A failed load is printed. A
        // load that registers no matching command falls through to "Unknown command".
        if (auto loaded = demand_load(name)) {
            if (!*loaded) {
                print_line(platform::win::widen(loaded->error().message));
                return RTERROR;
            }
            if (auto* cmd = static_cast<Command*>(stack().lookupGlobalCmd(name.c_str()))) return run_registered(cmd);
            if (auto* cmd = static_cast<Command*>(stack().lookupLocalCmd(name.c_str()))) return run_registered(cmd);
        }
    }
    print_line(L"Unknown command \"" +
               platform::win::widen(ui::clip_for_display(platform::win::narrow(upper(name)))) + L"\".");
    return RTERROR;
}

namespace {

/// One argument of a call line: a number, a quoted text or nil.
struct LispArgument {
    // The number keeps its written text so that argument_chain can tell "5" from "5.0".
    enum class Kind { Number, Text, Nil } kind;
    std::wstring text;   // the number as written, or the text with its escapes resolved
};

/// A call line taken apart: the function's name and its arguments.
struct LispCallLine {
    std::wstring name;
    std::vector<LispArgument> args;
};

/// Takes apart "(NAME arg ...)": one call, its arguments numbers, quoted texts (with \" and \\)
/// or nil. A second call on the line, a nested call, any other argument or text after the closing
/// parenthesis is refused with the reason, so that nothing of such a line runs.
Result<LispCallLine> parse_call_line(const std::wstring& line) {
    // For example, `(foo 1 "a\"b" nil)` gives name "foo" and the arguments Number "1", Text `a"b`
    // and Nil.
    const std::wstring t = trim(line);
    auto refuse = [&](const std::wstring& why) -> Result<LispCallLine> {
        return platform::fail(platform::win::narrow(L"Malformed function call (" + why + L"): " + t));
    };
    if (t.empty() || t.front() != L'(') return refuse(L"it does not start with \"(\"");
    LispCallLine call;
    bool have_name = false;
    size_t i = 1;
    for (;;) {
        while (i < t.size() && std::iswspace(t[i])) ++i;
        if (i == t.size()) return refuse(L"no closing parenthesis");
        const wchar_t c = t[i];
        // An empty "()" leaves no name and is refused after the loop.
        if (c == L')') { ++i; break; }
        if (c == L'(') return refuse(L"a call inside a call");
        if (c == L'"') {
            // A quoted text before any word is refused, so the name is always a bare word.
            if (!have_name) return refuse(L"the function name is a text");
            std::wstring text;
            bool closed = false;
            for (++i; i < t.size(); ++i) {
                if (t[i] == L'"') { closed = true; ++i; break; }
                // The backslash is dropped and the quote or backslash after it is kept in the
                // text.
                if (t[i] == L'\\') {
                    if (i + 1 == t.size() || (t[i + 1] != L'"' && t[i + 1] != L'\\'))
                        return refuse(L"a text takes only \\\" and \\\\ after a backslash");
                    ++i;
                }
                text += t[i];
            }
            if (!closed) return refuse(L"unbalanced quote");
            call.args.push_back({LispArgument::Kind::Text, std::move(text)});
            continue;
        }
        // A word ends at whitespace, a parenthesis or a quote, so `(f 1"x")` gives the number "1"
        // and the text "x". The word is never empty, because `c` is none of these characters.
        size_t e = i;
        while (e < t.size() && !std::iswspace(t[e]) && t[e] != L'(' && t[e] != L')' && t[e] != L'"') ++e;
        std::wstring word = t.substr(i, e - i);
        i = e;
        // The first word becomes the name unchecked, so a name such as "C:FOO" is accepted.
        if (!have_name) {
            call.name = std::move(word);
            have_name = true;
            continue;
        }
        double v;
        // "nil" matches in any letter case. A word that parse_real reads but whose value is
        // infinite or NaN is refused as well.
        if (upper(word) == L"NIL") call.args.push_back({LispArgument::Kind::Nil, {}});
        else if (parse_real(word, v) && std::isfinite(v)) call.args.push_back({LispArgument::Kind::Number, std::move(word)});
        else return refuse(L"\"" + word + L"\" is neither a number, a quoted text nor nil");
    }
    if (!have_name) return refuse(L"no function name");
    while (i < t.size() && std::iswspace(t[i])) ++i;
    if (i < t.size()) return refuse(t[i] == L'(' ? L"a second call on the line" : L"text after the closing parenthesis");
    return call;
}

/// The argument chain of a call (free with acutRelRb): whole numbers within 16 bits as RTSHORT,
/// other numbers as RTREAL, texts as RTSTR, nil as RTNIL.
resbuf* argument_chain(const std::vector<LispArgument>& args) {
    // `head` is a stack dummy, so the chain starts at head.rbnext, and an empty argument list
    // gives null.
    resbuf head{};
    resbuf* tail = &head;
    for (const LispArgument& a : args) {
        resbuf* r = nullptr;
        double v = 0;
        switch (a.kind) {
        case LispArgument::Kind::Nil: r = acutNewRb(RTNIL); break;
        case LispArgument::Kind::Text: r = acutNewRb(RTSTR); host_set_rb_string(r, a.text.c_str()); break;
        case LispArgument::Kind::Number: {
            // parse_call_line already accepted this text, so the success flag is not checked
            // again.
            parse_real(a.text, v);
            // Text with no '.', 'e' or 'E' inside the short range becomes RTSHORT: "5" gives
            // RTSHORT 5, while "5.0", "1e2" and "40000" give RTREAL.
            const bool integral = a.text.find_first_of(L".eE") == std::wstring::npos;
            if (integral && v >= -32768 && v <= 32767) { r = acutNewRb(RTSHORT); r->resval.rint = static_cast<short>(v); }
            else { r = acutNewRb(RTREAL); r->resval.rreal = v; }
            break;
        }
        }
        tail->rbnext = r;
        tail = r;
    }
    return head.rbnext;
}

}  // namespace

/// Runs a call line "(NAME arg ...)" (see parse_call_line) and prints its result.
int run_lisp_line(const std::wstring& line) {
    auto call = parse_call_line(line);
    if (!call) { print_line(platform::win::widen(call.error().message)); return RTERROR; }
    // The name is looked up as written, in any letter case, with no "C:" added; "(c:foo)"
    // therefore calls the function behind command FOO.
    const LispFunction* f = find_lisp(call->name);
    if (!f) { print_line(L"Unknown function \"" + call->name + L"\"."); return RTERROR; }
    resbuf* args = argument_chain(call->args);
    LispFunction copy = *f;
    resbuf* result = nullptr;
    int rc = call_lisp(copy, args, &result);
    // The function sees only copies made by acedGetArgs, so the chain is released here after the
    // call.
    acutRelRb(args);
    // Results of other kinds, such as points, names or RTVOID, print nothing but are still
    // released. The call's status is answered either way.
    if (result) {
        switch (result->restype) {
        case RTSHORT: print_line(std::to_wstring(result->resval.rint)); break;
        case RTLONG: print_line(std::to_wstring(result->resval.rlong)); break;
        case RTREAL: print_line(format_number(result->resval.rreal)); break;
        case RTSTR: print_line(L"\"" + std::wstring(result->resval.rstring ? result->resval.rstring : L"") + L"\""); break;
        case RTT: print_line(L"T"); break;
        case RTNIL: print_line(L"nil"); break;
        default: break;
        }
        acutRelRb(result);
    }
    return rc;
}

/// The acedCommand arguments as answer texts; false for an argument kind it cannot pass.
bool arguments_as_text(const resbuf* args, std::deque<std::wstring>& out) {
    // Turns each resbuf into the text a user would type. RTANG goes from radians to degrees, so
    // pi/2 gives "90". RTNONE gives an empty answer. An unsupported kind answers false and leaves
    // the texts already appended in `out`.
    for (const resbuf* r = args; r; r = r->rbnext) {
        switch (r->restype) {
        case RTSTR: out.push_back(r->resval.rstring ? r->resval.rstring : L""); break;
        case RTPOINT: out.push_back(format_point(r->resval.rpoint, false)); break;
        case RT3DPOINT: out.push_back(format_point(r->resval.rpoint, true)); break;
        case RTREAL: out.push_back(format_number(r->resval.rreal)); break;
        case RTANG: out.push_back(format_number(r->resval.rreal * 180.0 / std::numbers::pi)); break;
        case RTSHORT: out.push_back(std::to_wstring(r->resval.rint)); break;
        case RTLONG: out.push_back(std::to_wstring(r->resval.rlong)); break;
        case RTNONE: out.push_back(L""); break;
        case RTENAME: {
            AcDbObjectId id;
            // An entity name that does not resolve to an object id fails the whole argument list.
            if (acdbGetObjectId(id, r->resval.rlname) != Acad::eOk) return false;
            out.push_back(entity_answer(id));
            break;
        }
        case RTPICKS: {
            auto* ids = set_ids(r->resval.rlname);
            if (!ids) return false;
            for (AcDbObjectId id : *ids) out.push_back(entity_answer(id));
            out.push_back(L"");   // ends the selection
            break;
        }
        default: return false;
        }
    }
    return true;
}

}  // namespace platform::host::editor

using namespace platform::host::editor;

// Registers the stack under ACAD_REGISTERED_COMMANDS once, on the first call, and answers the same
// stack every time.
AcEdCommandStack* acedRegCmds_get() {
    static bool registered = [] {
        acrxSysRegistry()->atPut(L"ACAD_REGISTERED_COMMANDS", &stack());
        return true;
    }();
    (void)registered;
    return &stack();
}

int acedCmd(const resbuf* args) {
    auto& s = state();
    std::deque<std::wstring> words;
    // Null arguments or one that cannot be turned into text answer RTERROR before anything runs.
    if (!args || !arguments_as_text(args, words)) return RTERROR;
    // Save the state of an outer call so that commands can call commands.
    auto saved_args = std::move(s.command_args);
    bool saved_in = s.in_command_call, saved_failed = s.command_failed;
    s.command_args = std::move(words);
    s.in_command_call = true;
    s.command_failed = false;
    int rc = RTNORM;
    // Each popped word is run as a command. The remaining words stay in s.command_args while that
    // command runs.
    while (!s.command_args.empty()) {
        std::wstring name = s.command_args.front();
        s.command_args.pop_front();
        // Empty words between commands are skipped, such as the "" that ends a selection.
        if (trim(name).empty()) continue;
        int r = run_command(name);
        if (r == RTERROR || s.command_failed) { rc = RTERROR; break; }
        // A cancel stops the list only when words remain; a cancel by the last command leaves the
        // answer RTNORM.
        if (r == RTCAN && !s.command_args.empty()) { rc = RTCAN; break; }
    }
    // This repeats the check, so a failure flagged by the last command still gives RTERROR.
    if (s.command_failed) rc = RTERROR;
    s.command_args = std::move(saved_args);
    s.in_command_call = saved_in;
    s.command_failed = saved_failed;
    return rc;
}

// The variadic list is pairs of a type and a value, ended by type 0. An unknown type stops the
// list, answers RTERROR and runs nothing. RTSHORT is read as int because of argument promotion.
// RTENAME and RTPICKS take a pointer to two intptr_t values.
int acedCommand(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    resbuf head{};
    resbuf* tail = &head;
    bool ok = true;
    for (int type = rtype; type != 0; type = va_arg(ap, int)) {
        resbuf* r = nullptr;
        switch (type) {
        case RTSTR: r = acutNewRb(RTSTR); host_set_rb_string(r, va_arg(ap, const ACHAR*)); break;
        case RTPOINT: case RT3DPOINT: {
            r = acutNewRb(type);
            const ads_real* p = va_arg(ap, const ads_real*);
            for (int i = 0; i < (type == RTPOINT ? 2 : 3); ++i) r->resval.rpoint[i] = p[i];
            break;
        }
        case RTREAL: case RTANG: r = acutNewRb(type); r->resval.rreal = va_arg(ap, double); break;
        case RTSHORT: r = acutNewRb(RTSHORT); r->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case RTLONG: r = acutNewRb(RTLONG); r->resval.rlong = va_arg(ap, std::int32_t); break;
        case RTNONE: r = acutNewRb(RTNONE); break;
        case RTENAME: case RTPICKS: {
            r = acutNewRb(type);
            const std::intptr_t* n = va_arg(ap, const std::intptr_t*);
            r->resval.rlname[0] = n[0];
            r->resval.rlname[1] = n[1];
            break;
        }
        default: ok = false; break;
        }
        if (!ok) break;
        tail->rbnext = r;
        tail = r;
    }
    va_end(ap);
    // acedCmd turns the chain into texts before running anything, so the chain is released right
    // after it, on success or failure.
    int rc = ok ? acedCmd(head.rbnext) : RTERROR;
    acutRelRb(head.rbnext);
    return rc;
}

// Appends without a duplicate check; the newest definition of a name is the one find_lisp returns.
// The module is the one current at the time.
int acedDefun(const ACHAR* name, int funcNumber) {
    if (!name || !*name) return RTERROR;
    lisp_functions().push_back({name, funcNumber, current_module()});
    return RTNORM;
}

// Removes every definition matching both the name, in any letter case, and the code; RTERROR when
// none matched.
int acedUndef(const ACHAR* name, int funcNumber) {
    if (!name) return RTERROR;
    std::wstring n = upper(name);
    auto& fs = lisp_functions();
    auto before = fs.size();
    std::erase_if(fs, [&](const LispFunction& f) { return upper(f.name) == n && f.code == funcNumber; });
    return before == fs.size() ? RTERROR : RTNORM;
}

int acedGetFunCode() { return current_call() ? current_call()->code : RTERROR; }

// The caller owns the copy. The answer is null outside a call and when the call has no arguments.
resbuf* acedGetArgs() { return current_call() ? host_copy_chain(current_call()->args) : nullptr; }

namespace {
// Takes ownership of `r`. Outside a call it is released and RTERROR answered. A later acedRet*
// replaces and releases an earlier result, so the last one wins.
int set_result(resbuf* r) {
    if (!current_call()) { acutRelRb(r); return RTERROR; }
    acutRelRb(current_call()->result);
    current_call()->result = r;
    return RTNORM;
}
}  // namespace

int acedRetNil() { return set_result(acutNewRb(RTNIL)); }
int acedRetT() { return set_result(acutNewRb(RTT)); }
int acedRetVoid() { return set_result(acutNewRb(RTVOID)); }
// The value is narrowed to short, since the result is stored as RTSHORT.
int acedRetInt(int value) { resbuf* r = acutNewRb(RTSHORT); r->resval.rint = static_cast<short>(value); return set_result(r); }
int acedRetReal(ads_real value) { resbuf* r = acutNewRb(RTREAL); r->resval.rreal = value; return set_result(r); }
int acedRetStr(const ACHAR* s) { resbuf* r = acutNewRb(RTSTR); host_set_rb_string(r, s ? s : L""); return set_result(r); }
int acedRetPoint(const ads_point pt) { resbuf* r = acutNewRb(RT3DPOINT); for (int i = 0; i < 3; ++i) r->resval.rpoint[i] = pt[i]; return set_result(r); }
int acedRetName(const ads_name aname, int type) { resbuf* r = acutNewRb(type); r->resval.rlname[0] = aname[0]; r->resval.rlname[1] = aname[1]; return set_result(r); }
// Stores a copy of `rbuf`; a null pointer returns nil.
int acedRetVal(const resbuf* rbuf) { return set_result(rbuf ? host_copy_rb(rbuf) : acutNewRb(RTNIL)); }

// The first resbuf names the function and the rest are copied as its arguments. *result is nulled
// first, so it stays null on every early failure.
int acedInvoke(const resbuf* args, resbuf** result) {
    if (result) *result = nullptr;
    if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
    const LispFunction* f = find_lisp(args->resval.rstring);
    if (!f) return RTERROR;
    LispFunction copy = *f;
    resbuf* rest = host_copy_chain(args->rbnext);
    int rc = call_lisp(copy, rest, result);
    acutRelRb(rest);
    return rc;
}

namespace platform::host {

// Lists registered commands under their own groups, "C:" LISP functions without the prefix under
// "LISP", and host commands under "HOST", sorted by group and then name. The stable sort keeps
// collection order among equal pairs, such as two definitions of one "C:" name.
std::vector<CommandInfo> registered_commands() {
    std::vector<CommandInfo> out;
    for (const auto& c : stack().commands()) out.push_back({c->groupName(), c->globalName(), c->commandFlags()});
    for (const auto& f : lisp_functions())
        if (upper(f.name).compare(0, 2, L"C:") == 0) out.push_back({L"LISP", f.name.substr(2), 0});
    for (const auto& n : host_command_names()) out.push_back({L"HOST", n, 0});
    std::stable_sort(out.begin(), out.end(), [](const CommandInfo& a, const CommandInfo& b) {
        return a.group != b.group ? a.group < b.group : a.name < b.name;
    });
    return out;
}

}  // namespace platform::host
