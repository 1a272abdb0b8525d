#pragma once
// Databases for the data-access tests: a private odbcinst.ini and odbc.ini naming the SQLite and
// PostgreSQL drivers, a SQLite file, and a PostgreSQL server started for the test process
// (initdb in a temporary folder, 127.0.0.1 on a free port, password login, run as an
// unprivileged user when the tests run as root) and stopped when the process ends, however it
// ends. The peers (sqlite3, psql, isql) run as programs.
#include <filesystem>
#include <string>
#include <vector>

namespace platform::ado::testing {

/// The output and exit status of a program.
struct RunResult {
    int status = -1;
    std::string out;
};
/// Runs `argv` with `input` on its standard input and extra environment `env` ("NAME=value").
RunResult run(const std::vector<std::string>& argv, const std::string& input = {},
              const std::vector<std::string>& env = {});

/// One back end as the tests see it.
struct Backend {
    std::string name;            // "sqlite" or "postgresql"
    std::wstring connection;     // an ODBC driver connection string that logs in
    std::string skip_reason;     // not empty when the back end cannot run here
    /// Runs SQL text through the back end's own shell (sqlite3, psql) and returns its output:
    /// one row a line, fields separated by '|', no headings.
    RunResult peer(const std::string& sql) const;
};

/// The process's test databases, set up on first use (the ODBC ini files before anything else, so
/// call this before the first ODBC call of the process).
class TestDatabases {
public:
    static TestDatabases& get();

    const std::filesystem::path& folder() const { return folder_; }
    const Backend& sqlite() const { return sqlite_; }
    /// Starts the server on first use.
    const Backend& postgresql();
    /// Both back ends, PostgreSQL started.
    std::vector<const Backend*> backends();

    /// The PostgreSQL server's port, user and password (the superuser the tests log in as).
    int port() const { return port_; }
    static constexpr const char* kUser = "tabtest";
    static constexpr const char* kPassword = "s3cret-Pw";
    /// The data source name of odbc.ini for the PostgreSQL server ("tabpg").
    static constexpr const char* kDsn = "tabpg";

    ~TestDatabases();

private:
    TestDatabases();
    void start_postgresql();

    std::filesystem::path folder_;
    Backend sqlite_, postgresql_;
    bool postgresql_tried_ = false;
    int port_ = 0;
    int server_pid_ = 0;
};

}  // namespace platform::ado::testing
