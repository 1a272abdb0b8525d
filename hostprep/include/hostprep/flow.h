#pragma once
// What the hostprep dialog does, apart from how it asks: choosing the executable and removing its
// manifest after an optional, verified backup. The questions go through `PrepUi`, which the real
// dialogs implement and tests script.
#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hostprep {

/// Texts shown to the user (UTF-8).
namespace text {
inline constexpr const char* kDefaultExecutable = "acad.exe";
inline constexpr const char* kExeFilter = "*.exe|*.exe|";
inline constexpr const char* kNotNeeded = "该EXE文件不需要优化!";
inline constexpr const char* kNotFound = "找不到该EXE文件!";
inline constexpr const char* kSameAsSource = "备份文件名不能与源文件相同,未进行优化!";
inline constexpr const char* kBackupFailed = "备份失败,未进行优化!";
inline constexpr const char* kDone = "优化成功!";
inline constexpr const char* kCannotWrite = "未能优化，优化前请关闭该EXE程序!";
/// Ours: a file that is not a readable executable. The reader's finding follows on a new line.
inline constexpr const char* kNotExecutable = "该文件不是有效的EXE文件!";
/// Ours: a rewrite that failed for another reason than write access. The finding follows.
inline constexpr const char* kRewriteFailed = "未能优化,该EXE文件未作改动!";
}  // namespace text

/// How the backup question ended.
enum class BackupChoice {
    Backup,    ///< "备份" with the (possibly edited) name
    NoBackup,  ///< the button "不备份"
    Cancel,    ///< Escape or the close box: the whole operation is called off
};

/// The questions the flow asks. Implemented by the dialogs, and by scripted fakes in tests.
class PrepUi {
public:
    virtual ~PrepUi() = default;
    /// The standard Open dialog with `initial_name` and `filter` ("text|pattern|"); nullopt when
    /// the user cancels.
    virtual std::optional<std::string> choose_file(const std::string& initial_name,
                                                   const std::string& filter) = 0;
    /// The backup dialog. `name` holds the proposed name and receives the edited one.
    virtual BackupChoice ask_backup(std::string& name) = 0;
    /// A message box with an empty caption and an OK button.
    virtual void message(const std::string& text) = 0;
};

/// Error codes of `RemoveManifest` beyond those of `remove_manifest`.
enum PrepErrorCode : int {
    kNotWritable = 10,  ///< the file cannot be opened for writing or is read-only
    kFileError = 11,    ///< reading the file or writing its replacement failed
};

/// Whether the file at `path` is an executable with manifest resource 1 (any language). Fails when
/// the file cannot be read, or is not a readable executable (error code kBrokenImage).
[[nodiscard]] Result<bool> HasManifest(const std::string& path);

/// Removes manifest resource `name` (every language) from the file at `path`, replacing the file
/// only when the new content is complete. Fails, leaving the file untouched, when it may not be
/// written (kNotWritable), has no such manifest, or cannot be read or rewritten.
[[nodiscard]] Result<void> RemoveManifest(const std::string& path, std::uint16_t name);

/// The proposed backup name: `path` with its last character replaced by 'b' ("acad.exe" gives
/// "acad.exb"). A multi-byte UTF-8 character counts as one.
[[nodiscard]] std::string backup_name_for(const std::string& path);

/// How the latest press of "执行优化" ended.
enum class Outcome {
    NotTried,   ///< the button was never pressed
    Fixed,      ///< the manifest was removed
    CalledOff,  ///< the user closed the backup dialog: nothing was meant to change
    Failed,     ///< a message said why the executable was not changed
};

/// The main dialog's state and its two actions.
class PrepFlow {
public:
    explicit PrepFlow(PrepUi& ui, std::string path = text::kDefaultExecutable)
        : ui_(ui), path_(std::move(path)) {}

    [[nodiscard]] const std::string& path() const { return path_; }

    /// Button "选择EXE": ask for a file; take it when it has a manifest, else say why and keep
    /// the current path.
    void choose_executable();

    /// Button "执行优化": check the file, ask about a backup, make it, remove the manifest, and
    /// report. Returns true when the manifest was removed.
    bool optimise();

    /// How the latest `optimise` ended (the program's exit status follows it).
    [[nodiscard]] Outcome outcome() const { return outcome_; }

private:
    bool run_optimise();

    PrepUi& ui_;
    std::string path_;
    Outcome outcome_ = Outcome::NotTried;
};

}  // namespace hostprep
