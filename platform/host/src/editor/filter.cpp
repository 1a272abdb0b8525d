// Selection filters: a result-buffer chain of DXF group tests read as a tree of -4 "<OR" / "<AND"
// / "<NOT" / "<XOR" groups and relational tests, evaluated against the groups an entity writes
// (host and custom entities alike), its DXF name and its extended data.
#include "platform/host/ssget.h"

#include "editor_internal.h"
#include "platform/host/dbfiler.h"
#include "platform/host/dbmain.h"
#include "platform/host/rxobject.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace platform::host::editor {
namespace {

/// One group of the entity: its code, text and (for numbers and points) values.
struct Group {
    int code;
    std::wstring text;
    double v[3] = {0, 0, 0};
    bool numeric = false;
};

bool wc_one(const std::wstring& s, size_t si, const std::wstring& p, size_t pi);

/// Matches one character class "[...]" at p[pi] (pi at '['); sets `next` past the ']'.
bool class_match(wchar_t c, const std::wstring& p, size_t pi, size_t& next) {
    size_t i = pi + 1;
    bool negate = false;
    if (i < p.size() && p[i] == L'~') { negate = true; ++i; }
    bool hit = false;
    bool first = true;
    for (; i < p.size() && (p[i] != L']' || first); ++i) {
        first = false;
        if (i + 2 < p.size() && p[i + 1] == L'-' && p[i + 2] != L']') {
            if (c >= p[i] && c <= p[i + 2]) hit = true;
            i += 2;
        } else if (p[i] == c) {
            hit = true;
        }
    }
    next = i < p.size() ? i + 1 : i;
    return hit != negate;
}

bool wc_one(const std::wstring& s, size_t si, const std::wstring& p, size_t pi) {
    while (pi < p.size()) {
        wchar_t pc = p[pi];
        if (pc == L'*') {
            for (size_t k = si; k <= s.size(); ++k)
                if (wc_one(s, k, p, pi + 1)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        wchar_t c = s[si];
        switch (pc) {
        case L'?': break;
        case L'#': if (!std::iswdigit(c)) return false; break;
        case L'@': if (!std::iswalpha(c)) return false; break;
        case L'.': if (std::iswalnum(c)) return false; break;
        case L'[': {
            size_t next;
            if (!class_match(c, p, pi, next)) return false;
            pi = next;
            ++si;
            continue;
        }
        case L'`':
            if (pi + 1 < p.size()) ++pi;
            if (p[pi] != c) return false;
            break;
        default:
            if (pc != c) return false;
        }
        ++pi;
        ++si;
    }
    return si == s.size();
}

}  // namespace

/// Wildcard match as the host's filters do it, without regard to case: comma-separated patterns,
/// "~" before a pattern negates it.
bool wildcard_match(const std::wstring& text, const std::wstring& pattern) {
    std::wstring s = upper(text), p = upper(pattern);
    size_t start = 0;
    for (;;) {
        size_t comma = start;
        while (comma < p.size() && p[comma] != L',') {
            if (p[comma] == L'`') ++comma;
            ++comma;
        }
        std::wstring one = p.substr(start, comma - start);
        bool negate = !one.empty() && one[0] == L'~';
        if (negate) one.erase(0, 1);
        if (wc_one(s, 0, one, 0) != negate) return true;
        if (comma >= p.size()) return false;
        start = comma + 1;
    }
}

namespace {

/// The group codes `filter` tests, with the codes that take part in reading one of them: a point
/// group reads the tags right after it as its y (code + 10) and z (code + 20), so a tested point
/// brings its y and z codes, and a tested code brings the point codes that could read it as their
/// y or z. Sorted; the codes of relational operators and of the -3 marker are not groups.
std::vector<int> codes_tested(const resbuf* filter) {
    std::vector<int> codes;
    auto add = [&](int code) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    };
    for (const resbuf* r = filter; r; r = r->rbnext)
        if (r->restype != -4 && r->restype != -3) add(r->restype == RTDXF0 ? 0 : r->restype);
    auto is_point = [](int code) { return host_value_kind(code) == HostValueKind::Point; };
    for (size_t i = 0; i < codes.size(); ++i) {   // grows until no code brings a new one
        int code = codes[i];
        if (is_point(code)) { add(code + 10); add(code + 20); }
        if (is_point(code - 10)) add(code - 10);
        if (is_point(code - 20)) add(code - 20);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

/// The groups of `ent`: its DXF name, the groups it writes and its extended data. With `only`
/// (from codes_tested), just the groups of those codes, which the filter's tests then see exactly
/// as in the whole list: the other writes are skipped unformatted, and the extended data is read
/// only when a code of 1000 or more is tested.
std::vector<Group> entity_groups(AcDbEntity* ent, const std::vector<int>* only) {
    std::vector<Group> g;
    const ACHAR* dxf = ent->isA() ? ent->isA()->dxfName() : L"";
    g.push_back({0, dxf ? dxf : L""});
    AcDbDxfFiler filer(ent->database());
    if (only) filer.host_keep_only(*only);
    ent->dxfOutFields(&filer);
    bool seen62 = false, seen6 = false, seen39 = false, seen210 = false, seen67 = false;
    const auto& tags = filer.tags();
    // Whether the tag after tag i was written right after it (always so in the whole list).
    auto next_follows = [&](size_t i) { return i + 1 < tags.size() && (!only || tags[i + 1].line == tags[i].line + 1); };
    for (size_t i = 0; i < tags.size(); ++i) {
        const DxfTag& t = tags[i];
        Group x{t.code, platform::win::widen(t.value)};
        HostValueKind k = host_value_kind(t.code);
        if (k == HostValueKind::Point) {
            // x, then y (code+10) and z (code+20) follow as their own tags.
            x.numeric = host_parse_double(t.value, x.v[0]);
            if (next_follows(i) && tags[i + 1].code == t.code + 10) host_parse_double(tags[++i].value, x.v[1]);
            if (next_follows(i) && tags[i + 1].code == t.code + 20) host_parse_double(tags[++i].value, x.v[2]);
        } else if (k == HostValueKind::Real || k == HostValueKind::Short || k == HostValueKind::Long ||
                   k == HostValueKind::Int64) {
            x.numeric = host_parse_double(t.value, x.v[0]);
        }
        seen62 |= t.code == 62; seen6 |= t.code == 6; seen39 |= t.code == 39;
        seen210 |= t.code == 210; seen67 |= t.code == 67;
        g.push_back(std::move(x));
    }
    // Groups a file leaves out at their default value still match their default.
    auto add_number = [&](int code, double v) { Group x{code, L""}; x.v[0] = v; x.numeric = true; g.push_back(x); };
    if (!seen62) add_number(62, 256);
    if (!seen39) add_number(39, 0);
    if (!seen67) add_number(67, 0);
    if (!seen6) g.push_back({6, L"BYLAYER"});
    if (!seen210) { Group x{210, L""}; x.v[2] = 1; x.numeric = true; g.push_back(x); }
    resbuf* xd = !only || (!only->empty() && only->back() >= 1000) ? ent->xData() : nullptr;
    if (xd) {
        for (resbuf* r = xd; r; r = r->rbnext) {
            Group x{r->restype, L""};
            switch (host_value_kind(r->restype)) {
            case HostValueKind::String: x.text = r->resval.rstring ? r->resval.rstring : L""; break;
            case HostValueKind::Point: for (int c = 0; c < 3; ++c) x.v[c] = r->resval.rpoint[c]; x.numeric = true; break;
            case HostValueKind::Real: x.v[0] = r->resval.rreal; x.numeric = true; break;
            case HostValueKind::Short: x.v[0] = r->resval.rint; x.numeric = true; break;
            case HostValueKind::Long: x.v[0] = r->resval.rlong; x.numeric = true; break;
            default: break;
            }
            g.push_back(std::move(x));
        }
        acutRelRb(xd);
    }
    return g;
}

bool compare(double a, const std::wstring& op, double b) {
    const double eps = 1e-10;
    if (op == L"*") return true;
    if (op == L"=") return std::fabs(a - b) <= eps;
    if (op == L"!=" || op == L"/=" || op == L"<>") return std::fabs(a - b) > eps;
    if (op == L"<") return a < b;
    if (op == L"<=") return a <= b + eps;
    if (op == L">") return a > b;
    if (op == L">=") return a >= b - eps;
    auto ia = static_cast<long long>(a), ib = static_cast<long long>(b);
    if (op == L"&") return (ia & ib) != 0;
    if (op == L"&=") return (ia & ib) == ib;
    return false;
}

bool known_one_op(const std::wstring& op) {
    static const wchar_t* ops[] = {L"*", L"=", L"!=", L"/=", L"<>", L"<", L"<=", L">", L">=", L"&", L"&="};
    for (auto* o : ops)
        if (op == o) return true;
    return false;
}

/// One operator, or one per coordinate for points (">,>,*").
bool known_op(const std::wstring& op) {
    size_t start = 0;
    int parts = 0;
    for (;;) {
        size_t c = op.find(L',', start);
        if (!known_one_op(trim(op.substr(start, c == std::wstring::npos ? std::wstring::npos : c - start)))) return false;
        ++parts;
        if (c == std::wstring::npos) break;
        start = c + 1;
    }
    return parts <= 3;
}

/// The filter item's value as text and numbers.
Group item_value(const resbuf* r) {
    int code = r->restype == RTDXF0 ? 0 : r->restype;
    Group x{code, L""};
    switch (host_value_kind(r->restype == RTDXF0 ? 0 : r->restype)) {
    case HostValueKind::String: x.text = r->resval.rstring ? r->resval.rstring : L""; break;
    case HostValueKind::Point: for (int c = 0; c < 3; ++c) x.v[c] = r->resval.rpoint[c]; x.numeric = true; break;
    case HostValueKind::Real: x.v[0] = r->resval.rreal; x.numeric = true; break;
    case HostValueKind::Short: x.v[0] = r->resval.rint; x.numeric = true; break;
    case HostValueKind::Long: x.v[0] = r->resval.rlong; x.numeric = true; break;
    case HostValueKind::Int64: x.v[0] = static_cast<double>(r->resval.mnInt64); x.numeric = true; break;
    default: break;
    }
    return x;
}

bool test_item(const std::vector<Group>& groups, const resbuf* item, const std::wstring& op) {
    Group want = item_value(item);
    if (want.code == 1001) {
        for (const auto& g : groups)
            if (g.code == 1001 && wildcard_match(g.text, want.text)) return true;
        return false;
    }
    HostValueKind kind = host_value_kind(want.code);
    for (const auto& g : groups) {
        if (g.code != want.code) continue;
        if (kind == HostValueKind::String || !want.numeric) {
            if (op.empty() || op == L"=") { if (wildcard_match(g.text, want.text)) return true; }
            else if (op == L"!=" || op == L"/=" || op == L"<>") { if (!wildcard_match(g.text, want.text)) return true; }
            else if (op == L"*") return true;
            continue;
        }
        if (kind == HostValueKind::Point) {
            // One operator for all coordinates, or one per coordinate ("<,<,*").
            std::vector<std::wstring> ops;
            std::wstring o = op.empty() ? L"=" : op;
            size_t start = 0;
            for (;;) {
                size_t c = o.find(L',', start);
                ops.push_back(trim(o.substr(start, c == std::wstring::npos ? std::wstring::npos : c - start)));
                if (c == std::wstring::npos) break;
                start = c + 1;
            }
            bool all = true;
            for (int c = 0; c < 3; ++c)
                all = all && compare(g.v[c], ops[std::min<size_t>(c, ops.size() - 1)], want.v[c]);
            if (all) return true;
            continue;
        }
        if (compare(g.v[0], op.empty() ? L"=" : op, want.v[0])) return true;
    }
    return false;
}

/// Evaluates the items from `r` up to the end or a closing "-4 XXX>" (left in `r`).
struct Evaluator {
    const std::vector<Group>& groups;
    std::wstring error;

    static std::wstring op_of(const resbuf* r) {
        return r && r->restype == -4 && r->resval.rstring ? upper(trim(r->resval.rstring)) : L"";
    }

    /// One element: a group, a relational test or a single item. Null `r` is an error.
    bool element(const resbuf*& r, bool& value) {
        if (!r) { error = L"the filter ends inside a test"; return false; }
        if (r->restype == -4) {
            std::wstring op = op_of(r);
            if (op == L"<OR" || op == L"<AND" || op == L"<NOT" || op == L"<XOR") {
                std::wstring close = op.substr(1) + L">";
                r = r->rbnext;
                std::vector<bool> vals;
                while (r && op_of(r) != close) {
                    bool v;
                    if (!element(r, v)) return false;
                    vals.push_back(v);
                }
                if (!r) { error = L"\"" + op + L"\" has no \"" + close + L"\""; return false; }
                r = r->rbnext;
                if (op == L"<OR") { value = false; for (bool v : vals) value = value || v; if (vals.empty()) { error = L"empty \"<OR\""; return false; } }
                else if (op == L"<AND") { value = true; for (bool v : vals) value = value && v; if (vals.empty()) { error = L"empty \"<AND\""; return false; } }
                else if (op == L"<NOT") { if (vals.size() != 1) { error = L"\"<NOT\" takes one test"; return false; } value = !vals[0]; }
                else { if (vals.size() != 2) { error = L"\"<XOR\" takes two tests"; return false; } value = vals[0] != vals[1]; }
                return true;
            }
            if (!known_op(op)) { error = L"unknown filter operator \"" + op + L"\""; return false; }
            r = r->rbnext;
            if (!r || r->restype == -4) { error = L"the operator \"" + op + L"\" has no group to test"; return false; }
            value = test_item(groups, r, op);
            r = r->rbnext;
            return true;
        }
        if (r->restype == -3) { value = true; r = r->rbnext; return true; }
        value = test_item(groups, r, L"");
        r = r->rbnext;
        return true;
    }

    bool all(const resbuf* r, bool& value) {
        value = true;
        while (r) {
            if (r->restype == -4 && op_of(r).size() > 1 && op_of(r).back() == L'>' && op_of(r)[0] != L'<') {
                error = L"\"" + op_of(r) + L"\" closes no group";
                return false;
            }
            bool v;
            if (!element(r, v)) return false;
            value = value && v;
        }
        return true;
    }
};

}  // namespace
}  // namespace platform::host::editor

namespace platform::host {

bool entity_matches_filter(AcDbEntity* ent, const resbuf* filter) {
    if (!filter) return true;
    if (!ent) return false;
    const std::vector<int> codes = editor::codes_tested(filter);
    auto groups = editor::entity_groups(ent, &codes);
    editor::Evaluator ev{groups, {}};
    bool value = false;
    return ev.all(filter, value) && value;
}

bool entity_matches_filter_all_groups(AcDbEntity* ent, const resbuf* filter) {
    if (!filter) return true;
    if (!ent) return false;
    auto groups = editor::entity_groups(ent, nullptr);
    editor::Evaluator ev{groups, {}};
    bool value = false;
    return ev.all(filter, value) && value;
}

bool filter_is_valid(const resbuf* filter, std::wstring* message) {
    std::vector<editor::Group> none;
    editor::Evaluator ev{none, {}};
    bool value;
    bool ok = ev.all(filter, value);
    if (!ok && message) *message = ev.error;
    return ok;
}

}  // namespace platform::host
