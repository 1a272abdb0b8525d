// bin/tabhost: the database service on the session bus.
//   tabhost [--regserver | --unregserver | --embedding | --automation] [--allow-folder DIR]...
//           [--result-limit BYTES]
// (switches also with '/'). --regserver writes a D-Bus service file so the bus starts tabhost on
// demand, --unregserver removes it; --embedding or --automation mean started by the bus, which ends
// the service when its last client has left; without a switch it registers and runs. Only callers
// with the service's own user id are served. The main thread reads calls and sends replies; each
// client's calls run in order on a thread of its own (workers.h), so no client waits for another.
// SIGTERM or SIGINT closes every connection and ends it.
#include "tabhost/dispatch.h"
#include "tabhost/service.h"
#include "tabhost/workers.h"

#include "tablink/report.h"

#include "platform/win/codepage.h"

#include <sdbus-c++/sdbus-c++.h>

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "RIDODAVezod.Avoredaredi";
constexpr const char* kPath = "/RIDODAVezod/Avoredaredi";
constexpr const char* kInterface = "RIDODAVezod.Avoredaredi.IZAFDADUriru";
/// Calls that run longer than this give their freed memory back to the system when they end.
constexpr std::chrono::milliseconds kLongCall{200};

struct Options {
    enum class Mode { Run, Register, Unregister, ByBus } mode = Mode::Run;
    std::vector<std::string> folders;
    std::size_t result_limit = tabhost::kDefaultResultLimit;
    bool limit_given = false;
};

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "tabhost: %s\nusage: tabhost [--regserver | --unregserver | --embedding | --automation] "
                 "[--allow-folder DIR]... [--result-limit BYTES]\n",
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
    if (options.limit_given) exec += " --result-limit " + std::to_string(options.result_limit);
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
    std::printf("tabhost: wrote %s: the bus starts %s\n", target.c_str(), exec.c_str());
    std::fflush(stdout);
    return true;
}

bool unregister_service() {
    std::error_code ec;
    bool removed = fs::remove(service_file(), ec);
    if (ec) {
        std::fprintf(stderr, "tabhost: cannot remove %s: %s\n", service_file().c_str(), ec.message().c_str());
        return false;
    }
    std::printf(removed ? "tabhost: removed %s\n" : "tabhost: %s was not there: nothing removed\n", service_file().c_str());
    return true;
}

/// The bus object: every call is admitted (the caller's user id) on the main thread, then run by
/// the caller's worker; the worker hands the result back through an eventfd that the main loop
/// polls, and the main thread sends the reply, so that only the main thread touches the bus.
/// Clients are forgotten when they leave the bus, after the calls they have queued.
class BusObject {
public:
    BusObject(sdbus::IConnection& connection, tabhost::Service& service, bool by_bus)
        : connection_(connection), service_(service), by_bus_(by_bus) {
        ready_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (ready_ < 0) throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "cannot make an eventfd");
        object_ = sdbus::createObject(connection, kPath);
        bus_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bus_->uponSignal("NameOwnerChanged")
            .onInterface("org.freedesktop.DBus")
            .call([this](const std::string& name, const std::string&, const std::string& new_owner) {
                if (new_owner.empty()) left(name);
            });
        bus_->finishRegistration();
        for (const tabhost::MethodInfo& m : tabhost::methods())
            object_->registerMethod(kInterface, m.name, m.in_signature, m.in_names, m.out_signature, m.out_names,
                                    [this, &m](sdbus::MethodCall call) { on_call(m, std::move(call)); });
        object_->finishRegistration();
    }
    ~BusObject() {
        workers_.stop(std::chrono::milliseconds::max());
        ::close(ready_);
    }
    /// True once the service, started by the bus, has lost its last client.
    bool done() const { return done_; }
    /// Readable when replies are ready to send.
    int ready_fd() const { return ready_; }
    /// Sends the replies of the calls that have ended.
    void send_replies();
    /// Abandons every client's calls (a running query stops at its next row), drops calls not
    /// started and waits up to `limit` for the running ones; false when some still run.
    bool stop(std::chrono::milliseconds limit) {
        for (const std::string& client : clients_) service_.abandon(client);
        return workers_.stop(limit);
    }

private:
    struct Finished {
        std::uint64_t id;
        platform::Result<std::vector<tabhost::BusValue>> result;
    };

    void on_call(const tabhost::MethodInfo& method, sdbus::MethodCall call);
    void left(const std::string& client);
    /// Sends `reply`; a failure to send (the caller gone, the bus refusing it) is reported and the
    /// service goes on.
    static void send(const sdbus::MethodReply& reply, const char* method);

    sdbus::IConnection& connection_;
    tabhost::Service& service_;
    bool by_bus_;
    bool done_ = false;
    int ready_ = -1;
    std::set<std::string> clients_;
    std::uint64_t next_id_ = 0;
    struct Pending {
        sdbus::MethodCall call;
        const tabhost::MethodInfo* method;
        std::string client;
    };
    // Calls waiting for their reply; touched by the main thread only, as is everything of sdbus.
    std::map<std::uint64_t, Pending> pending_;
    std::mutex finished_lock_;
    std::vector<Finished> finished_;
    std::unique_ptr<sdbus::IObject> object_;
    std::unique_ptr<sdbus::IProxy> bus_;
    tabhost::Workers workers_;  // last: its threads end before the members they use
};

void BusObject::send(const sdbus::MethodReply& reply, const char* method) {
    try {
        reply.send();
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tabhost: %s: the reply could not be sent: %s\n", method, e.getMessage().c_str());
    }
}

void BusObject::on_call(const tabhost::MethodInfo& method, sdbus::MethodCall call) {
    std::string client = call.getSender();
    clients_.insert(client);  // refused callers too, so that their leaving can end the service
    uid_t uid = 0;
    bool known = true;
    try {
        uid = call.getCredsUid();
    } catch (const sdbus::Error&) {
        known = false;
    }
    if (!known || uid != ::geteuid()) {
        std::fprintf(stderr, "tabhost: %s: refused: the caller %s %s\n", method.name, client.c_str(),
                     known ? "runs as another user" : "has no known user id");
        send(call.createErrorReply(sdbus::Error("org.freedesktop.DBus.Error.AccessDenied",
                                                known ? "tabhost serves only the user it runs as"
                                                      : "the caller's user id is unknown")),
             method.name);
        return;
    }
    std::vector<tabhost::BusValue> args;
    for (const char* t = method.in_signature; *t; ++t) {
        if (*t == 's') {
            std::string v;
            call >> v;
            args.emplace_back(std::move(v));
        } else {
            std::int16_t v = 0;
            call >> v;
            args.emplace_back(v);
        }
    }
    std::uint64_t id = next_id_++;
    pending_.emplace(id, Pending{call, &method, client});
    workers_.post(client, [this, id, client, name = method.name, args = std::move(args)] {
        const auto start = std::chrono::steady_clock::now();
        auto result = tabhost::dispatch(service_, client, name, args);
        // A long call has mostly read many rows: the memory they took goes back to the system now
        // rather than staying with this thread's arena, so that calls that leave (or are refused)
        // one after another do not pile up.
        if (std::chrono::steady_clock::now() - start > kLongCall) ::malloc_trim(0);
        {
            std::lock_guard<std::mutex> hold(finished_lock_);
            finished_.push_back({id, std::move(result)});
        }
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(ready_, &one, sizeof one);
    });
}

void BusObject::send_replies() {
    std::uint64_t count;
    [[maybe_unused]] auto got = ::read(ready_, &count, sizeof count);
    std::vector<Finished> done;
    {
        std::lock_guard<std::mutex> hold(finished_lock_);
        done.swap(finished_);
    }
    for (Finished& f : done) {
        auto it = pending_.find(f.id);
        if (it == pending_.end()) continue;
        sdbus::MethodCall call = std::move(it->second.call);
        const char* name = it->second.method->name;
        const bool gone = !clients_.count(it->second.client);
        pending_.erase(it);
        if (gone) continue;  // its caller has left: nobody to answer
        if (!f.result) {
            std::fprintf(stderr, "tabhost: %s\n", f.result.error().message.c_str());
            send(call.createErrorReply(sdbus::Error("org.freedesktop.DBus.Error.Failed", f.result.error().message)), name);
            continue;
        }
        auto reply = call.createReply();
        for (tabhost::BusValue& v : *f.result) {
            if (auto* text = std::get_if<std::string>(&v)) reply << *text;
            else reply << std::get<std::int16_t>(v);
        }
        send(reply, name);
    }
}

void BusObject::left(const std::string& client) {
    if (clients_.erase(client) == 0) return;
    // Its running query stops at the next row and its queued calls do nothing; then its
    // connections are closed on its own thread.
    service_.abandon(client);
    workers_.finish(client, [this, client] { service_.client_left(client); });
    if (by_bus_ && clients_.empty()) {
        done_ = true;
        try {
            connection_.releaseName(kName);  // new clients start a new service
        } catch (const sdbus::Error&) {
        }
    }
}

/// Serves until SIGTERM or SIGINT, or (started by the bus) until the last client has left.
int run(const Options& options, tabhost::AllowedFolders folders) {
    constexpr std::chrono::milliseconds kStopWait{5000};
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
    if (folders.temporary().empty())
        std::fprintf(stderr, "tabhost: %s: OutPackageToFile with a plain file name is refused\n",
                     folders.temporary_error().c_str());
    tabhost::Service service(std::move(folders));
    service.set_result_limit(options.result_limit);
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
            pollfd fds[3] = {{poll_data.fd, poll_data.events, 0}, {stop_fd, POLLIN, 0}, {object.ready_fd(), POLLIN, 0}};
            int wait_ms = timeout ? static_cast<int>((timeout->count() + 999) / 1000) : -1;
            if (::poll(fds, 3, wait_ms) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) break;
            if (fds[2].revents & POLLIN) object.send_replies();
        }
        // Calls still running finish first (their connections are in use); one that waits on
        // the database longer than this is left to the end of the process.
        if (!object.stop(kStopWait)) {
            std::fprintf(stderr, "tabhost: calls still running after %lld s: ending without closing their connections\n",
                         static_cast<long long>(kStopWait.count() / 1000));
            std::fflush(stderr);
            // No destructor runs past _Exit: the private folder goes here.
            std::error_code ec;
            if (!service.folders().temporary().empty()) fs::remove_all(service.folders().temporary(), ec);
            std::_Exit(0);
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
        } else if (lower == "--result-limit") {
            char* end = nullptr;
            errno = 0;
            unsigned long long bytes = ++i < argc ? std::strtoull(argv[i], &end, 10) : 0;
            if (i >= argc || end == argv[i] || *end || errno || argv[i][0] == '-' || bytes == 0 ||
                bytes > tabhost::kDefaultResultLimit)
                return usage("--result-limit needs a number of bytes from 1 to " +
                             std::to_string(tabhost::kDefaultResultLimit));
            options.result_limit = static_cast<std::size_t>(bytes);
            options.limit_given = true;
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
