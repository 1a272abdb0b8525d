// Floor tables and project files: reading, checking and writing the floors of a project.
#include "nexkit/floor_data.h"

#include "dbf/recordset.h"

#include "platform/host/acstatus.h"
#include "platform/win/codepage.h"
#include "platform/win/replace_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

TProject g_project;

namespace {

const wchar_t* const kFloorField = L"FLOOR";
const wchar_t* const kPlanField = L"PLAN";
const wchar_t* const kHeightField = L"HEIGHT";
const wchar_t* const kInFrameField = L"INFRAME";
const wchar_t* const kPointFields[6] = {L"BASEX", L"BASEY", L"X1", L"Y1", L"X2", L"Y2"};
constexpr const char* kProjectMagic = "QPF 1";
constexpr std::uint16_t kNumberWidth = 24;   // "-1.2345678901234567e+300" and shorter

std::wstring trimmed(std::wstring_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return std::wstring(s.substr(a, b - a));
}

/// The whole text as a finite number; false for blanks, trailing characters or overflow.
bool parse_number(std::wstring_view text, double& out) {
    const std::wstring t = trimmed(text);
    if (t.empty()) return false;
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

bool has_folder(const std::wstring& name) {
    return name.find_first_of(L"/\\") != std::wstring::npos || (name.size() > 1 && name[1] == L':');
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

int GetFloorData(const wchar_t* folder, DbfTable& table, TDPtrList<XFloorData>& list) {
    (void)folder;
    try {
        for (BOOL ok = table.First(TRUE); ok && !table.IsEOF(); ok = table.Next(TRUE)) {
            if (table.IsEOF()) break;
            auto floor = std::make_unique<XFloorData>();
            double number = 0;
            std::wstring plan, frame;
            if (!number_field(table, kFloorField, number) || number != std::floor(number) || std::fabs(number) > 1e6)
                return RTERROR;
            floor->Number = static_cast<int>(number);
            if (!text_field(table, kPlanField, plan)) return RTERROR;
            floor->PlanFile = trimmed(plan).c_str();
            if (!number_field(table, kHeightField, floor->Height)) return RTERROR;
            if (!text_field(table, kInFrameField, frame)) return RTERROR;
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
                    if (!number_field(table, kPointFields[k], v[k])) return RTERROR;
                floor->BasePoint = TADSGePoint3d(v[0], v[1], 0);
                floor->Corner1 = TADSGePoint3d(v[2], v[3], 0);
                floor->Corner2 = TADSGePoint3d(v[4], v[5], 0);
            }
            list.Append(floor.release());
        }
    } catch (CException* e) {
        e->Delete();
        return RTERROR;
    } catch (const std::exception&) {
        return RTERROR;
    }
    return RTNORM;
}

int CheckFloorData(TDPtrList<XFloorData>& list) {
    for (int i = 0; i < list.Length(); ++i) {
        const XFloorData& f = *list[i];
        if (trimmed(f.PlanFile.c_str()).empty() || !(f.Height > 0)) return RTERROR;
    }
    return RTNORM;
}

bool TProject::Load(const wchar_t* path) {
    if (!path || !*path) return false;
    std::ifstream in(std::filesystem::path(platform::win::narrow(path)), std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    std::string text = bytes.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);   // a byte-order mark from Windows editors
    const std::filesystem::path folder = std::filesystem::path(platform::win::narrow(path)).parent_path();
    std::vector<XFloorData> floors;
    std::istringstream lines(text);
    bool magic = false;
    for (std::string raw; std::getline(lines, raw);) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::wstring line = platform::win::widen(raw);
        const std::wstring bare = trimmed(line);
        if (bare.empty() || bare[0] == L'#') continue;
        if (!magic) {
            if (raw != kProjectMagic) return false;
            magic = true;
            continue;
        }
        const std::vector<std::wstring> f = split_tabs(line);
        if (f.size() != 4 && f.size() != 10) return false;
        if (trimmed(f[0]) != L"floor") return false;
        XFloorData floor;
        if (!parse_int(f[1], floor.Number) || !parse_number(f[2], floor.Height)) return false;
        std::wstring plan = trimmed(f[3]);
        if (!plan.empty() && !has_folder(plan)) plan = platform::win::widen((folder / platform::win::narrow(plan)).string());
        floor.PlanFile = plan.c_str();
        if (f.size() == 10) {
            double v[6];
            for (int k = 0; k < 6; ++k)
                if (!parse_number(f[4 + k], v[k])) return false;
            floor.InFrame = true;
            floor.BasePoint = TADSGePoint3d(v[0], v[1], 0);
            floor.Corner1 = TADSGePoint3d(v[2], v[3], 0);
            floor.Corner2 = TADSGePoint3d(v[4], v[5], 0);
        }
        floors.push_back(floor);
    }
    if (!magic) return false;
    Floors = std::move(floors);
    file_ = path;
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
