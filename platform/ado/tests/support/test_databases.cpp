// The test databases: ODBC ini files, a SQLite file and a PostgreSQL server of the test process.
#include "test_databases.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace platform::ado::testing {

namespace fs = std::filesystem;

namespace {

// Each char becomes one wchar_t as it stands, with no UTF-8 decoding.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

/// The first file that matches /usr/lib/*/odbc/NAME or /usr/lib/odbc/NAME.
std::string driver_path(const std::string& name) {
    // The error_code keeps a missing /usr/lib from throwing, and the loop then runs zero times.
    // The first match in directory order wins. An empty result later becomes the back end's skip
    // reason.
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator("/usr/lib", ec)) {
        fs::path p = dir.path() / "odbc" / name;
        if (fs::exists(p, ec)) return p.string();
    }
    fs::path p = fs::path("/usr/lib/odbc") / name;
    return fs::exists(p, ec) ? p.string() : std::string();
}

/// The folder of the newest PostgreSQL server programs, or "".
std::string postgres_bin() {
    // "Newest" is the greatest path string, so .../16/bin beats .../15/bin. A folder counts only
    // when it holds both postgres and initdb.
    std::error_code ec;
    std::string best;
    for (const auto& dir : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        fs::path p = dir.path() / "bin";
        if (fs::exists(p / "postgres", ec) && fs::exists(p / "initdb", ec) && p.string() > best) best = p.string();
    }
    return best;
}

// Binding port 0 on loopback lets the kernel pick an unused port, which getsockname reads back. It
// is 0 when bind or getsockname fails. The port is only known free at that moment.
int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool port_accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

/// The unprivileged account to run the server as when we are root.
struct Account {
    uid_t uid;
    gid_t gid;
};
// Without root, the current effective ids are used. As root, the server and initdb are run as
// nobody, since PostgreSQL refuses to run as root.
Account server_account() {
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) throw std::runtime_error("no user nobody to run the PostgreSQL server as");
    return {pw->pw_uid, pw->pw_gid};
}

/// Forks `argv` as `account`; the child dies with this process. Its output goes to `log`.
pid_t spawn_as(const Account& account, const std::vector<std::string>& argv, const fs::path& log) {
    // The parent's pid is taken before fork so the child can tell whether the parent died before
    // the death signal was armed.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    // The parent returns at once with the child's pid, or -1 when fork fails.
    if (pid != 0) return pid;
    // Append mode lets initdb and the server share one log.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
    }
    // setgid has to come before setuid, since without root the group can no longer be changed.
    // Exit code 126 marks a failed change of user.
    if (::getuid() == 0 && (::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)) ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGQUIT);  // after the change of user, which clears it
    // A parent that exited before prctl would never send the signal, so the child quits with 125.
    if (::getppid() != parent) ::_exit(125);
    std::vector<char*> args;
    // execv does no PATH search; argv[0] is the full path built from postgres_bin(). Exit code 127
    // means exec failed.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// A killed child gives 128 + signal, so SIGKILL (9) gives 137. A failed waitpid gives -1.
int wait_for(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

}  // namespace

// The child's standard output and error share one pipe, so r.out mixes both. A failed pipe returns
// the default RunResult with status -1.
RunResult run(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[1]);
        ::close(out[0]);
        // putenv changes only the child's environment after fork, and exec follows at once.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Feeding input on its own thread while this one reads output prevents a deadlock where the
    // child blocks on a full output pipe while the parent blocks writing input.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(in[1]);
    });
    RunResult r;
    char buffer[4096];
    // This reads until end-of-file, which comes once every holder of the pipe's write end has
    // closed it.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    writer.join();
    r.status = wait_for(pid);
    return r;
}

// SQLite is read straight from test.db. For psql, -X skips startup files and -A -t give the
// headerless "a|b" rows, while ON_ERROR_STOP makes the first SQL error a nonzero status. The
// password goes through PGPASSWORD.
RunResult Backend::peer(const std::string& sql) const {
    const TestDatabases& db = TestDatabases::get();
    if (name == "sqlite") return run({"sqlite3", (db.folder() / "test.db").string()}, sql);
    return run({"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                std::to_string(db.port()), "-U", TestDatabases::kUser, "postgres"},
               sql, {std::string("PGPASSWORD=") + TestDatabases::kPassword, "PGCLIENTENCODING=UTF8"});
}

// The function-local static is built on the first call and destroyed at normal exit, and its
// destructor stops the server.
TestDatabases& TestDatabases::get() {
    static TestDatabases databases;
    return databases;
}

TestDatabases::TestDatabases() {
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "tablink-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = tmpl;
    ::chmod(folder_.c_str(), 0711);  // the server's account reaches its data folder inside
    // The port is chosen before odbc.ini and the connection strings, which embed it; the server
    // binds it only later.
    port_ = free_port();

    // The ini files are written even when a driver is missing; the back end gets a skip reason
    // instead.
    std::string sqlite_driver = driver_path("libsqlite3odbc.so"), pg_driver = driver_path("psqlodbcw.so");
    write_file(folder_ / "odbcinst.ini", "[SQLite3]\nDriver=" + sqlite_driver + "\n\n[PostgreSQL Unicode]\nDriver=" +
                                             pg_driver + "\n");
    write_file(folder_ / "odbc.ini", std::string("[") + kDsn + "]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
                                         std::to_string(port_) + "\nDatabase=postgres\n\n[tablite]\nDriver=SQLite3\nDatabase=" +
                                         (folder_ / "test.db").string() + "\n");
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);

    sqlite_.name = "sqlite";
    sqlite_.connection = L"Driver=SQLite3;Database=" + wide((folder_ / "test.db").string());
    if (sqlite_driver.empty()) sqlite_.skip_reason = "the SQLite ODBC driver (libsqliteodbc) is not installed";

    postgresql_.name = "postgresql";
    // The braces are needed because the driver name contains a space.
    postgresql_.connection = L"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_wstring(port_) +
                             L";Database=postgres;UID=" + wide(kUser) + L";PWD=" + wide(kPassword);
    if (pg_driver.empty()) postgresql_.skip_reason = "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
}

// The server start is tried at most once per process. A failure becomes skip_reason, so later
// callers get the same reason without retrying.
const Backend& TestDatabases::postgresql() {
    if (!postgresql_tried_) {
        postgresql_tried_ = true;
        if (postgresql_.skip_reason.empty()) {
            try {
                start_postgresql();
            } catch (const std::exception& e) {
                postgresql_.skip_reason = e.what();
            }
        }
    }
    return postgresql_;
}

// Calling postgresql() here means that listing the back ends starts the server.
std::vector<const Backend*> TestDatabases::backends() { return {&sqlite_, &postgresql()}; }

void TestDatabases::start_postgresql() {
    std::string bin = postgres_bin();
    if (bin.empty()) throw std::runtime_error("the PostgreSQL server (postgresql) is not installed");
    Account account = server_account();
    // All server files sit inside folder_, so the destructor's remove_all removes them too.
    fs::path data = folder_ / "pg", log = folder_ / "pg.log", pwfile = folder_ / "pg.pw";
    fs::create_directories(data);
    write_file(pwfile, std::string(kPassword) + "\n");
    // As root, the data folder and password file go to the server account, and the data folder is
    // made 0700 for it. The log is created empty and handed over as well.
    if (::getuid() == 0) {
        for (const fs::path& p : {data, pwfile}) {
            if (::chown(p.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("cannot hand " + p.string() + " over");
        }
        ::chmod(data.c_str(), 0700);
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
        if (::chown(log.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("cannot hand the log over");
    }
    // initdb makes kUser the superuser with the password from pwfile and requires scram-sha-256
    // for every login. --no-sync trades durability for speed.
    pid_t init = spawn_as(account, {bin + "/initdb", "-D", data.string(), "-U", kUser, "--pwfile=" + pwfile.string(),
                                    "-A", "scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"},
                          log);
    if (wait_for(init) != 0) throw std::runtime_error("initdb failed; see " + log.string());
    server_pid_ = spawn_as(account, {bin + "/postgres", "-D", data.string(), "-p", std::to_string(port_), "-c",
                                     "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=", "-c", "fsync=off"},
                           log);
    // 300 tries × 100 ms make the 30 s of the message. Readiness needs a real query, because the
    // port can accept before logins work.
    for (int i = 0; i < 300; ++i) {
        if (port_accepts(port_) && postgresql_.peer("SELECT 1;").status == 0) return;
        int status = 0;
        // An exited server is reaped and server_pid_ is cleared so the destructor sends no signal
        // to a pid that may be reused.
        if (::waitpid(server_pid_, &status, WNOHANG) == server_pid_) {
            server_pid_ = 0;
            throw std::runtime_error("the PostgreSQL server stopped; see " + log.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the PostgreSQL server did not answer in 30 s; see " + log.string());
}

// The server is waited for before remove_all so its folder is not deleted under it. The error_code
// keeps the destructor from throwing.
TestDatabases::~TestDatabases() {
    if (server_pid_ > 0) {
        ::kill(server_pid_, SIGINT);  // fast shutdown
        wait_for(server_pid_);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

}  // namespace platform::ado::testing
