// tabhost's methods as clients call them on the bus: sequences of calls with their arguments taken
// from the input, through the same dispatch as the bus program, on a SQLite file in the scratch
// folder. Every call answers (no exception escapes, no crash), every string that goes back is valid
// UTF-8 that a bus string may hold, and every result text parses as XML.
// Connection strings that are opened and SQL texts come from small menus with the input's values
// quoted inside, so that no call reaches a file outside the scratch folder.
#include "tabhost/dispatch.h"
#include "tabhost/service.h"
#include "tabhost/texts.h"

#include "tablink/report.h"

#include "platform/win/codepage.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The SQLite ODBC driver and the driver manager keep caches that LeakSanitizer takes for leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsqlite3odbc\nleak:libodbc\nleak:libodbcinst\n"; }

namespace {

using tabhost::BusValue;

struct World {
    std::string key, other_key, unknown_key;
    std::unique_ptr<tabhost::Service> service;
};

/// The SQLite ODBC driver of Debian's libsqliteodbc, wherever the machine's multiarch folder is.
std::string sqlite_driver() {
    std::error_code ec;
    for (const auto& entry : fuzz::fs::directory_iterator("/usr/lib", ec)) {
        fuzz::fs::path driver = entry.path() / "odbc" / "libsqlite3odbc.so";
        if (fuzz::fs::exists(driver, ec)) return driver.string();
    }
    std::fprintf(stderr, "tabhost_dispatch: no libsqlite3odbc.so under /usr/lib/*/odbc (Debian's libsqliteodbc)\n");
    std::abort();
}

World& world() {
    static World w = [] {
        const fuzz::fs::path& dir = fuzz::scratch();
        fuzz::write_file(dir / "odbcinst.ini", "[SQLite3]\nDriver=" + sqlite_driver() + "\n");
        fuzz::write_file(dir / "odbc.ini", "");
        ::setenv("ODBCSYSINI", dir.c_str(), 1);
        ::setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        fuzz::fs::create_directories(dir / "files");
        ::setenv("TMPDIR", dir.c_str(), 1);  // the service's private folder is made in the scratch folder
        tablink::set_report_mode(tablink::ReportMode::StandardError);
        World w;
        // Two connections to one file wait for each other's write locks: a short busy timeout (ms)
        // keeps an input's calls short.
        w.key = "Driver=SQLite3;Timeout=20;Database=" + (dir / "f.db").string();
        w.other_key = "Driver=SQLite3;timeout=20;Database=" + (dir / "f.db").string();
        w.unknown_key = "Driver=SQLite3;Database=" + (dir / "never.db").string() + ";PWD=secret";
        tabhost::AllowedFolders folders;
        folders.allow(dir / "files");
        w.service = std::make_unique<tabhost::Service>(folders);
        w.service->set_report(nullptr);  // refusals are expected by the thousand
        w.service->set_result_limit(1 << 16);
        auto opened = tabhost::dispatch(*w.service, ":1.1", "InitADOServer", {w.key});
        if (!opened || std::get<std::int16_t>((*opened)[0]) != 1) std::abort();
        tabhost::dispatch(*w.service, ":1.1", "ExecuteSQL", {w.key, std::string("CREATE TABLE IF NOT EXISTS t (v text)")})
            .value();
        return w;
    }();
    return w;
}

/// `text` as an SQL string literal.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\0') continue;
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string sql_text(FuzzedDataProvider& in) {
    std::string v = in.ConsumeRandomLengthString(64);
    std::string code = std::to_string(in.ConsumeIntegralInRange<std::uint32_t>(1, 0x10FFFF));
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return "SELECT " + literal(v);
    case 1: return "SELECT " + literal(v) + ", char(" + code + ") || " + literal(v);
    case 2: return "INSERT INTO t VALUES (" + literal(v) + ")";
    case 3: return "INSERT INTO t VALUES (char(" + code + ") || " + literal(v) + ")";
    case 4: return "SELECT v FROM t";
    case 5: return "SELECT v, v AS w FROM t";
    case 6: return "DELETE FROM t";
    case 7: return "SELECT v FROM t WHERE v = " + literal(v);
    case 8: return "DROP TABLE IF EXISTS made";
    default: return "SELECT nothing FROM nowhere";
    }
}

std::string argument_bytes(FuzzedDataProvider& in, const char* method, const std::string& name);

/// An argument as the bus delivers it: valid UTF-8 without the characters a bus string may not hold.
std::string argument(FuzzedDataProvider& in, const char* method, const std::string& name) {
    return tabhost::bus_string(platform::win::widen(argument_bytes(in, method, name)));
}

std::string argument_bytes(FuzzedDataProvider& in, const char* method, const std::string& name) {
    World& w = world();
    if (name == "sMdb") {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: return w.key;
        case 1: return "";
        case 2: return w.other_key;
        case 3: return w.unknown_key;
        default:  // only InitADOServer opens a key: a key from the input is only looked up
            return std::string(method) == "InitADOServer" ? w.key : in.ConsumeRandomLengthString(64);
        }
    }
    if (name == "pszStrSQL") return sql_text(in);
    if (name == "pszTableName") {
        const char* names[] = {"t", "made", "no_such"};
        return names[in.ConsumeIntegralInRange(0, 2)];
    }
    if (name == "pszFieldName") return in.ConsumeBool() ? "v" : in.ConsumeRandomLengthString(16);
    if (name == "bstrFileName") {
        std::string file = in.ConsumeRandomLengthString(32);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: return (fuzz::scratch() / "files" / file).string();
        case 1: return (fuzz::scratch() / file).string();  // outside the allowed folder
        default: return file;
        }
    }
    return in.ConsumeRandomLengthString(128);  // texts passed through, field lists, database names
}

bool bus_safe(const std::string& s) {
    std::wstring w = platform::win::widen(s);
    if (platform::win::narrow(w) != s) return false;  // not valid UTF-8
    for (wchar_t c : w) {
        auto u = static_cast<std::uint32_t>(c);
        if (u == 0 || (u >= 0xFDD0 && u <= 0xFDEF) || (u & 0xFFFE) == 0xFFFE) return false;
    }
    return true;
}

/// The out value of `method` that is a result text, or -1; GetSelData's form 0 is a plain value.
int text_out(const tabhost::MethodInfo& m, const std::vector<BusValue>& args) {
    std::string name = m.name;
    if (name == "GetTableNameArray") return 0;
    if (name == "GetSelData") {
        auto form = std::get<std::int16_t>(args[3]);
        return form >= 1 && form <= 4 ? 1 : -1;
    }
    if (name == "GetSelDataEx" || name == "GetTableStructInfoEx") return 1;
    if (name == "PutPackageToDb") return 2;
    return -1;
}

/// A result text parses as XML (a method that leaves it untouched hands back what was sent).
void check_text(const std::string& text, const std::vector<BusValue>& args) {
    if (text.empty()) return;
    for (const BusValue& a : args)
        if (const std::string* sent = std::get_if<std::string>(&a); sent && *sent == text) return;
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "result.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        std::fprintf(stderr, "a result text does not parse: %s\n", text.c_str());
        std::abort();
    }
    xmlFreeDoc(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    FuzzedDataProvider in(data, size);
    const auto& methods = tabhost::methods();
    for (int calls = 0; calls < 6 && in.remaining_bytes() > 0; ++calls) {
        const tabhost::MethodInfo& m = methods[in.ConsumeIntegralInRange<std::size_t>(0, methods.size() - 1)];
        std::vector<BusValue> args;
        for (std::size_t i = 0; m.in_signature[i]; ++i) {
            if (m.in_signature[i] == 'n') args.emplace_back(in.ConsumeIntegral<std::int16_t>());
            else args.emplace_back(argument(in, m.name, m.in_names[i]));
        }
        const char* client = in.ConsumeBool() ? ":1.1" : ":1.2";
        auto out = tabhost::dispatch(*w.service, client, m.name, args);
        if (!out) continue;  // a failure answered as an error
        if (std::string(m.out_signature).size() != out->size()) std::abort();
        for (const BusValue& v : *out) {
            const std::string* s = std::get_if<std::string>(&v);
            if (s && !bus_safe(*s)) {
                std::fprintf(stderr, "%s hands back a string the bus refuses\n", m.name);
                std::abort();
            }
        }
        if (int i = text_out(m, args); i >= 0) check_text(std::get<std::string>((*out)[static_cast<std::size_t>(i)]), args);
    }
    if (in.ConsumeBool()) w.service->client_left(":1.2");
    return 0;
}
