// tablink_query CONNECTION-STRING [SQL...]: opens the connection in report mode. Without SQL it
// prints the stored connection string. Each SQL text then runs in turn: a query (one that starts
// with SELECT, WITH, VALUES, PRAGMA, SHOW or EXPLAIN) prints its heading row and its rows,
// tab-separated; any other statement runs without output. Exit status 1 at the first failure,
// whose report is on standard error.
// tablink_query CONNECTION-STRING --put FILE TABLE FIELD stores FILE in FIELD of a new row of TABLE;
// tablink_query CONNECTION-STRING --get SQL FIELD PATH writes FIELD of the query's first row to
// PATH (a path that names its folder). Exit status 1 when nothing was stored or written.
#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/report.h"
#include "tablink/value_table.h"

#include "platform/win/codepage.h"

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

bool returns_rows(const std::wstring& sql) {
    std::size_t at = 0;
    while (at < sql.size() && (std::iswspace(sql[at]) || sql[at] == L'(')) ++at;
    std::wstring word;
    while (at < sql.size() && std::iswalpha(sql[at])) word += static_cast<wchar_t>(std::towupper(sql[at++]));
    for (const wchar_t* w : {L"SELECT", L"WITH", L"VALUES", L"PRAGMA", L"SHOW", L"EXPLAIN"})
        if (word == w) return true;
    return false;
}

void print_row(const CStringArray& values) {
    std::wstring line;
    for (INT_PTR i = 0; i < values.GetSize(); ++i) line += (i ? L"\t" : L"") + std::wstring(values[i].GetString());
    std::printf("%s\n", platform::win::narrow(line).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: tablink_query CONNECTION-STRING [SQL...]\n"
                   "       tablink_query CONNECTION-STRING --put FILE TABLE FIELD\n"
                   "       tablink_query CONNECTION-STRING --get SQL FIELD PATH\n"
                   "  e.g. tablink_query 'Driver=SQLite3;Database=/tmp/demo.db' 'SELECT * FROM t'\n",
                   stderr);
        return 2;
    }
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    CZAFADORXServer server;
    std::wstring connection = platform::win::widen(argv[1]);
    if (!server.InitADOServer(connection.c_str(), /*report=*/true, /*options=*/-1)) return 1;
    if (argc == 6 && (std::string(argv[2]) == "--put" || std::string(argv[2]) == "--get")) {
        CZAFPackageDbOper oper;
        oper.SetDbSrv(&server);
        CString a(platform::win::widen(argv[3]).c_str()), b(platform::win::widen(argv[4]).c_str()),
            c(platform::win::widen(argv[5]).c_str());
        if (std::string(argv[2]) == "--put") {
            CZAFValueTable none;
            return oper.PutPackageToDb(a, b, c, none) ? 0 : 1;
        }
        return oper.OutPackageToFile(c, a, b, /*choose_place=*/1) ? 0 : 1;
    }
    if (argc == 2) {
        CString stored;
        server.GetConnection(stored);
        std::printf("%s\n", platform::win::narrow(stored.GetString()).c_str());
        return 0;
    }
    for (int i = 2; i < argc; ++i) {
        std::wstring sql = platform::win::widen(argv[i]);
        if (!returns_rows(sql)) {
            if (!server.ExecuteSQL(sql.c_str())) return 1;
            continue;
        }
        CZAFValueTable table;
        if (server.GetSelData(sql.c_str(), table, /*headings=*/1) < 0) {
            std::fprintf(stderr, "tablink_query: stopped at: %s\n", argv[i]);
            return 1;
        }
        CStringArray values;
        table.GetLableRecord(values);
        print_row(values);
        for (int r = 0; r < table.GetTableLogicSize(); ++r) {
            table.GetValueRecord(r, values);
            print_row(values);
        }
    }
    return 0;
}
