// Prompts and answers: the input functions of the editor over one answer stream (acedCommand
// arguments, posted text, then the current reader), with acedInitGet flags and keywords.
#include "platform/host/aced.h"

#include "editor_internal.h"
#include "platform/host/docman.h"
#include "platform/host/edjig.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <cstdarg>
#include <cwctype>
#include <numbers>
#include <utility>
#include <ostream>

namespace platform::host::editor {

State& state() {
    static State s;
    return s;
}

std::wstring upper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

std::wstring trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && std::iswspace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::wstring> split_blanks(const std::wstring& s) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (wchar_t c : s) {
        if (std::iswspace(c)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

void print_text(const std::wstring& text) {
    auto& out = ui::current_reader().out();
    out << platform::win::narrow(text);
    out.flush();
}

void print_line(const std::wstring& text) { print_text(text + L"\n"); }

std::vector<Keyword> parse_keywords(const std::wstring& list) {
    std::vector<Keyword> kws;
    auto words = split_blanks(list);
    size_t globals = words.size();
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == L"_") { globals = i; break; }
    for (size_t i = 0; i < globals; ++i) {
        Keyword k;
        k.local = words[i];
        for (wchar_t c : k.local)
            if (std::iswupper(c) || std::iswdigit(c)) k.abbrev += c;
        if (k.abbrev.empty() || k.abbrev.size() == k.local.size()) k.abbrev = upper(k.local);
        size_t g = globals + 1 + i;
        k.global = g < words.size() ? words[g] : k.local;
        kws.push_back(std::move(k));
    }
    return kws;
}

const Keyword* match_keyword(const std::vector<Keyword>& kws, const std::wstring& text) {
    std::wstring t = upper(trim(text));
    if (t.empty()) return nullptr;
    if (t[0] == L'_') t.erase(0, 1);   // "_KEY": the global name
    for (const auto& k : kws)
        if (upper(k.local) == t || upper(k.global) == t) return &k;
    for (const auto& k : kws) {
        // The abbreviation, or any longer start of the word that includes it.
        std::wstring word = upper(k.local);
        if (t == k.abbrev) return &k;
        if (t.size() >= k.abbrev.size() && word.compare(0, t.size(), t) == 0 &&
            word.compare(0, k.abbrev.size(), k.abbrev) == 0)
            return &k;
    }
    return nullptr;
}

InitGet take_init_get() {
    auto& s = state();
    InitGet ig = s.init_get.value_or(InitGet{});
    s.init_get.reset();
    return ig;
}

namespace {

bool echo_arguments() { return int_var(L"CMDECHO", 1) != 0; }

}  // namespace

Answer read_answer(const std::wstring& prompt, bool allow_move) {
    auto& s = state();
    Answer a;
    if (!s.command_args.empty()) {
        a.text = s.command_args.front();
        s.command_args.pop_front();
        a.from_command = true;
        if (a.text == L"\x1b") { a.kind = Answer::Cancel; return a; }
        if (echo_arguments()) print_line(prompt + a.text);
        return a;
    }
    if (s.in_command_call) {
        // An acedCommand call whose arguments ran out leaves the command waiting: cancel it, as
        // the host does when the caller ends its argument list early.
        a.kind = Answer::Cancel;
        a.from_command = true;
        return a;
    }
    // A caller that printed its own prompt passes none: that text is what a refused answer shows
    // again.
    auto& reader_now = ui::current_reader();
    std::wstring shown = prompt;
    if (prompt.empty()) {
        if (!reader_now.at_line_start()) s.open_prompt = platform::win::widen(reader_now.open_line());
        else if (s.ask_again) shown = s.open_prompt;
    } else {
        s.open_prompt.clear();
    }
    s.ask_again = false;
    print_text(shown);
    const std::wstring& prompt_again = shown;
    for (;;) {
        if (s.escapes_posted > 0) {
            --s.escapes_posted;
            print_line(L"*Cancel*");
            a.kind = Answer::Cancel;
            return a;
        }
        if (!s.posted.empty()) {
            a.text = s.posted.front();
            s.posted.pop_front();
            print_line(a.text);
            return a;
        }
        auto& reader = ui::current_reader();
        auto line = reader.next_line();
        if (!line) {
            if (reader.stopped()) { a.kind = Answer::Failed; return a; }
            if (!reader.is_terminal()) reader.stop("the input ended while a command was waiting");
            print_line(L"*Cancel*");
            a.kind = reader.is_terminal() ? Answer::Cancel : Answer::Failed;
            return a;
        }
        if (line->is_command()) {
            std::wstring t = trim(platform::win::widen(line->text));
            std::wstring u = upper(t);
            // @ESC, or any line that break_line accepts, cancels the waiting input.
            if (int count = 0; u == L"@ESC" || break_line(u, count)) {
                print_line(L"*Cancel*");
                a.kind = Answer::Cancel;
                return a;
            }
            if (u.compare(0, 5, L"@MOVE") == 0 && (u.size() == 5 || std::iswspace(u[5]))) {
                if (!allow_move) {
                    // The cursor moves without a jig: nothing follows it.
                    continue;
                }
                a.kind = Answer::Move;
                a.text = trim(t.substr(5));
                return a;
            }
            // "@dx,dy", "@d<a" and "@" alone are relative points, not driver lines.
            if (t == L"@" || (t.find_first_of(L",<") != std::wstring::npos && t.find(L'=') == std::wstring::npos)) {
                a.text = t;
                return a;
            }
            auto offered = ui::offer_panel_line(*line);
            if (!offered) {
                a.text = t;
                if (!reader.reject(offered.error().message)) { a.kind = Answer::Failed; return a; }
                print_text(prompt_again);
                continue;
            }
            if (*offered) {
                ui::pump_messages();
                if (s.escapes_posted > 0) continue;   // reported at the top of the loop
                print_text(prompt_again);
                continue;
            }
            if (!reader.reject("unknown command line " + line->text)) { a.kind = Answer::Failed; return a; }
            print_text(prompt_again);
            continue;
        }
        a.text = platform::win::widen(line->text);
        if (reader.is_terminal() && s.takes_help && !line->escaped && trim(a.text) == L"?") {
            print_prompt_keywords();
            print_text(prompt_again);
            continue;
        }
        return a;
    }
}

bool reject_input(const Answer& a, const std::wstring& message) {
    auto& s = state();
    if (a.from_command) {
        print_line(message);
        s.command_failed = true;
        return false;
    }
    auto& reader = ui::current_reader();
    const bool again = reader.reject(platform::win::narrow(message));
    s.ask_again = again;
    return again;
}

bool parse_real(const std::wstring& text, double& out) {
    std::wstring t = trim(text);
    if (t.empty()) return false;
    wchar_t* end = nullptr;
    double v = std::wcstod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_point(const std::wstring& text, const AcGePoint3d* base, AcGePoint3d& out) {
    std::wstring t = trim(text);
    if (t.empty()) return false;
    bool relative = false;
    if (t[0] == L'@') {
        relative = true;
        t = trim(t.substr(1));
    }
    AcGePoint3d from = base ? *base : last_point();
    if (relative && t.empty()) { out = from; return true; }
    size_t lt = t.find(L'<');
    if (lt != std::wstring::npos) {
        double d, ang;
        if (!parse_real(t.substr(0, lt), d) || !parse_real(t.substr(lt + 1), ang)) return false;
        double r = ang * std::numbers::pi / 180.0;
        AcGePoint3d origin = relative ? from : AcGePoint3d::kOrigin;
        out = AcGePoint3d(origin.x + d * std::cos(r), origin.y + d * std::sin(r), origin.z);
        return true;
    }
    std::vector<double> v;
    size_t start = 0;
    for (;;) {
        size_t comma = t.find(L',', start);
        double x;
        if (!parse_real(t.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start), x))
            return false;
        v.push_back(x);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    if (v.size() < 2 || v.size() > 3) return false;
    AcGePoint3d p(v[0], v[1], v.size() == 3 ? v[2] : (relative ? 0.0 : from.z * 0.0));
    if (relative) p = AcGePoint3d(from.x + p.x, from.y + p.y, from.z + p.z);
    out = p;
    return true;
}

}  // namespace platform::host::editor

using namespace platform::host::editor;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

void copy_out(const std::wstring& text, ACHAR* result, size_t len) {
    if (!result || len == 0) return;
    size_t n = std::min(text.size(), len - 1);
    text.copy(result, n);
    result[n] = L'\0';
}

std::wstring prompt_text(const ACHAR* prompt) { return prompt ? prompt : L""; }

/// Makes a prompt's keywords what "?" lists and Tab completes, for the prompt's lifetime.
class PromptHelp {
public:
    explicit PromptHelp(const std::vector<Keyword>& keywords, bool takes_help = true)
        : saved_keywords_(std::exchange(state().prompt_keywords, keywords)),
          saved_takes_help_(std::exchange(state().takes_help, takes_help)) {}
    ~PromptHelp() {
        state().prompt_keywords = std::move(saved_keywords_);
        state().takes_help = saved_takes_help_;
    }
    PromptHelp(const PromptHelp&) = delete;
    PromptHelp& operator=(const PromptHelp&) = delete;

private:
    std::vector<Keyword> saved_keywords_;
    bool saved_takes_help_;
};

/// The common loop of the input functions. `parse` turns a text answer into a value (true) or
/// says it is not one (false, with a message).
template <class Parse>
int get_input(const std::wstring& prompt, const InitGet& ig, Parse parse) {
    PromptHelp help(ig.keywords);
    for (;;) {
        Answer a = read_answer(prompt);
        if (a.kind == Answer::Cancel) return RTCAN;
        if (a.kind == Answer::Failed) return RTERROR;
        std::wstring t = trim(a.text);
        if (t.empty()) {
            if (!(ig.flags & RSG_NONULL)) return RTNONE;
            if (!reject_input(a, L"An answer is required.")) return RTERROR;
            continue;
        }
        if (const Keyword* k = match_keyword(ig.keywords, t)) {
            state().last_input = k->global;
            return RTKWORD;
        }
        std::wstring message;
        int rc = parse(t, message);
        if (rc == RTCAN || rc == RTERROR || rc == RTNORM) return rc;
        if (ig.flags & RSG_OTHER) {
            state().last_input = t;
            return RTKWORD;
        }
        if (!reject_input(a, message)) return RTERROR;
    }
}

int check_number(double v, const InitGet& ig, std::wstring& message) {
    if ((ig.flags & RSG_NOZERO) && v == 0) { message = L"Value must be nonzero."; return RTREJ; }
    if ((ig.flags & RSG_NONEG) && v < 0) { message = L"Value must be positive."; return RTREJ; }
    return RTNORM;
}

int get_point_impl(const ads_point pt, const ACHAR* prompt, ads_point result, bool corner) {
    InitGet ig = take_init_get();
    AcGePoint3d base;
    const AcGePoint3d* pbase = nullptr;
    if (pt) { base = asPnt3d(pt); pbase = &base; }
    (void)corner;
    return get_input(prompt_text(prompt), ig, [&](const std::wstring& t, std::wstring& msg) {
        AcGePoint3d p;
        if (!parse_point(t, pbase, p)) { msg = L"Invalid point: " + t; return RTREJ; }
        p = curDoc()->inputPointManager()->host_filter(curDoc(), p, /*picked=*/true);
        asAdsPoint(p, result);
        set_last_point(p);
        return RTNORM;
    });
}

}  // namespace

int acedInitGet(int flags, const ACHAR* keywords) {
    InitGet ig;
    ig.flags = flags;
    if (keywords) ig.keywords = parse_keywords(keywords);
    state().init_get = std::move(ig);
    return RTNORM;
}

int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result) {
    return get_point_impl(pt, prompt, result, false);
}

int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result) {
    if (!pt) return RTERROR;
    return get_point_impl(pt, prompt, result, true);
}

namespace {

/// Distance or angle: a number, or a point measured from the base (without a base, a first point
/// then "Second point: ").
int get_measure(const ads_point pt, const ACHAR* prompt, ads_real* result, bool angle) {
    InitGet ig = take_init_get();
    return get_input(prompt_text(prompt), ig, [&](const std::wstring& t, std::wstring& msg) {
        double v;
        if (parse_real(t, v)) {
            if (angle) v *= kDegree;
            if (int rc = check_number(v, ig, msg); rc != RTNORM) return rc;
            *result = v;
            return RTNORM;
        }
        AcGePoint3d p;
        AcGePoint3d base;
        bool has_base = pt != nullptr;
        if (has_base) base = asPnt3d(pt);
        if (!parse_point(t, has_base ? &base : nullptr, p)) {
            msg = angle ? L"Invalid angle: " + t : L"Invalid distance: " + t;
            return RTREJ;
        }
        if (!has_base) {
            base = p;
            ads_point b, second;
            asAdsPoint(base, b);
            int rc = acedGetPoint(b, L"Second point: ", second);
            if (rc != RTNORM) return rc == RTNONE ? RTCAN : rc;
            p = asPnt3d(second);
        }
        AcGeVector3d d = p - base;
        if (angle) {
            v = std::atan2(d.y, d.x);
            if (v < 0) v += 2 * std::numbers::pi;
        } else {
            if (ig.flags & RSG_2D) d.z = 0;
            v = d.length();
        }
        if (int rc = check_number(v, ig, msg); rc != RTNORM) return rc;
        *result = v;
        return RTNORM;
    });
}

}  // namespace

int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return get_measure(pt, prompt, result, false);
}

int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return get_measure(pt, prompt, result, true);
}

int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return get_measure(pt, prompt, result, true);
}

int acedGetReal(const ACHAR* prompt, ads_real* result) {
    InitGet ig = take_init_get();
    return get_input(prompt_text(prompt), ig, [&](const std::wstring& t, std::wstring& msg) {
        double v;
        if (!parse_real(t, v)) { msg = L"Requires a number: " + t; return RTREJ; }
        if (int rc = check_number(v, ig, msg); rc != RTNORM) return rc;
        *result = v;
        return RTNORM;
    });
}

int acedGetInt(const ACHAR* prompt, int* result) {
    InitGet ig = take_init_get();
    return get_input(prompt_text(prompt), ig, [&](const std::wstring& t, std::wstring& msg) {
        wchar_t* end = nullptr;
        long long v = std::wcstoll(t.c_str(), &end, 10);
        if (end != t.c_str() + t.size()) { msg = L"Requires an integer value: " + t; return RTREJ; }
        if (v < -32768 || v > 32767) { msg = L"Requires an integer between -32768 and 32767."; return RTREJ; }
        if (int rc = check_number(static_cast<double>(v), ig, msg); rc != RTNORM) return rc;
        *result = static_cast<int>(v);
        return RTNORM;
    });
}

int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen) {
    take_init_get();
    PromptHelp help({}, /*takes_help=*/false);   // "?" is an answer here
    for (;;) {
        Answer a = read_answer(prompt_text(prompt));
        if (a.kind == Answer::Cancel) return RTCAN;
        if (a.kind == Answer::Failed) return RTERROR;
        std::wstring t = a.text;
        if (!cronly) {
            t = trim(t);
            size_t blank = t.find_first_of(L" \t");
            if (blank != std::wstring::npos) t.resize(blank);
        }
        if (bufLen == 0 || t.size() >= bufLen) {
            if (!reject_input(a, L"The answer is too long.")) return RTERROR;
            continue;
        }
        copy_out(t, result, bufLen);
        return RTNORM;
    }
}

int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen) {
    InitGet ig = take_init_get();
    PromptHelp help(ig.keywords);
    for (;;) {
        Answer a = read_answer(prompt_text(prompt));
        if (a.kind == Answer::Cancel) return RTCAN;
        if (a.kind == Answer::Failed) return RTERROR;
        std::wstring t = trim(a.text);
        if (t.empty()) {
            if (!(ig.flags & RSG_NONULL)) { copy_out(L"", result, bufLen); return RTNONE; }
            if (!reject_input(a, L"An answer is required.")) return RTERROR;
            continue;
        }
        if (const Keyword* k = match_keyword(ig.keywords, t)) {
            copy_out(k->global, result, bufLen);
            state().last_input = k->global;
            return RTNORM;
        }
        if (ig.flags & RSG_OTHER) {
            copy_out(t, result, bufLen);
            state().last_input = t;
            return RTNORM;
        }
        if (!reject_input(a, L"Invalid option keyword: " + t)) return RTERROR;
    }
}

int acedGetInput(ACHAR* result, size_t bufLen) {
    copy_out(state().last_input, result, bufLen);
    return RTNORM;
}

int acutPrintf(const ACHAR* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    std::wstring text = platform::mfc::format_wide(format, args);
    va_end(args);
    print_text(text);
    return static_cast<int>(text.size());
}

int acedAlert(const ACHAR* message) {
    print_line(message ? message : L"");
    return RTNORM;
}

int acedPrompt(const ACHAR* message) {
    print_text(message ? message : L"");
    return RTNORM;
}

int acedPostCommand(const ACHAR* text) {
    if (!text) return RTERROR;
    auto& s = state();
    std::wstring cur;
    std::wstring t = text;
    // A line that starts with "(" is a LISP call: a ";", a line end or an escape inside one of its
    // quoted texts belongs to the text (a layer named "a;b"), so quotes are followed there only;
    // a stray quote in a plain answer never swallows the lines after it.
    bool in_call = false, in_quote = false;
    for (size_t i = 0; i < t.size(); ++i) {
        wchar_t c = t[i];
        if (in_quote) {
            cur += c;
            if (c == L'\\' && i + 1 < t.size()) cur += t[++i];
            else if (c == L'"') in_quote = false;
            continue;
        }
        if (c == L'\x1b' || (c == L'^' && i + 1 < t.size() && (t[i + 1] == L'C' || t[i + 1] == L'c'))) {
            if (c == L'^') ++i;
            ++s.escapes_posted;
            cur.clear();
            in_call = false;
            continue;
        }
        if (c == L'\n' || c == L'\r' || c == L';') {
            s.posted.push_back(cur);
            cur.clear();
            in_call = false;
            continue;
        }
        if (c == L'(' && trim(cur).empty()) in_call = true;
        if (c == L'"' && in_call) in_quote = true;
        cur += c;
    }
    if (!cur.empty()) s.posted.push_back(cur);
    return RTNORM;
}

void acedPostCommandPrompt() {}

bool acedRegisterFilterWinMsg(const AcedFilterWinMsgFn pfn) { return ui::add_message_filter(pfn); }
bool acedRemoveFilterWinMsg(const AcedFilterWinMsgFn pfn) { return ui::remove_message_filter(pfn); }

int acedRedraw(const ads_name, int) { return RTNORM; }
int acedUpdateDisplay() { return RTNORM; }
