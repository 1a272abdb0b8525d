#pragma once
// For tests that must see files as another user does, whoever runs the suite and wherever the
// checkout lies (CI runs as root in a fresh clone, possibly inside a folder only its owner may
// enter): a fresh folder that every user can reach, and a child process that runs as an
// unprivileged user when the suite runs as root, so that file permissions bind as they bind users.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace platform::testing {

/// A fresh folder under the system's temporary folder that every user may enter and read (0755),
/// whatever folder the build tree lies in; removed with its content when it goes.
class SharedFolder {
public:
    explicit SharedFolder(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) {
            path_ = tmpl;
            ::chmod(path_.c_str(), 0755);
        }
    }
    ~SharedFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    /// The folder; empty when it could not be made.
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    /// Makes the folder `relative` inside (with its parents), each one 0755 whatever the umask.
    std::filesystem::path make_dir(const std::filesystem::path& relative) const {
        std::filesystem::path at = path_;
        for (const auto& part : relative) {
            at /= part;
            std::error_code ec;
            std::filesystem::create_directory(at, ec);
            ::chmod(at.c_str(), 0755);
        }
        return at;
    }

private:
    std::filesystem::path path_;
};

/// The exit status of run_as_ordinary_user when the child could not become an unprivileged user.
inline constexpr int kNoOrdinaryUser = 125;

/// Runs `work` in a forked child and returns its exit status (what `work` returns, 0 to 124). When
/// this process is root, the child first becomes the user "nobody" (its group, no supplementary
/// groups); otherwise it runs as this user. kNoOrdinaryUser when the change of user failed, -1 when
/// the child could not start or did not exit normally. The child ends with _exit: it runs no
/// destructors or exit handlers of the test process.
inline int run_as_ordinary_user(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            const uid_t uid = pw ? pw->pw_uid : 65534;
            const gid_t gid = pw ? pw->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0)
                ::_exit(kNoOrdinaryUser);
        }
        int status = 1;
        try {
            status = work();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace platform::testing
