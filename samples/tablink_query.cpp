// tablink_query: opens a connection string through tablink in report mode and runs SQL texts on it,
// prints results as tab-separated lines, and stores files in tables or writes them back (see
// kUsage). Exit status 0, 1 at the first failure (its report and reason on standard error), 2 for
// a bad command line.
#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/report.h"
#include "tablink/value_table.h"

#include "platform/ado/ado.h"
#include "platform/win/codepage.h"
#include "tabhost/passwords.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The help text: printed on standard output for --help, and on standard error after every
// command-line error. escaped() and cell() carry out its rules on escaping.
const char kUsage[] =
    "usage: tablink_query CONNECTION-STRING [SQL...]\n"
    "       tablink_query CONNECTION-STRING --put FILE TABLE FIELD\n"
    "       tablink_query CONNECTION-STRING --get SQL FIELD PATH\n"
    "       tablink_query --help\n"
    "\n"
    "Opens CONNECTION-STRING (an ODBC connection string, e.g. 'Driver=SQLite3;Database=/tmp/demo.db').\n"
    "Without SQL it prints the connection string, its passwords shown as ***. Each SQL text then runs\n"
    "in turn; a statement that returns a result set (SELECT, TABLE t, INSERT ... RETURNING ...) prints\n"
    "its field names and its rows, one line each, fields separated by a tab. A NULL value prints as\n"
    "NULL, the text NULL as \\NULL, a byte value as \\x and its bytes in hexadecimal; in texts a\n"
    "backslash, tab, newline and carriage return print as \\\\, \\t, \\n and \\r. Texts are trimmed at\n"
    "both ends as tablink hands them to its callers.\n"
    "\n"
    "--put stores FILE in FIELD of a new row of TABLE. --get runs SQL and writes FIELD of its first row\n"
    "to PATH (in the current folder when PATH names none; replaced only when the new file is complete).\n"
    "\n"
    "Exit status: 0 when everything ran; 1 at the first failure, which stops the run (the database's\n"
    "report and the reason on standard error); 2 for a bad command line.\n";

// Prints the reason, then the whole usage, and gives 2, the exit status main returns for every bad
// command line.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "tablink_query: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Every message of this program goes to standard error with the program's name in front, so
// standard output holds only results.
void say(const std::string& line) { std::fprintf(stderr, "tablink_query: %s\n", line.c_str()); }

std::string utf8(const std::wstring& text) { return platform::win::narrow(text); }
std::wstring wide(const char* text) { return platform::win::widen(text); }

/// A text as one field of a line: backslash, tab, newline and carriage return escaped.
std::string escaped(const wchar_t* text, std::size_t length) {
    // Escapes are built on the wide text and converted to UTF-8 once, at the end: 'a', tab, 'b'
    // prints as the four characters a\tb, so a value can no longer split a line into fields.
    std::wstring out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        switch (wchar_t c = text[i]) {
        case L'\\': out += L"\\\\"; break;
        case L'\t': out += L"\\t"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        default: out += c;
        }
    }
    return utf8(out);
}

/// One value as printed: NULL, \NULL for the text NULL, \x... for bytes, else the escaped text.
std::string cell(const _variant_t& value) {
    // VT_EMPTY prints as NULL too, so a missing value and a database NULL look the same.
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "NULL";
    CString text;
    // Only values that VariantToText cannot turn into text reach the byte and error paths below; a
    // negative result marks that case.
    if (VariantToText(value, text) < 0) {
        if (value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
            // The bounds start at lo 0 and hi -1, so if either call fails, hi - lo is -1 and no
            // byte is printed, giving just \x.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(value.parray, 1, &lo);
            SafeArrayGetUBound(value.parray, 1, &hi);
            const auto* bytes = static_cast<const unsigned char*>(value.parray->pvData);
            std::string out = "\\x";
            static const char kHex[] = "0123456789abcdef";
            // One pair of lower-case hex digits per byte, high half first: the bytes 0x01 0xA7
            // print as \x01a7.
            for (LONG i = 0; i <= hi - lo; ++i) {
                out += kHex[bytes[i] >> 4];
                out += kHex[bytes[i] & 15];
            }
            return out;
        }
        // Any other value without a text form becomes an error. The description is set as the
        // thread's error info and fetched back, so the thrown _com_error carries it, and main
        // prints it and stops.
        platform::com::report_error(DISP_E_TYPEMISMATCH, L"tablink_query", L"a value has no text form");
        IErrorInfo* info = nullptr;
        GetErrorInfo(0, &info);
        throw _com_error(DISP_E_TYPEMISMATCH, info);
    }
    // Only the exact text NULL is marked. A text \NULL is escaped to \\NULL, so neither can be
    // mistaken for a NULL value.
    if (text == L"NULL") return "\\NULL";
    return escaped(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

/// The ADO connection under the connection object (null when there is none).
_ConnectionPtr connection_of(CZAFADORXServer& server) {
    IDispatch* dispatch = server.GetConnectionPtr();
    if (!dispatch) return nullptr;
    _ConnectionPtr connection;
    // The dispatch reference is released whether or not the query succeeds; on success the
    // _ConnectionPtr keeps the reference QueryInterface added.
    HRESULT hr = dispatch->QueryInterface(_Connection::iid, reinterpret_cast<void**>(&connection));
    dispatch->Release();
    if (FAILED(hr)) return nullptr;
    return connection;
}

/// Runs one SQL text and prints its result set, if it returns one. Throws _com_error.
void run(_Connection* connection, const std::wstring& sql) {
    _RecordsetPtr rs = connection->Execute(_bstr_t(sql.c_str()), nullptr, adCmdText);
    // Statements such as UPDATE give no recordset or a closed one; then nothing is printed, not
    // even a heading line.
    if (!rs || rs->GetState() != adStateOpen) return;  // no result set: nothing to print
    FieldsPtr fields = rs->GetFields();
    LONG count = fields->GetCount();
    std::string line;
    // The heading line uses the same escaping as the values, and a tab goes before every field but
    // the first.
    for (LONG i = 0; i < count; ++i) {
        CString name;
        _bstr_t n = fields->GetItem(_variant_t(i))->GetName();
        BstrToText(n.GetBSTR(), name);
        line += (i ? "\t" : "") + escaped(name.GetString(), static_cast<std::size_t>(name.GetLength()));
    }
    std::printf("%s\n", line.c_str());
    // A cell that throws leaves the rows already printed on standard output; the exception goes up
    // to main, which stops the run.
    while (!rs->GetEOF()) {
        line.clear();
        for (LONG i = 0; i < count; ++i) line += (i ? "\t" : "") + cell(fields->GetItem(_variant_t(i))->GetValue());
        std::printf("%s\n", line.c_str());
        rs->MoveNext();
    }
    rs->Close();
}

/// Why `path` cannot be read as a file to store, or "" when it can.
std::string unreadable(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a readable regular file passes. Each check returns
    // the first reason found, with strerror giving the system's text.
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

/// Why no file can be written at `path`, or "" when it can.
std::string unwritable(const std::string& path) {
    // The folder is everything up to and including the last '/': "out/a.bin" gives "out/" and "/a"
    // gives "/". With no '/', rfind gives npos, npos + 1 is 0, and the empty folder becomes ".".
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return "the folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "the folder " + folder + " is not a folder";
    // Creating a file in a folder needs both write and search permission on that folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + ": " + std::strerror(errno);
    // An existing non-folder at the path is not refused here; only a folder there is.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
    return {};
}

// Returns main's exit status and passes an empty value table. The message points back to any
// report of the database printed before it.
int put(CZAFADORXServer& server, const char* file, const char* table, const char* field) {
    CZAFPackageDbOper oper;
    oper.SetDbSrv(&server);
    CString path(wide(file).c_str());
    CZAFValueTable none;
    if (oper.PutPackageToDb(path, CString(wide(table).c_str()), CString(wide(field).c_str()), none)) return 0;
    say(std::string("--put: ") + file + " was not stored in field " + field + " of table " + table +
        " (the database's report, if it gave one, is above)");
    return 1;
}

int get(CZAFADORXServer& server, const char* sql, const char* field, std::string path) {
    CZAFPackageDbOper oper;
    oper.SetDbSrv(&server);
    CString file(wide(path.c_str()).c_str());
    // choose_place 1 hands the path over as given; main has already made it name a folder.
    if (oper.OutPackageToFile(file, CString(wide(sql).c_str()), CString(wide(field).c_str()), /*choose_place=*/1))
        return 0;
    say("--get: nothing written to " + path + ": the query gave no row, field " + field +
        " of its first row is NULL or empty, or the file could not be written (a report of the database, if any, "
        "is above)");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is checked in order (help, unknown option, argument count, then the files),
    // all before any connection is made.
    if (argc < 2) return usage_error("no connection string");
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A first argument starting with '-', other than the help options, is an unknown option and is
    // not taken as a connection string.
    if (!first.empty() && first[0] == '-') return usage_error("unknown option " + first);
    // --put and --get are recognised only right after the connection string; anywhere else they
    // are run as SQL texts.
    const bool put_file = argc > 2 && std::string(argv[2]) == "--put";
    const bool get_file = argc > 2 && std::string(argv[2]) == "--get";
    // Six arguments: the program, the connection string, the option and its three values.
    if ((put_file || get_file) && argc != 6) return usage_error(std::string(argv[2]) + " takes three arguments");

    // What can be checked before connecting is checked first, naming the file and the reason.
    std::string get_path;
    if (put_file) {
        if (std::string why = unreadable(argv[3]); !why.empty()) {
            say(std::string("--put: cannot read ") + argv[3] + ": " + why);
            return 1;
        }
    }
    if (get_file) {
        get_path = argv[5];
        // A bare name such as out.bin becomes ./out.bin, so unwritable() checks the current folder
        // and the file is written there.
        if (get_path.find('/') == std::string::npos) get_path = "./" + get_path;  // no folder picker here
        if (std::string why = unwritable(get_path); !why.empty()) {
            say("--get: cannot write " + std::string(argv[5]) + ": " + why);
            return 1;
        }
    }

    // Set before the connection object is made, so tablink's reports, including a failure of
    // InitADOServer, go to standard error.
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    CZAFADORXServer server;
    // On failure tablink has already printed its report; main adds nothing and gives 1.
    if (!server.InitADOServer(wide(argv[1]).c_str(), /*report=*/true, /*options=*/-1)) return 1;
    if (put_file) return put(server, argv[3], argv[4], argv[5]);
    if (get_file) return get(server, argv[3], argv[4], get_path);
    // With no SQL texts, the stored connection string is printed with its passwords masked, and no
    // SQL runs.
    if (argc == 2) {
        CString stored;
        server.GetConnection(stored);
        std::printf("%s\n", utf8(tabhost::mask_passwords(stored).GetString()).c_str());
        return 0;
    }
    _ConnectionPtr connection = connection_of(server);
    if (!connection) {
        say("the connection object holds no connection");
        return 1;
    }
    // Texts run in command-line order; the first failure stops the run, so later texts never run.
    for (int i = 2; i < argc; ++i) {
        try {
            run(connection.GetInterfacePtr(), wide(argv[i]));
            // Flushed after each text so its lines appear before anything a later text writes to
            // standard error.
            std::fflush(stdout);
        } catch (const _com_error& e) {
            // Rows already printed are flushed before the report, so the failing text's partial
            // output comes first.
            std::fflush(stdout);
            tablink::show_message(tablink::format_com_error(e));
            say(std::string("stopped at: ") + argv[i]);
            return 1;
        }
    }
    return 0;
}
