#pragma once
// The floors of a building project: one record per floor (number, plan drawing, height, frame),
// read from a floor table (a dBASE table) or a project file (UTF-8 text), and checked before a
// building model is made from them.
//
// Floor table fields (dBASE III, one record per floor, records marked deleted skipped):
// | field   | type  | meaning                                                    |
// |---------|-------|------------------------------------------------------------|
// | FLOOR   | C 8   | floor number (1 first floor, negative below ground)        |
// | PLAN    | C 200 | plan drawing file name, with or without a folder (below)   |
// | HEIGHT  | C 24  | floor height, millimetres                                  |
// | INFRAME | L     | the floor occupies a frame of its drawing                  |
// | BASEX   | C 24  | BASEX, BASEY: the frame's base point                       |
// | X1..Y2  | C 24  | X1, Y1, X2, Y2: two opposite corners of the frame          |
// Numbers are written as text (a dBASE number field would read a damaged value as 0); a field
// that holds no decimal number where one belongs makes the table unreadable. Plans follow the
// project file's rule below, from the table's folder.
//
// Project file (extension .qpf): UTF-8 lines; "QPF 1" first, then one "floor" line per floor,
// its fields separated by tabs: floor <number> <height> <plan> [<basex> <basey> <x1> <y1> <x2>
// <y2>] (the six numbers make the floor framed). Blank lines and lines beginning with "#" are
// skipped. Numbers are decimal ("1e3" too; no hexadecimal, "inf" or "nan"). Plan names are
// relative to the project file's folder ('\\' or '/' between folders); a plan outside that folder
// (an absolute name elsewhere, one that climbs out with "..") is refused, so a project reads only
// its own plans.
// Limits: 1 MiB a file, 1000 floors, 4096 bytes a plan name, heights up to 100,000 mm, frame values
// within 1e9 mm of the origin; no control character but the tab.
#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/wcstring.h"

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

class DbfTable;

/// One floor of a project.
class XFloorData {
public:
    int Number = 1;
    TWCString PlanFile;
    double Height = 0;   // millimetres
    bool InFrame = false;
    TADSGePoint3d BasePoint, Corner1, Corner2;

    /// True when `other` is built from the same plan (file names without regard to case and
    /// folder separator), in the same frame (when framed) and with the same height.
    bool IsSameData(const XFloorData& other) const;
};

/// Appends one record per live record of the open floor `table` to `list` (owning), in table
/// order; `folder` is the table's folder. A plan name with a folder comes back joined to it; one
/// without stays as written (the caller joins it). 5100 (RTNORM) when every record read; RTERROR
/// when a field is missing or holds no number where one belongs, a plan lies outside the folder,
/// or the table cannot be read to its end (the list then holds what was read before); then `why`,
/// when given, names the record (from 1) and the reason.
int GetFloorData(const wchar_t* folder, DbfTable& table, TDPtrList<XFloorData>& list, std::string* why = nullptr);

/// RTNORM when every floor names a plan and has a height above 0 and up to 100,000 mm (an empty
/// list passes; its caller tells it apart); RTERROR otherwise.
int CheckFloorData(TDPtrList<XFloorData>& list);

/// A project: its file and floors.
class TProject {
public:
    explicit TProject(void* reserved = nullptr) { (void)reserved; }

    /// Reads the project file `path`; false (the project unchanged, LoadError() saying why) when it
    /// is no regular file, cannot be read, breaks a limit or a line is not of the form above.
    bool Load(const wchar_t* path);
    /// Writes the project to its file, through a temporary file renamed over it. False without a
    /// file name or when writing fails (the old file is kept).
    bool Save();
    /// Appends a copy of each floor to `list` (owning): RTNORM.
    int GetFloorData(TDPtrList<XFloorData>& list) const;
    /// The project file's path ("" before a Load or SetFileFullName).
    const TWCString& GetFileFullName() const { return file_; }
    void SetFileFullName(const wchar_t* path) { file_ = path; }
    /// Why the last Load failed, naming the file and line ("" after a Load that succeeded).
    const std::string& LoadError() const { return load_error_; }

    std::vector<XFloorData> Floors;

private:
    TWCString file_;
    std::string load_error_;
};

/// The current project of the library (no file until one is loaded into it).
extern TProject g_project;

namespace nexkit {
/// Writes `floors` as a new floor table at `path` (replacing a file there only when complete).
[[nodiscard]] Result<void> write_floor_table(const std::filesystem::path& path, const std::vector<XFloorData>& floors);
}  // namespace nexkit
