// The service's methods from bus values: one table of signatures and names, one dispatch.
#include "tabhost/dispatch.h"

#include "tabhost/service.h"

#include "platform/win/codepage.h"

#include <exception>
#include <functional>
#include <map>

namespace tabhost {

namespace {

using platform::fail;
using Values = std::vector<BusValue>;
using S = std::int16_t;

// wide and num are called only after matches() has checked each argument's kind, so std::get finds
// the alternative it asks for. A "" argument becomes an empty CString, the service's null string.
CString wide(const BusValue& v) { return CString(platform::win::widen(std::get<std::string>(v)).c_str()); }
S num(const BusValue& v) { return std::get<S>(v); }
// Every string result passes through bus_string, so any refused character left in it becomes
// U+FFFD before it reaches the bus.
std::string out(const CString& s) {
    return bus_string(std::wstring_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}

/// A method's body over checked arguments.
using Body = std::function<Values(Service&, const std::string&, const Values&)>;

// One method: its bus description, and the body that unpacks the arguments, calls the service and
// packs the results in out-signature order.
struct Entry {
    MethodInfo info;
    Body body;
};

// Built once, on first use, as a function-local static, so it is initialised only once even when
// threads call at the same time. The order of the adds is the interface order that methods() hands
// out.
const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> t;
        auto add = [&](MethodInfo info, Body body) { t.push_back({std::move(info), std::move(body)}); };
        // A body indexes its arguments by their position in the in-signature; with "s", a[0] is
        // the sMdb string.
        add({"InitADOServer", "s", "n", {"sMdb"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) { return Values{sv.InitADOServer(c, wide(a[0]))}; });
        add({"IsDatabaseOpen", "s", "n", {"sMdb"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) { return Values{sv.IsDatabaseOpen(c, wide(a[0]))}; });
        add({"GetDatabase", "s", "s", {"sMdb"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) { return Values{out(sv.GetDatabase(c, wide(a[0])))}; });
        add({"SetDatabase", "ss", "", {"sMdb", "bstrDatabase"}, {}},
            [](Service& sv, const std::string& c, const Values& a) {
                sv.SetDatabase(c, wide(a[0]), wide(a[1]));
                return Values{};
            });
        add({"GetTableNameArray", "sss", "s", {"sMdb", "pszarTables", "pszTableType"}, {"pszarTables"}},
            [](Service& sv, const std::string& c, const Values& a) {
                // A string passed by reference is copied into a local CString, handed to the
                // service, and sent back with whatever it holds afterwards, so an untouched
                // argument echoes what the client sent.
                CString tables = wide(a[1]);
                sv.GetTableNameArray(c, wide(a[0]), tables, wide(a[2]));
                return Values{out(tables)};
            });
        add({"IsSelEmpty", "ss", "n", {"sMdb", "pszStrSQL"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) { return Values{sv.IsSelEmpty(c, wide(a[0]), wide(a[1]))}; });
        add({"ExecuteSQL", "ss", "n", {"sMdb", "pszStrSQL"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) { return Values{sv.ExecuteSQL(c, wide(a[0]), wide(a[1]))}; });
        add({"GetSelData", "sssnn", "ns", {"sMdb", "pszStrSQL", "bstrXmlRes", "nMethordId", "bUpdateLable"},
             {"result", "bstrXmlRes"}},
            [](Service& sv, const std::string& c, const Values& a) {
                CString xml = wide(a[2]);
                // a[3] and a[4] are the two 'n' arguments, nMethordId and bUpdateLable. The 16-bit
                // result comes first and the text second, as the out-signature "ns" says.
                S r = sv.GetSelData(c, wide(a[0]), wide(a[1]), xml, num(a[3]), num(a[4]));
                return Values{r, out(xml)};
            });
        add({"Colse", "s", "", {"sMdb"}, {}}, [](Service& sv, const std::string& c, const Values& a) {
            sv.Colse(c, wide(a[0]));
            return Values{};
        });
        add({"GetTableStructInfoEx", "sss", "ns", {"sMdb", "pszTableName", "bstrXmlRes"}, {"result", "bstrXmlRes"}},
            [](Service& sv, const std::string& c, const Values& a) {
                CString xml = wide(a[2]);
                S r = sv.GetTableStructInfoEx(c, wide(a[0]), wide(a[1]), xml);
                return Values{r, out(xml)};
            });
        add({"GetSelDataEx", "sss", "ns", {"sMdb", "pszStrSQL", "bstrXmlRes"}, {"result", "bstrXmlRes"}},
            [](Service& sv, const std::string& c, const Values& a) {
                CString xml = wide(a[2]);
                S r = sv.GetSelDataEx(c, wide(a[0]), wide(a[1]), xml);
                return Values{r, out(xml)};
            });
        add({"CreateOLEDBTable", "ssss", "n", {"sMdb", "pszTableName", "pszFields", "pszDbName"}, {"result"}},
            [](Service& sv, const std::string& c, const Values& a) {
                return Values{sv.CreateOLEDBTable(c, wide(a[0]), wide(a[1]), wide(a[2]), wide(a[3]))};
            });
        add({"GetConnection", "ss", "ns", {"sMdb", "bstrConnectRes"}, {"result", "bstrConnectRes"}},
            [](Service& sv, const std::string& c, const Values& a) {
                CString text = wide(a[1]);
                S r = sv.GetConnection(c, wide(a[0]), text);
                return Values{r, out(text)};
            });
        add({"BeginTrans", "s", "", {"sMdb"}, {}}, [](Service& sv, const std::string& c, const Values& a) {
            sv.BeginTrans(c, wide(a[0]));
            return Values{};
        });
        add({"RollbackTrans", "s", "", {"sMdb"}, {}}, [](Service& sv, const std::string& c, const Values& a) {
            sv.RollbackTrans(c, wide(a[0]));
            return Values{};
        });
        add({"CommitTrans", "s", "", {"sMdb"}, {}}, [](Service& sv, const std::string& c, const Values& a) {
            sv.CommitTrans(c, wide(a[0]));
            return Values{};
        });
        add({"PutPackageToDb", "sssss", "nss", {"sMdb", "bstrFileName", "pszTableName", "pszFieldName", "bstrXmlRes"},
             {"result", "bstrFileName", "bstrXmlRes"}},
            [](Service& sv, const std::string& c, const Values& a) {
                // Two in-out strings here, a[1] and a[4], returned after the result in the
                // out-signature order "nss".
                CString file = wide(a[1]), xml = wide(a[4]);
                S r = sv.PutPackageToDb(c, wide(a[0]), file, wide(a[2]), wide(a[3]), xml);
                return Values{r, out(file), out(xml)};
            });
        add({"OutPackageToFile", "ssssn", "ns", {"sMdb", "bstrFileName", "pszStrSQL", "pszFieldName", "nChoosePlace"},
             {"result", "bstrFileName"}},
            [](Service& sv, const std::string& c, const Values& a) {
                CString file = wide(a[1]);
                S r = sv.OutPackageToFile(c, wide(a[0]), file, wide(a[2]), wide(a[3]), num(a[4]));
                return Values{r, out(file)};
            });
        return t;
    }();
    return entries;
}

// Needs the same count and, position by position, a string wherever the signature has 's' and an
// int16 wherever it has any other letter. For "ssssn" that means five values, the last an int16.
bool matches(const char* signature, const Values& values) {
    std::string_view sig(signature);
    if (sig.size() != values.size()) return false;
    for (std::size_t i = 0; i < sig.size(); ++i) {
        bool text = std::holds_alternative<std::string>(values[i]);
        if ((sig[i] == 's') != text) return false;
    }
    return true;
}

// Tests one code on its own: NUL, surrogates, codes above U+10FFFF, U+FDD0 to U+FDEF, and, through
// the mask, the last two codes of every plane (0x1FFFF & 0xFFFE is 0xFFFE).
bool bus_refuses(std::uint32_t c) {
    return c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

// The descriptions are copied once from table(), in the same order.
const std::vector<MethodInfo>& methods() {
    static const std::vector<MethodInfo> list = [] {
        std::vector<MethodInfo> l;
        for (const Entry& e : table()) l.push_back(e.info);
        return l;
    }();
    return list;
}

std::string bus_string(std::wstring_view text) {
    // Copied because the view cannot be changed; each wchar_t is replaced on its own, then the
    // whole text is converted to UTF-8.
    std::wstring clean(text);
    for (wchar_t& c : clean)
        if (bus_refuses(static_cast<std::uint32_t>(c))) c = L'\uFFFD';
    return platform::win::narrow(clean);
}

platform::Result<std::vector<BusValue>> dispatch(Service& service, const std::string& client, std::string_view method,
                                                 const std::vector<BusValue>& in) {
    // A linear search by name; the names in the table are distinct, so at most one entry matches.
    for (const Entry& e : table()) {
        if (method != e.info.name) continue;
        // The signature is checked first, so a malformed call fails the same way whether or not
        // its client has left.
        if (!matches(e.info.in_signature, in))
            return fail(std::string(e.info.name) + ": the arguments are not (" + e.info.in_signature + ")");
        // Checked just before the body, so a call queued for a client that has since been
        // abandoned fails without touching the service.
        if (service.abandoned(client)) return fail(std::string(e.info.name) + ": not run: its caller has left");
        // Every exception from the body becomes a failure naming the method; those derived from
        // std::exception keep their text.
        try {
            return e.body(service, client, in);
        } catch (const std::exception& x) {
            return fail(std::string(e.info.name) + ": the operation failed: " + x.what());
        } catch (...) {
            return fail(std::string(e.info.name) + ": the operation failed");
        }
    }
    // Reached only when no entry has the name.
    return fail("no method " + std::string(method));
}

}  // namespace tabhost
