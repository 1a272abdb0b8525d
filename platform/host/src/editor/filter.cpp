// Selection filters: a result-buffer chain of DXF group tests read as a tree of -4 "<OR" / "<AND"
// / "<NOT" / "<XOR" groups and relational tests, evaluated against the groups an entity writes
// (host and custom entities alike), its DXF name and its extended data.
#include "platform/host/ssget.h"

#include "editor_internal.h"
#include "platform/host/dbfiler.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbmain.h"
#include "platform/host/rxobject.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host::editor {
namespace {

/// One group of the entity: its code, text and (for numbers and points) values.
struct Group {
    int code;
    std::wstring text;
    double v[3] = {0, 0, 0};
    bool numeric = false;
    std::wstring folded{};   // the text in upper case, made for prepared filters
};

bool wc_one(const std::wstring& s, size_t si, std::wstring_view p, size_t pi);

/// Matches one character class "[...]" at p[pi] (pi at '['); sets `next` past the ']'.
bool class_match(wchar_t c, std::wstring_view p, size_t pi, size_t& next) {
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

bool wc_one(const std::wstring& s, size_t si, std::wstring_view p, size_t pi) {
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

/// wildcard_match on a text and a pattern already in upper case.
bool match_folded(const std::wstring& s, const std::wstring& p) {
    size_t start = 0;
    for (;;) {
        size_t comma = start;
        while (comma < p.size() && p[comma] != L',') {
            if (p[comma] == L'`') ++comma;
            ++comma;
        }
        std::wstring_view one = std::wstring_view(p).substr(start, comma - start);
        bool negate = !one.empty() && one[0] == L'~';
        if (negate) one.remove_prefix(1);
        if (wc_one(s, 0, one, 0) != negate) return true;
        if (comma >= p.size()) return false;
        start = comma + 1;
    }
}

}  // namespace

/// Wildcard match as the host's filters do it, without regard to case: comma-separated patterns,
/// "~" before a pattern negates it.
bool wildcard_match(const std::wstring& text, const std::wstring& pattern) {
    return match_folded(upper(text), upper(pattern));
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
    g.reserve(only ? 8 : 64);
    // An entity kept opaque (a 3DSOLID, a foreign custom entity) answers to the name it was read
    // under, as it does in the drawing's file.
    const AcDbProxyEntity* proxy = AcDbProxyEntity::cast(ent);
    const ACHAR* dxf = proxy ? proxy->originalDxfName() : ent->isA() ? ent->isA()->dxfName() : L"";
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
    auto wanted = [&](int code) { return !only || std::binary_search(only->begin(), only->end(), code); };
    auto add_number = [&](int code, double v) { Group x{code, L""}; x.v[0] = v; x.numeric = true; g.push_back(x); };
    if (!seen62 && wanted(62)) add_number(62, 256);
    if (!seen39 && wanted(39)) add_number(39, 0);
    if (!seen67 && wanted(67)) add_number(67, 0);
    if (!seen6 && wanted(6)) g.push_back({6, L"BYLAYER"});
    if (!seen210 && wanted(210)) { Group x{210, L""}; x.v[2] = 1; x.numeric = true; g.push_back(x); }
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

/// A relational operator of a filter; Unknown compares false.
enum class Rel { Any, Eq, Ne, Lt, Le, Gt, Ge, SomeBits, AllBits, Unknown };

Rel rel_of(const std::wstring& op) {
    if (op == L"*") return Rel::Any;
    if (op == L"=") return Rel::Eq;
    if (op == L"!=" || op == L"/=" || op == L"<>") return Rel::Ne;
    if (op == L"<") return Rel::Lt;
    if (op == L"<=") return Rel::Le;
    if (op == L">") return Rel::Gt;
    if (op == L">=") return Rel::Ge;
    if (op == L"&") return Rel::SomeBits;
    if (op == L"&=") return Rel::AllBits;
    return Rel::Unknown;
}

bool compare(double a, Rel op, double b) {
    const double eps = 1e-10;
    switch (op) {
    case Rel::Any: return true;
    case Rel::Eq: return std::fabs(a - b) <= eps;
    case Rel::Ne: return std::fabs(a - b) > eps;
    case Rel::Lt: return a < b;
    case Rel::Le: return a <= b + eps;
    case Rel::Gt: return a > b;
    case Rel::Ge: return a >= b - eps;
    case Rel::SomeBits: return (static_cast<long long>(a) & static_cast<long long>(b)) != 0;
    case Rel::AllBits: return (static_cast<long long>(a) & static_cast<long long>(b)) == static_cast<long long>(b);
    case Rel::Unknown: break;
    }
    return false;
}

bool compare(double a, const std::wstring& op, double b) { return compare(a, rel_of(op), b); }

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

/// One element of a filter read into a tree: a logical group over its children, a test of one
/// group code, or the -3 marker (always true).
struct Node {
    enum Kind { Or, And, Not, Xor, Test, Pass } kind = Pass;
    std::vector<Node> children;
    // A test: the item and its operator ("" for none, else upper case), as test_item takes them,
    // and the same read once: the value with its text in upper case, and how groups compare.
    const resbuf* item = nullptr;
    std::wstring op;
    Group want{0, L""};
    enum Compare { Text, Number, Point } compare = Text;
    Rel rel[3] = {Rel::Eq, Rel::Eq, Rel::Eq};   // numbers use the first; points one per coordinate
};

Node test_node(const resbuf* item, const std::wstring& op) {
    Node n;
    n.kind = Node::Test;
    n.item = item;
    n.op = op;
    n.want = item_value(item);
    n.want.folded = upper(n.want.text);
    HostValueKind kind = host_value_kind(n.want.code);
    std::wstring o = op.empty() ? L"=" : op;
    if (kind == HostValueKind::String || !n.want.numeric) {
        n.compare = Node::Text;
        n.rel[0] = rel_of(o);
    } else if (kind == HostValueKind::Point) {
        // One operator for all coordinates, or one per coordinate ("<,<,*").
        n.compare = Node::Point;
        std::vector<Rel> rels;
        size_t start = 0;
        for (;;) {
            size_t c = o.find(L',', start);
            rels.push_back(rel_of(trim(o.substr(start, c == std::wstring::npos ? std::wstring::npos : c - start))));
            if (c == std::wstring::npos) break;
            start = c + 1;
        }
        for (size_t c = 0; c < 3; ++c) n.rel[c] = rels[std::min(c, rels.size() - 1)];
    } else {
        n.compare = Node::Number;
        n.rel[0] = rel_of(o);
    }
    return n;
}

/// test_item with the test read once, on groups whose texts are in upper case.
bool test_folded(const Node& n, const std::vector<Group>& groups) {
    const Group& want = n.want;
    if (want.code == 1001) {
        for (const auto& g : groups)
            if (g.code == 1001 && match_folded(g.folded, want.folded)) return true;
        return false;
    }
    for (const auto& g : groups) {
        if (g.code != want.code) continue;
        switch (n.compare) {
        case Node::Text:
            if (n.rel[0] == Rel::Eq) { if (match_folded(g.folded, want.folded)) return true; }
            else if (n.rel[0] == Rel::Ne) { if (!match_folded(g.folded, want.folded)) return true; }
            else if (n.rel[0] == Rel::Any) return true;
            break;
        case Node::Point:
            if (compare(g.v[0], n.rel[0], want.v[0]) && compare(g.v[1], n.rel[1], want.v[1]) &&
                compare(g.v[2], n.rel[2], want.v[2]))
                return true;
            break;
        case Node::Number:
            if (compare(g.v[0], n.rel[0], want.v[0])) return true;
            break;
        }
    }
    return false;
}

/// The value of `n` for an entity's groups: with `folded`, the groups' texts are in upper case and
/// tests use their prepared form; else each test reads its item as test_item does.
bool evaluate(const Node& n, const std::vector<Group>& groups, bool folded) {
    switch (n.kind) {
    case Node::Or:
        for (const Node& c : n.children)
            if (evaluate(c, groups, folded)) return true;
        return false;
    case Node::And:
        for (const Node& c : n.children)
            if (!evaluate(c, groups, folded)) return false;
        return true;
    case Node::Not: return !evaluate(n.children[0], groups, folded);
    case Node::Xor: return evaluate(n.children[0], groups, folded) != evaluate(n.children[1], groups, folded);
    case Node::Test: return folded ? test_folded(n, groups) : test_item(groups, n.item, n.op);
    case Node::Pass: break;
    }
    return true;
}

/// Reads the items from `r` up to the end or a closing "-4 XXX>" (left in `r`) into a tree.
struct Parser {
    std::wstring error;

    static std::wstring op_of(const resbuf* r) {
        return r && r->restype == -4 && r->resval.rstring ? upper(trim(r->resval.rstring)) : L"";
    }

    /// One element: a group, a relational test or a single item. Null `r` is an error.
    bool element(const resbuf*& r, Node& out) {
        if (!r) { error = L"the filter ends inside a test"; return false; }
        if (r->restype == -4) {
            std::wstring op = op_of(r);
            if (op == L"<OR" || op == L"<AND" || op == L"<NOT" || op == L"<XOR") {
                std::wstring close = op.substr(1) + L">";
                r = r->rbnext;
                Node group;
                group.kind = op == L"<OR" ? Node::Or : op == L"<AND" ? Node::And : op == L"<NOT" ? Node::Not : Node::Xor;
                while (r && op_of(r) != close) {
                    Node child;
                    if (!element(r, child)) return false;
                    group.children.push_back(std::move(child));
                }
                if (!r) { error = L"\"" + op + L"\" has no \"" + close + L"\""; return false; }
                r = r->rbnext;
                size_t n = group.children.size();
                if (group.kind == Node::Or && n == 0) { error = L"empty \"<OR\""; return false; }
                if (group.kind == Node::And && n == 0) { error = L"empty \"<AND\""; return false; }
                if (group.kind == Node::Not && n != 1) { error = L"\"<NOT\" takes one test"; return false; }
                if (group.kind == Node::Xor && n != 2) { error = L"\"<XOR\" takes two tests"; return false; }
                out = std::move(group);
                return true;
            }
            if (!known_op(op)) { error = L"unknown filter operator \"" + op + L"\""; return false; }
            r = r->rbnext;
            if (!r || r->restype == -4) { error = L"the operator \"" + op + L"\" has no group to test"; return false; }
            out = test_node(r, op);
            r = r->rbnext;
            return true;
        }
        if (r->restype == -3) { out = Node{}; r = r->rbnext; return true; }
        out = test_node(r, L"");
        r = r->rbnext;
        return true;
    }

    /// The top-level elements (ANDed).
    bool all(const resbuf* r, std::vector<Node>& out) {
        while (r) {
            if (r->restype == -4 && op_of(r).size() > 1 && op_of(r).back() == L'>' && op_of(r)[0] != L'<') {
                error = L"\"" + op_of(r) + L"\" closes no group";
                return false;
            }
            Node n;
            if (!element(r, n)) return false;
            out.push_back(std::move(n));
        }
        return true;
    }
};

}  // namespace

/// The filter read into a tree once, with the group codes its tests name.
struct PreparedFilter {
    std::vector<Node> top;
    std::vector<int> codes;
    std::vector<int> text_codes;   // codes whose groups the tests compare as text: only those are folded
    bool valid = false;
};

namespace {

void add_text_codes(const std::vector<Node>& nodes, std::vector<int>& out) {
    for (const Node& n : nodes) {
        if (n.kind == Node::Test && (n.compare == Node::Text || n.want.code == 1001)) out.push_back(n.want.code);
        add_text_codes(n.children, out);
    }
}

}  // namespace

}  // namespace platform::host::editor

namespace platform::host {

EntityFilter::EntityFilter(const resbuf* filter) : prepared_(std::make_unique<editor::PreparedFilter>()), any_(!filter) {
    if (!filter) return;
    editor::Parser parser;
    prepared_->valid = parser.all(filter, prepared_->top);
    prepared_->codes = editor::codes_tested(filter);
    editor::add_text_codes(prepared_->top, prepared_->text_codes);
    std::sort(prepared_->text_codes.begin(), prepared_->text_codes.end());
}

EntityFilter::~EntityFilter() = default;

bool EntityFilter::matches(AcDbEntity* ent) const {
    if (any_) return true;
    if (!ent || !prepared_->valid) return false;
    auto groups = editor::entity_groups(ent, &prepared_->codes);
    const std::vector<int>& text = prepared_->text_codes;
    for (auto& g : groups)
        if (std::binary_search(text.begin(), text.end(), g.code)) g.folded = editor::upper(g.text);
    for (const auto& n : prepared_->top)
        if (!editor::evaluate(n, groups, /*folded=*/true)) return false;
    return true;
}

bool entity_matches_filter(AcDbEntity* ent, const resbuf* filter) { return EntityFilter(filter).matches(ent); }

bool entity_matches_filter_all_groups(AcDbEntity* ent, const resbuf* filter) {
    if (!filter) return true;
    if (!ent) return false;
    std::vector<editor::Node> top;
    if (!editor::Parser{}.all(filter, top)) return false;
    auto groups = editor::entity_groups(ent, nullptr);
    bool value = true;
    for (const auto& n : top) value = editor::evaluate(n, groups, /*folded=*/false) && value;
    return value;
}

bool filter_is_valid(const resbuf* filter, std::wstring* message) {
    editor::Parser parser;
    std::vector<editor::Node> top;
    bool ok = parser.all(filter, top);
    if (!ok && message) *message = parser.error;
    return ok;
}

}  // namespace platform::host

int acutWcMatch(const ACHAR* string, const ACHAR* pattern) {
    if (!string || !pattern) return RTERROR;
    return platform::host::editor::wildcard_match(string, pattern) ? RTNORM : RTERROR;
}
