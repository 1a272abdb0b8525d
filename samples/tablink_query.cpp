// tablink_query CONNECTION-STRING: opens the connection in report mode and prints the stored
// connection string (exit status 0), or prints the report on standard error (exit status 1).
#include "tablink/ado_server.h"
#include "tablink/report.h"

#include "platform/win/codepage.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tablink_query CONNECTION-STRING\n"
                   "  e.g. tablink_query 'Driver=SQLite3;Database=/tmp/demo.db'\n",
                   stderr);
        return 2;
    }
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    CZAFADORXServer server;
    std::wstring connection = platform::win::widen(argv[1]);
    if (!server.InitADOServer(connection.c_str(), /*report=*/true, /*options=*/-1)) return 1;
    CString stored;
    server.GetConnection(stored);
    std::printf("%s\n", platform::win::narrow(stored.GetString()).c_str());
    return 0;
}
