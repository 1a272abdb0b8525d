#pragma once
// Files for the plug-ins that keep their texts in the ANSI code page (GBK): folder listings by
// pattern, the file dialog, unique temporary files and the parts of a path. Paths are converted
// to the file system's UTF-8 here and back to GBK for the caller.
#include "nexcore/acstring.h"

namespace VskExport {
/// Appends to `names` a heap copy (StrNew) of the name, without its folder, of every file of the
/// folder of `pattern` (up to its last "/" or "\\"; the current folder when it has none) whose
/// name matches the pattern's last part: "*" any run of characters, "?" one character, letters
/// without regard to case ("*.jpg" finds "b.JPG"). Names are appended in byte order of their
/// UTF-8 form; folders and files whose names GBK cannot hold are left out. `flags` and `reserved`
/// are 0. Returns the number of names appended (0 also for a folder that cannot be read).
int FindFiles(const char* pattern, TDPtrList<char>& names, int flags = 0, int reserved = 0);

/// The file dialog of the framework (a script or the terminal answers it): `mode` 0 opens an
/// existing file, 1 names a file to save (asking before an existing one is replaced); `ext` is
/// the default extension without its dot (several separated by ";", "qpf;dbf": the filter shows
/// them all and the first is the default), `title` the dialog's title. RTNORM with the chosen
/// path in `path`, RTCAN when the dialog is cancelled (`path` unchanged).
int GetFileDia(int mode, const char* ext, const char* title, TACString& path);

/// Makes a new, empty file with a unique name in the temporary folder ($TMPDIR, else /tmp),
/// ending in `ext` (".jpg"; null or empty for none), and gives its path in `path`. The name is
/// made by mkstemps, which creates the file, so no two calls (nor two processes) get the same
/// one. Non-zero on success; 0 leaves `path` unchanged. The caller deletes the file.
int GetTempFileNameA(const char* ext, TACString& path);

/// The kernel's standard form of a folder: surrounding blanks trimmed, made absolute (a relative
/// folder is taken from the current folder), "." and ".." resolved, "\\" turned into "/", and one
/// trailing "/" so that a file name can be appended directly. Non-zero with the form in `folder`;
/// 0 for an empty or blank text and for one GBK cannot hold (`folder` unchanged). The folder need
/// not exist.
int AsStdPath(const char* path, TACString& folder);

/// Queues `text` (ANSI) on the host's command line as if typed; it runs after the current
/// command or LISP function returns. `now` is false: the host has no way to run text inside a
/// handler. Returns the host's status.
int PostCommand(const char* text, bool now = false);
}  // namespace VskExport

/// The parts of a path, as the Windows C library's _splitpath gives them: the drive ("C:" or
/// empty), the folder with its final separator, the name without its extension, and the
/// extension with its dot (the part from the name's last "."). "/" and "\\" both separate.
class TSplitpathOperator {
public:
    explicit TSplitpathOperator(const char* path);

    const char* Drive() const { return drive_.c_str(); }
    const char* Dir() const { return dir_.c_str(); }
    const char* FileName() const { return name_.c_str(); }
    const char* Ext() const { return ext_.c_str(); }

private:
    TACString drive_, dir_, name_, ext_;
};
