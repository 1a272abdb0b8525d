// Floor tables and project files: reading, checking and writing the floors of a project.
#include "nexkit/floor_data.h"

#include "dbf/recordset.h"

#include "platform/host/acstatus.h"
#include "platform/win/codepage.h"
#include "platform/win/replace_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TProject g_project;

namespace {

const wchar_t* const kFloorField = L"FLOOR";
const wchar_t* const kPlanField = L"PLAN";
const wchar_t* const kHeightField = L"HEIGHT";
const wchar_t* const kInFrameField = L"INFRAME";
const wchar_t* const kPointFields[6] = {L"BASEX", L"BASEY", L"X1", L"Y1", L"X2", L"Y2"};
constexpr const char* kProjectMagic = "QPF 1";
constexpr std::uint16_t kNumberWidth = 24;   // "-1.2345678901234567e+300" and shorter
// Limits of what the readers take. A real project lists some tens of floors on lines of some tens
// of bytes; the limits keep a damaged or hostile file from making the reader run on.
constexpr std::size_t kMaxProjectBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxFloors = 1000;
constexpr std::size_t kMaxPlanBytes = 4096;   // PATH_MAX: no longer name opens
constexpr std::size_t kMaxLineBytes = kMaxPlanBytes + 1024;   // the plan, the word and nine numbers
constexpr double kMaxFloorHeight = 100000;    // millimetres: a floor 100 m high
constexpr double kMaxCoordinate = 1e9;        // millimetres: 1000 km from the origin

std::wstring trimmed(std::wstring_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return std::wstring(s.substr(a, b - a));
}

/// The whole text as a finite decimal number ("3000", "-2.5", "1e3"); false for blanks, trailing
/// characters, overflow and the other forms wcstod takes (hexadecimal, "inf", "nan").
bool parse_number(std::wstring_view text, double& out) {
    const std::wstring t = trimmed(text);
    if (t.empty() || t.find_first_not_of(L"0123456789+-.eE") != std::wstring::npos) return false;
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(t.c_str(), &end);
    if (errno == ERANGE || !end || *end != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_int(std::wstring_view text, int& out) {
    double v = 0;
    if (!parse_number(text, v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
    out = static_cast<int>(v);
    return true;
}

/// The folder-free, case-free form of a plan name for comparisons.
std::wstring plan_key(const TWCString& plan) {
    std::wstring k = trimmed(plan.c_str());
    for (auto& c : k) c = c == L'\\' ? L'/' : static_cast<wchar_t>(std::towupper(c));
    return k;
}

bool text_field(DbfTable& table, const wchar_t* name, std::wstring& out) {
    if (table.FindField(name) < 0) return false;
    CString value;
    table.GetFieldStringByName(name, &value);
    out = value.GetString();
    return true;
}

bool number_field(DbfTable& table, const wchar_t* name, double& out) {
    std::wstring text;
    return text_field(table, name, text) && parse_number(text, out);
}

std::string format_number(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

std::vector<std::wstring> split_tabs(const std::wstring& line) {
    std::vector<std::wstring> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(L'\t', start);
        out.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    return out;
}

/// `line` of the project file in messages ("site.qpf, line 3").
std::string where(const std::filesystem::path& file, std::size_t line) {
    return file.filename().string() + ", line " + std::to_string(line);
}

/// The bytes of the project file: a regular file (a device or a FIFO could be read without end or
/// block for ever) of at most kMaxProjectBytes.
platform::Result<std::string> read_project_bytes(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return platform::fail(file.string() + ": cannot be opened: " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return platform::fail(file.string() + ": is no regular file");
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::fail(file.string() + ": cannot be read: " + std::strerror(errno));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxProjectBytes)
            return platform::fail(file.string() + ": is larger than a project file may be (" +
                                  std::to_string(kMaxProjectBytes) + " bytes)");
    }
    return bytes;
}

/// The plan of a floor as a path in `folder`, the folder of the project file or floor table ("" the
/// current one): '\\' and '/' both separate folders, and a relative name is taken from the folder.
/// A plan that does not lie inside the folder once "." and ".." are resolved (an absolute name
/// elsewhere, one that climbs out), or that starts with a drive, is refused. Symbolic links inside
/// the folder are followed as the system does.
platform::Result<std::wstring> plan_in_folder(std::wstring plan, std::filesystem::path folder) {
    namespace fs = std::filesystem;
    if (plan.empty()) return plan;   // CheckFloorData refuses a floor without plan
    if (folder.empty()) folder = ".";   // fs::absolute refuses "": nothing would be checked
    for (auto& c : plan)
        if (c == L'\\') c = L'/';
    const auto outside = [&] {
        return platform::fail("the plan \"" + platform::win::narrow(plan) + "\" lies outside the project's folder");
    };
    if (plan.size() > 1 && plan[1] == L':') return outside();
    const fs::path joined = (folder / platform::win::narrow(plan)).lexically_normal();
    std::error_code ec;
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    const fs::path full = fs::absolute(joined, ec).lexically_normal();
    auto b = base.begin(), f = full.begin();
    for (; b != base.end() && !b->empty(); ++b, ++f)
        if (f == full.end() || *b != *f) return outside();
    if (f == full.end() || f->empty()) return outside();   // the folder itself
    return platform::win::widen(joined.string());
}

/// The floors of the project file `path`, or why it is refused (naming the file and line).
platform::Result<std::vector<XFloorData>> read_project(const wchar_t* path) {
    if (!path || !*path) return platform::fail("no project file named");
    const std::filesystem::path file(platform::win::narrow(path));
    auto bytes = read_project_bytes(file);
    if (!bytes) return platform::Unexpected(bytes.error());
    std::string_view text = *bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);   // a byte-order mark from Windows editors
    const std::filesystem::path folder = file.parent_path();
    std::vector<XFloorData> floors;
    bool magic = false;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > kMaxLineBytes)
            return platform::fail(where(file, number) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes");
        // A NUL would end a number early ("30\0 00" read as 30); no other control character
        // belongs in the file either.
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (static_cast<unsigned char>(raw[i]) < 0x20 && raw[i] != '\t') {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(raw[i]));
                return platform::fail(where(file, number) + ": control character " + code + " at byte " +
                                      std::to_string(i + 1));
            }
        const std::wstring line = platform::win::widen(raw);
        const std::wstring bare = trimmed(line);
        if (bare.empty() || bare[0] == L'#') continue;
        if (!magic) {
            if (raw != kProjectMagic) return platform::fail(where(file, number) + ": \"" + kProjectMagic + "\" expected");
            magic = true;
            continue;
        }
        if (floors.size() == kMaxFloors)
            return platform::fail(where(file, number) + ": more than " + std::to_string(kMaxFloors) + " floors");
        const std::vector<std::wstring> f = split_tabs(line);
        if ((f.size() != 4 && f.size() != 10) || trimmed(f[0]) != L"floor")
            return platform::fail(where(file, number) + ": not a floor line (floor, number, height, plan[, six numbers])");
        XFloorData floor;
        if (!parse_int(f[1], floor.Number))
            return platform::fail(where(file, number) + ": the floor number is not a whole number");
        if (!parse_number(f[2], floor.Height) || floor.Height > kMaxFloorHeight)
            return platform::fail(where(file, number) + ": the height is not a number of millimetres up to " +
                                  format_number(kMaxFloorHeight));
        const std::wstring plan = trimmed(f[3]);
        if (platform::win::narrow(plan).size() > kMaxPlanBytes)
            return platform::fail(where(file, number) + ": the plan name is longer than " +
                                  std::to_string(kMaxPlanBytes) + " bytes");
        auto in_folder = plan_in_folder(plan, folder);
        if (!in_folder) return platform::fail(where(file, number) + ": " + in_folder.error().message);
        floor.PlanFile = in_folder->c_str();
        if (f.size() == 10) {
            double v[6];
            for (int k = 0; k < 6; ++k)
                if (!parse_number(f[4 + k], v[k]) || std::fabs(v[k]) > kMaxCoordinate)
                    return platform::fail(where(file, number) + ": frame value " + std::to_string(k + 1) +
                                          " is not a number of millimetres within " + format_number(kMaxCoordinate) +
                                          " of the origin");
            floor.InFrame = true;
            floor.BasePoint = TADSGePoint3d(v[0], v[1], 0);
            floor.Corner1 = TADSGePoint3d(v[2], v[3], 0);
            floor.Corner2 = TADSGePoint3d(v[4], v[5], 0);
        }
        floors.push_back(floor);
    }
    if (!magic) return platform::fail(file.string() + ": \"" + kProjectMagic + "\" expected");
    return floors;
}

}  // namespace

bool XFloorData::IsSameData(const XFloorData& other) const {
    if (plan_key(PlanFile) != plan_key(other.PlanFile) || InFrame != other.InFrame) return false;
    if (std::fabs(Height - other.Height) > 1e-6) return false;
    if (!InFrame) return true;
    auto same = [](const TADSGePoint3d& a, const TADSGePoint3d& b) {
        return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
    };
    return same(BasePoint, other.BasePoint) && same(Corner1, other.Corner1) && same(Corner2, other.Corner2);
}

int GetFloorData(const wchar_t* folder, DbfTable& table, TDPtrList<XFloorData>& list, std::string* why) {
    const std::filesystem::path table_folder(platform::win::narrow(folder ? folder : L""));
    int record = 0;
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = "record " + std::to_string(record) + ": " + reason;
        return RTERROR;
    };
    const auto no_number = [](const wchar_t* field) {
        return "the field " + platform::win::narrow(field) + " is missing or holds no decimal number";
    };
    try {
        for (BOOL ok = table.First(TRUE); ok && !table.IsEOF(); ok = table.Next(TRUE)) {
            if (table.IsEOF()) break;
            ++record;
            auto floor = std::make_unique<XFloorData>();
            double number = 0;
            std::wstring plan, frame;
            if (!number_field(table, kFloorField, number) || number != std::floor(number) || std::fabs(number) > 1e6)
                return refuse("the field " + platform::win::narrow(kFloorField) + " is missing or holds no whole number");
            floor->Number = static_cast<int>(number);
            if (!text_field(table, kPlanField, plan)) return refuse("the field " + platform::win::narrow(kPlanField) + " is missing");
            // A project file's rule: the plan lies in the table's folder. A name with a folder comes
            // back joined to it; one without stays as written, for the caller to place there.
            plan = trimmed(plan);
            auto in_folder = plan_in_folder(plan, table_folder);
            if (!in_folder) return refuse("the plan \"" + platform::win::narrow(plan) + "\" lies outside the table's folder");
            floor->PlanFile = (plan.find_first_of(L"/\\") == std::wstring::npos ? plan : *in_folder).c_str();
            if (!number_field(table, kHeightField, floor->Height)) return refuse(no_number(kHeightField));
            if (!text_field(table, kInFrameField, frame)) return refuse("the field " + platform::win::narrow(kInFrameField) + " is missing");
            const COleVariant flag = table.GetFieldValueByName(kInFrameField);
            if (flag.vt == VT_BOOL) {
                floor->InFrame = flag.boolVal != 0;
            } else {
                frame = trimmed(frame);
                for (auto& c : frame) c = static_cast<wchar_t>(std::towupper(c));
                floor->InFrame = frame == L"T" || frame == L"Y" || frame == L"TRUE" || frame == L"1";
            }
            if (floor->InFrame) {
                double v[6];
                for (int k = 0; k < 6; ++k)
                    if (!number_field(table, kPointFields[k], v[k])) return refuse(no_number(kPointFields[k]));
                floor->BasePoint = TADSGePoint3d(v[0], v[1], 0);
                floor->Corner1 = TADSGePoint3d(v[2], v[3], 0);
                floor->Corner2 = TADSGePoint3d(v[4], v[5], 0);
            }
            list.Append(floor.release());
        }
    } catch (CException* e) {
        e->Delete();
        return refuse("the table cannot be read to its end");
    } catch (const std::exception&) {
        return refuse("the table cannot be read to its end");
    }
    return RTNORM;
}

int CheckFloorData(TDPtrList<XFloorData>& list) {
    for (int i = 0; i < list.Length(); ++i) {
        const XFloorData& f = *list[i];
        if (trimmed(f.PlanFile.c_str()).empty() || !(f.Height > 0) || f.Height > kMaxFloorHeight) return RTERROR;
    }
    return RTNORM;
}

bool TProject::Load(const wchar_t* path) {
    auto floors = read_project(path);
    if (!floors) {
        load_error_ = floors.error().message;
        return false;
    }
    Floors = std::move(*floors);
    file_ = path;
    load_error_.clear();
    return true;
}

bool TProject::Save() {
    if (file_.IsEmpty()) return false;
    std::ostringstream out;
    out << kProjectMagic << "\n";
    for (const XFloorData& f : Floors) {
        out << "floor\t" << f.Number << "\t" << format_number(f.Height) << "\t"
            << platform::win::narrow(f.PlanFile.c_str());
        if (f.InFrame)
            for (double v : {f.BasePoint.x, f.BasePoint.y, f.Corner1.x, f.Corner1.y, f.Corner2.x, f.Corner2.y})
                out << "\t" << format_number(v);
        out << "\n";
    }
    // Replaced as a whole; a link stays a link to the file it names, which keeps its mode.
    return platform::win::ReplacingFile::replace(platform::win::narrow(file_.c_str()), out.str()).has_value();
}

int TProject::GetFloorData(TDPtrList<XFloorData>& list) const {
    for (const XFloorData& f : Floors) list.Append(new XFloorData(f));
    return RTNORM;
}

namespace nexkit {

Result<void> write_floor_table(const std::filesystem::path& path, const std::vector<XFloorData>& floors) {
    // Numbers are kept as text: the dBASE number fields read any text as a number (blanks and
    // words as 0), and a damaged table must be told apart from a floor at 0.
    std::vector<DBFFieldInfo> infos = {
        {"FLOOR", 'C', 8, 0}, {"PLAN", 'C', 200, 0}, {"HEIGHT", 'C', kNumberWidth, 0}, {"INFRAME", 'L', 1, 0},
    };
    for (const char* name : {"BASEX", "BASEY", "X1", "Y1", "X2", "Y2"}) infos.push_back({name, 'C', kNumberWidth, 0});
    // The table is made in a private folder and its bytes replace the file as a whole: a link
    // stays a link to the file it names, which keeps its mode.
    return platform::win::replace_with_file_made(path.string(), [&](const std::string& name) -> Result<void> {
        DbfTableHolder holder;
        DbfTable* table = holder.Create(platform::win::widen(name).c_str(), infos.data(), static_cast<int>(infos.size()));
        if (!table) return platform::fail(path.string() + ": cannot create the floor table: " + holder.last_error());
        try {
            for (const XFloorData& f : floors) {
                table->BeginAppend();
                const std::wstring fields[][2] = {
                    {kFloorField, std::to_wstring(f.Number)},
                    {kPlanField, f.PlanFile.c_str()},
                    {kHeightField, platform::win::widen(format_number(f.Height))},
                    {kInFrameField, f.InFrame ? L"true" : L"false"},
                    {kPointFields[0], platform::win::widen(format_number(f.BasePoint.x))},
                    {kPointFields[1], platform::win::widen(format_number(f.BasePoint.y))},
                    {kPointFields[2], platform::win::widen(format_number(f.Corner1.x))},
                    {kPointFields[3], platform::win::widen(format_number(f.Corner1.y))},
                    {kPointFields[4], platform::win::widen(format_number(f.Corner2.x))},
                    {kPointFields[5], platform::win::widen(format_number(f.Corner2.y))},
                };
                for (const auto& field : fields) {
                    table->BeginEdit();
                    table->SetFieldTextByName(field[0].c_str(), field[1].c_str());
                    table->EndEdit();
                }
                table->EndAppend();
            }
            table->SaveRecord();
            table->CloseTable();
        } catch (CException* e) {
            e->Delete();
            return platform::fail(path.string() + ": the table could not be written");
        }
        return {};
    });
}

}  // namespace nexkit
