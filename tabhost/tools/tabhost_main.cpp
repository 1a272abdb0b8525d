// bin/tabhost: the database service on the session bus.
//   tabhost [--regserver | --unregserver | --embedding | --automation] [--allow-folder DIR]...
// (switches also with '/'). --regserver writes a D-Bus service file so the bus starts tabhost on
// demand, --unregserver removes it; --embedding or --automation mean started by the bus, which ends
// the service when its last client has left; without a switch it registers and runs. Only callers
// with the service's own user id are served. One thread serves the calls in order; SIGTERM or
// SIGINT closes every connection and ends it.
#include "tabhost/service.h"

#include "tablink/report.h"

#include "platform/win/codepage.h"

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "RIDODAVezod.Avoredaredi";
constexpr const char* kPath = "/RIDODAVezod/Avoredaredi";
constexpr const char* kInterface = "RIDODAVezod.Avoredaredi.IZAFDADUriru";

struct Options {
    enum class Mode { Run, Register, Unregister, ByBus } mode = Mode::Run;
    std::vector<std::string> folders;
};

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "tabhost: %s\nusage: tabhost [--regserver | --unregserver | --embedding | --automation] "
                 "[--allow-folder DIR]...\n",
                 why.c_str());
    return 2;
}

/// The folder of session service files: $XDG_DATA_HOME/dbus-1/services, else ~/.local/share/...
fs::path services_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return fs::path(data) / "dbus-1" / "services";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".local" / "share" / "dbus-1" / "services";
}

fs::path service_file() { return services_folder() / (std::string(kName) + ".service"); }

/// `arg` in single quotes for the service file's Exec line ("'\''" for a quote inside).
std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// Writes the service file through a temporary file renamed over it; false with a message.
bool register_service(const Options& options) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "tabhost: cannot find its own program: %s\n", ec.message().c_str());
        return false;
    }
    std::string exec = quoted(self.string()) + " --embedding";
    for (const std::string& f : options.folders) exec += " --allow-folder " + quoted(fs::canonical(f, ec).string());
    fs::path target = service_file();
    fs::create_directories(target.parent_path(), ec);
    fs::path temp = target;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "[D-BUS Service]\nName=" << kName << "\nExec=" << exec << "\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "tabhost: cannot write %s\n", temp.c_str());
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "tabhost: cannot write %s: %s\n", target.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool unregister_service() {
    std::error_code ec;
    fs::remove(service_file(), ec);
    if (ec) std::fprintf(stderr, "tabhost: cannot remove %s: %s\n", service_file().c_str(), ec.message().c_str());
    return !ec;
}

CString wide(const std::string& s) { return CString(platform::win::widen(s).c_str()); }
std::string utf8(const CString& s) { return platform::win::narrow(s.GetString()); }

/// The bus object: every call is admitted (the caller's user id), served by the service and any
/// escaping failure answered as a D-Bus error; clients are forgotten when they leave the bus.
class BusObject {
public:
    BusObject(sdbus::IConnection& connection, tabhost::Service& service, bool by_bus)
        : connection_(connection), service_(service), by_bus_(by_bus) {
        object_ = sdbus::createObject(connection, kPath);
        bus_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bus_->uponSignal("NameOwnerChanged")
            .onInterface("org.freedesktop.DBus")
            .call([this](const std::string& name, const std::string&, const std::string& new_owner) {
                if (new_owner.empty()) left(name);
            });
        bus_->finishRegistration();
        add_methods();
        object_->finishRegistration();
    }
    /// True once the service, started by the bus, has lost its last client.
    bool done() const { return done_; }

private:
    /// The caller, when it may be served; else the call is refused with AccessDenied.
    std::string admit() {
        const sdbus::Message* call = object_->getCurrentlyProcessedMessage();
        if (!call) throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "no call in progress");
        std::string client = call->getSender();
        clients_.insert(client);  // refused callers too, so that their leaving can end the service
        uid_t uid;
        try {
            uid = call->getCredsUid();
        } catch (const sdbus::Error&) {
            throw sdbus::Error("org.freedesktop.DBus.Error.AccessDenied", "the caller's user id is unknown");
        }
        if (uid != ::geteuid())
            throw sdbus::Error("org.freedesktop.DBus.Error.AccessDenied", "tabhost serves only the user it runs as");
        return client;
    }

    /// Runs `step` for the admitted caller; a failure escaping it becomes a D-Bus error.
    template <class Step>
    auto serve(Step step) {
        std::string client = admit();
        try {
            return step(client);
        } catch (const sdbus::Error&) {
            throw;
        } catch (const std::exception& e) {
            throw sdbus::Error("org.freedesktop.DBus.Error.Failed", std::string("the operation failed: ") + e.what());
        } catch (...) {
            throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "the operation failed");
        }
    }

    void left(const std::string& client) {
        if (clients_.erase(client) == 0) return;
        service_.client_left(client);
        if (by_bus_ && clients_.empty()) {
            done_ = true;
            try {
                connection_.releaseName(kName);  // new clients start a new service
            } catch (const sdbus::Error&) {
            }
        }
    }

    void add_methods();
    /// A method of a key and one text giving a short and the result text in bstrXmlRes.
    using TextMethod = std::int16_t (tabhost::Service::*)(const std::string&, const CString&, const CString&, CString&);
    void add_text_method(const char* name, const char* text_name, TextMethod method);

    sdbus::IConnection& connection_;
    tabhost::Service& service_;
    bool by_bus_;
    bool done_ = false;
    std::set<std::string> clients_;
    std::unique_ptr<sdbus::IObject> object_;
    std::unique_ptr<sdbus::IProxy> bus_;
};

using Short = std::int16_t;
using S = const std::string&;

void BusObject::add_text_method(const char* name, const char* text_name, TextMethod method) {
    object_->registerMethod(name).onInterface(kInterface)
        .withInputParamNames("sMdb", text_name, "bstrXmlRes").withOutputParamNames("result", "bstrXmlRes")
        .implementedAs([this, method](S sMdb, S text, S xml) -> std::tuple<Short, std::string> {
            return serve([&](S c) {
                CString out = wide(xml);
                Short r = (service_.*method)(c, wide(sMdb), wide(text), out);
                return std::tuple<Short, std::string>(r, utf8(out));
            });
        });
}

void BusObject::add_methods() {
    tabhost::Service& sv = service_;
    auto& o = *object_;
    o.registerMethod("InitADOServer").onInterface(kInterface).withInputParamNames("sMdb").withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb) -> Short { return serve([&](S c) { return sv.InitADOServer(c, wide(sMdb)); }); });
    o.registerMethod("IsDatabaseOpen").onInterface(kInterface).withInputParamNames("sMdb").withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb) -> Short { return serve([&](S c) { return sv.IsDatabaseOpen(c, wide(sMdb)); }); });
    o.registerMethod("GetDatabase").onInterface(kInterface).withInputParamNames("sMdb").withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb) -> std::string {
            return serve([&](S c) { return utf8(sv.GetDatabase(c, wide(sMdb))); });
        });
    o.registerMethod("SetDatabase").onInterface(kInterface).withInputParamNames("sMdb", "bstrDatabase")
        .implementedAs([this, &sv](S sMdb, S bstrDatabase) {
            serve([&](S c) { sv.SetDatabase(c, wide(sMdb), wide(bstrDatabase)); });
        });
    o.registerMethod("GetTableNameArray").onInterface(kInterface)
        .withInputParamNames("sMdb", "pszarTables", "pszTableType").withOutputParamNames("pszarTables")
        .implementedAs([this, &sv](S sMdb, S pszarTables, S pszTableType) -> std::string {
            return serve([&](S c) {
                CString out = wide(pszarTables);
                sv.GetTableNameArray(c, wide(sMdb), out, wide(pszTableType));
                return utf8(out);
            });
        });
    o.registerMethod("IsSelEmpty").onInterface(kInterface).withInputParamNames("sMdb", "pszStrSQL")
        .withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb, S sql) -> Short { return serve([&](S c) { return sv.IsSelEmpty(c, wide(sMdb), wide(sql)); }); });
    o.registerMethod("ExecuteSQL").onInterface(kInterface).withInputParamNames("sMdb", "pszStrSQL")
        .withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb, S sql) -> Short { return serve([&](S c) { return sv.ExecuteSQL(c, wide(sMdb), wide(sql)); }); });
    o.registerMethod("GetSelData").onInterface(kInterface)
        .withInputParamNames("sMdb", "pszStrSQL", "bstrXmlRes", "nMethordId", "bUpdateLable")
        .withOutputParamNames("result", "bstrXmlRes")
        .implementedAs([this, &sv](S sMdb, S sql, S xml, Short method, Short headings) -> std::tuple<Short, std::string> {
            return serve([&](S c) {
                CString out = wide(xml);
                Short r = sv.GetSelData(c, wide(sMdb), wide(sql), out, method, headings);
                return std::tuple<Short, std::string>(r, utf8(out));
            });
        });
    o.registerMethod("Colse").onInterface(kInterface).withInputParamNames("sMdb")
        .implementedAs([this, &sv](S sMdb) { serve([&](S c) { sv.Colse(c, wide(sMdb)); }); });
    add_text_method("GetTableStructInfoEx", "pszTableName", &tabhost::Service::GetTableStructInfoEx);
    add_text_method("GetSelDataEx", "pszStrSQL", &tabhost::Service::GetSelDataEx);
    o.registerMethod("CreateOLEDBTable").onInterface(kInterface)
        .withInputParamNames("sMdb", "pszTableName", "pszFields", "pszDbName").withOutputParamNames("result")
        .implementedAs([this, &sv](S sMdb, S table, S fields, S db) -> Short {
            return serve([&](S c) { return sv.CreateOLEDBTable(c, wide(sMdb), wide(table), wide(fields), wide(db)); });
        });
    o.registerMethod("GetConnection").onInterface(kInterface).withInputParamNames("sMdb", "bstrConnectRes")
        .withOutputParamNames("result", "bstrConnectRes")
        .implementedAs([this, &sv](S sMdb, S res) -> std::tuple<Short, std::string> {
            return serve([&](S c) {
                CString out = wide(res);
                Short r = sv.GetConnection(c, wide(sMdb), out);
                return std::tuple<Short, std::string>(r, utf8(out));
            });
        });
    o.registerMethod("BeginTrans").onInterface(kInterface).withInputParamNames("sMdb")
        .implementedAs([this, &sv](S sMdb) { serve([&](S c) { sv.BeginTrans(c, wide(sMdb)); }); });
    o.registerMethod("RollbackTrans").onInterface(kInterface).withInputParamNames("sMdb")
        .implementedAs([this, &sv](S sMdb) { serve([&](S c) { sv.RollbackTrans(c, wide(sMdb)); }); });
    o.registerMethod("CommitTrans").onInterface(kInterface).withInputParamNames("sMdb")
        .implementedAs([this, &sv](S sMdb) { serve([&](S c) { sv.CommitTrans(c, wide(sMdb)); }); });
    o.registerMethod("PutPackageToDb").onInterface(kInterface)
        .withInputParamNames("sMdb", "bstrFileName", "pszTableName", "pszFieldName", "bstrXmlRes")
        .withOutputParamNames("result", "bstrFileName", "bstrXmlRes")
        .implementedAs([this, &sv](S sMdb, S file, S table, S field, S xml) -> std::tuple<Short, std::string, std::string> {
            return serve([&](S c) {
                CString f = wide(file), out = wide(xml);
                Short r = sv.PutPackageToDb(c, wide(sMdb), f, wide(table), wide(field), out);
                return std::tuple<Short, std::string, std::string>(r, utf8(f), utf8(out));
            });
        });
    o.registerMethod("OutPackageToFile").onInterface(kInterface)
        .withInputParamNames("sMdb", "bstrFileName", "pszStrSQL", "pszFieldName", "nChoosePlace")
        .withOutputParamNames("result", "bstrFileName")
        .implementedAs([this, &sv](S sMdb, S file, S sql, S field, Short place) -> std::tuple<Short, std::string> {
            return serve([&](S c) {
                CString f = wide(file);
                Short r = sv.OutPackageToFile(c, wide(sMdb), f, wide(sql), wide(field), place);
                return std::tuple<Short, std::string>(r, utf8(f));
            });
        });
}

/// Serves until SIGTERM or SIGINT, or (started by the bus) until the last client has left.
int run(const Options& options, tabhost::AllowedFolders folders) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    int stop_fd = ::signalfd(-1, &stops, SFD_CLOEXEC);
    if (stop_fd < 0) {
        std::perror("tabhost: signalfd");
        return 1;
    }
    bool by_bus = options.mode == Options::Mode::ByBus;
    // Started by the bus: the bus that started it.
    if (const char* starter = std::getenv("DBUS_STARTER_ADDRESS"); by_bus && starter && *starter)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", starter, 1);
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    tabhost::Service service(std::move(folders));
    try {
        auto connection = sdbus::createSessionBusConnection();
        BusObject object(*connection, service, by_bus);
        connection->requestName(kName);
        while (!object.done()) {
            while (!object.done() && connection->processPendingRequest()) {
            }
            if (object.done()) break;
            auto poll_data = connection->getEventLoopPollData();
            auto timeout = poll_data.getRelativeTimeout();
            pollfd fds[2] = {{poll_data.fd, poll_data.events, 0}, {stop_fd, POLLIN, 0}};
            int wait_ms = timeout ? static_cast<int>((timeout->count() + 999) / 1000) : -1;
            if (::poll(fds, 2, wait_ms) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) break;
        }
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tabhost: %s\n", e.getMessage().c_str());
        service.close_all();
        return 1;
    }
    service.close_all();
    ::close(stop_fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool mode_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!a.empty() && a[0] == '/') a = "--" + a.substr(1);
        std::string lower;
        for (char c : a) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Options::Mode mode;
        if (lower == "--regserver") mode = Options::Mode::Register;
        else if (lower == "--unregserver") mode = Options::Mode::Unregister;
        else if (lower == "--embedding" || lower == "--automation") mode = Options::Mode::ByBus;
        else if (lower == "--allow-folder") {
            if (++i >= argc) return usage("--allow-folder needs a folder");
            options.folders.push_back(argv[i]);
            continue;
        } else return usage("unknown argument " + std::string(argv[i]));
        if (mode_given && mode != options.mode) return usage("more than one of the switches");
        options.mode = mode;
        mode_given = true;
    }
    tabhost::AllowedFolders folders;
    for (const std::string& f : options.folders)
        if (!folders.allow(f)) return usage("not a folder: " + f);
    switch (options.mode) {
    case Options::Mode::Register:
        return register_service(options) ? 0 : 1;
    case Options::Mode::Unregister:
        return unregister_service() ? 0 : 1;
    case Options::Mode::Run:
        if (!register_service(options)) return 1;
        [[fallthrough]];
    case Options::Mode::ByBus:
        return run(options, std::move(folders));
    }
    return 1;
}
