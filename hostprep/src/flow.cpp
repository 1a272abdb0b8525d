// The hostprep dialog's actions over the PE rewrite and the file operations.
#include "hostprep/flow.h"

#include "hostprep/file_ops.h"
#include "hostprep/manifest.h"

namespace hostprep {
namespace {

using platform::fail;

// The general message, a newline, then the finding of the parser.
std::string with_finding(const char* message, const Error& e) {
    return std::string(message) + "\n" + e.message;
}

}  // namespace

Result<bool> HasManifest(const std::string& path) {
    auto bytes = read_file(path);
    // Read errors get kFileError; errors from has_manifest keep their own code, kBrokenImage.
    if (!bytes) return fail(bytes.error().message, kFileError);
    return has_manifest(*bytes);
}

Result<void> RemoveManifest(const std::string& path, std::uint16_t name) {
    // Writability is checked first, so a read-only file is reported as kNotWritable before
    // anything is parsed; errors of remove_manifest keep their codes.
    if (auto w = check_writable(path); !w) return fail(w.error().message, kNotWritable);
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error().message, kFileError);
    auto rewritten = remove_manifest(*bytes, name);
    if (!rewritten) return platform::Unexpected(rewritten.error());
    if (auto r = replace_file(path, *rewritten); !r) return fail(r.error().message, kFileError);
    return {};
}

std::string backup_name_for(const std::string& path) {
    // Replaces the last character, with all its UTF-8 continuation bytes, by "b": "acad.exe" gives
    // "acad.exb", and an empty path gives "b".
    if (path.empty()) return "b";
    std::size_t last = path.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(path[last]) & 0xC0) == 0x80) --last;
    return path.substr(0, last) + "b";
}

void PrepFlow::choose_executable() {
    auto chosen = ui_.choose_file(text::kDefaultExecutable, text::kExeFilter);
    if (!chosen) return;
    auto has = HasManifest(*chosen);
    // Only a broken image is named as such; a read error and a sound image without manifest both
    // get kNotNeeded, and path_ keeps its old value.
    if (!has && has.error().code == kBrokenImage) {
        ui_.message(with_finding(text::kNotExecutable, has.error()));
        return;
    }
    if (!has || !*has) {
        ui_.message(text::kNotNeeded);
        return;
    }
    path_ = *chosen;
}

bool PrepFlow::optimise() {
    // Failed is set first, so each early return of run_optimise leaves Failed unless it set
    // CalledOff.
    outcome_ = Outcome::Failed;
    const bool removed = run_optimise();
    if (removed) outcome_ = Outcome::Fixed;
    return removed;
}

bool PrepFlow::run_optimise() {
    // The file is checked again: it may have changed since it was chosen, and path_ may still be
    // empty.
    auto has = HasManifest(path_);
    if (!has && has.error().code == kFileError) {
        ui_.message(text::kNotFound);
        return false;
    }
    if (!has) {
        ui_.message(with_finding(text::kNotExecutable, has.error()));
        return false;
    }
    if (!*has) {
        ui_.message(text::kNotNeeded);
        return false;
    }

    std::string backup = backup_name_for(path_);
    switch (ui_.ask_backup(backup)) {
    case BackupChoice::Cancel:
        outcome_ = Outcome::CalledOff;
        return false;
    case BackupChoice::NoBackup:
        break;
    case BackupChoice::Backup:
        // Another spelling of the same file ("./acad.exe") would be overwritten by the rewrite
        // right after the copy, leaving no backup at all.
        if (backup == path_ || same_file(backup, path_)) {
            ui_.message(text::kSameAsSource);
            return false;
        }
        // An empty name is refused, and the copy must read back equal before the original is
        // touched.
        if (backup.empty() || !copy_file_verified(path_, backup)) {
            ui_.message(text::kBackupFailed);
            return false;
        }
        break;
    }

    // A failure here leaves any backup in place; the error code chooses the message.
    auto removed = RemoveManifest(path_, kApplicationManifest);
    if (removed) {
        ui_.message(text::kDone);
        return true;
    }
    switch (removed.error().code) {
    case kNotWritable: ui_.message(text::kCannotWrite); break;
    case kNoManifest: ui_.message(text::kNotNeeded); break;
    case kBrokenImage: ui_.message(with_finding(text::kNotExecutable, removed.error())); break;
    // kUnsupported and kFileError end up here, shown with the finding.
    default: ui_.message(with_finding(text::kRewriteFailed, removed.error())); break;
    }
    return false;
}

}  // namespace hostprep
