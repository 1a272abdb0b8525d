// config.ini dictionaries, registry values and support files.
#include "nexcore/settings.h"
#include "nexcore/wdict.h"

#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns SUITE_BINARY_DIR/test-tmp/nexcore/name after deleting whatever is already there and
// creating it again, so each test that calls it starts from an empty directory; two tests passing
// the same name would wipe each other's files.
std::filesystem::path fresh_dir(const std::string& name) {
    auto p = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// Binary mode writes the bytes exactly as given, so a BOM, GBK bytes and CR characters reach the
// file without any newline translation.
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Puts a CR before every LF and touches nothing else, so L"a\nb" becomes L"a\r\nb"; the shared
// texts can then be tested with both line endings.
std::wstring with_crlf(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) { if (c == L'\n') out += L'\r'; out += c; }
    return out;
}

const wchar_t* const kConfig =
    L"; 日照分析设置\n"
    L"[模型]\n"
    L"日照窗厚度(mm) = 240\n"
    L"是否使用拉伸曲线做为平板模型=是\n"
    L"[分析]\n"
    L"是否忽略阳台对自身建筑的遮挡=0\n"
    L"[分析/主客体范围]\n"
    L"客体范围半径(米)=250.5\n"
    L"[分析/高级设置/遮挡分析]\n"
    L"是否启用高级遮挡=true\n"
    L"[分析/高级设置]\n"
    L"光线最小高度角=abc\n"
    L"切割器对象时间精度（分钟）=15\n"
    L"这一行不是设置\n";

// The walk the plug-in does: nested sections, typed reads that report presence.
void check_config(const TWDict& dict) {
    // FindOrAddDict can only be called on a non-const dictionary, so the const reference is cast
    // away; each caller passes a local TWDict it owns.
    TWDict& d = const_cast<TWDict&>(dict);
    // Every starting value differs from what the file holds, so a successful read shows up as a
    // change and a refused read as the value staying put (min_alt stays 5, missing stays 42).
    double thick = 200, radius = 300, min_alt = 5, cutter = 10, missing = 42;
    bool extruded = false, ignore_balcony = true, advanced = false, untouched = true;
    int alarm = 5;
    TWDict* model = d.FindOrAddDict(L"模型");
    EXPECT_TRUE(model->GetValue(L"日照窗厚度(mm)", thick));
    EXPECT_EQ(thick, 240);
    EXPECT_TRUE(model->GetValue(L"是否使用拉伸曲线做为平板模型", extruded));
    EXPECT_TRUE(extruded);
    TWDict* analysis = d.FindOrAddDict(L"分析");
    EXPECT_TRUE(analysis->GetValue(L"是否忽略阳台对自身建筑的遮挡", ignore_balcony));
    EXPECT_FALSE(ignore_balcony);
    // Two FindOrAddDict steps, 分析 and then 主客体范围, reach the section the file names in one header
    // as [分析/主客体范围].
    EXPECT_TRUE(analysis->FindOrAddDict(L"主客体范围")->GetValue(L"客体范围半径(米)", radius));
    EXPECT_EQ(radius, 250.5);
    // Both [分析/高级设置/遮挡分析] and the later [分析/高级设置] must land in this one child of 分析, whichever
    // header comes first.
    TWDict* advanced_dict = analysis->FindOrAddDict(L"高级设置");
    EXPECT_TRUE(advanced_dict->FindOrAddDict(L"遮挡分析")->GetValue(L"是否启用高级遮挡", advanced));
    EXPECT_TRUE(advanced);
    // Missing keys and values of the wrong kind leave the variables as they were.
    EXPECT_FALSE(advanced_dict->GetValue(L"光线最小高度角", min_alt));
    EXPECT_EQ(min_alt, 5);
    // 管理控制报警 has no header in the file, yet the result is dereferenced, so FindOrAddDict must
    // return a usable dictionary for an absent section; its missing key leaves alarm at 5.
    EXPECT_FALSE(advanced_dict->FindOrAddDict(L"管理控制报警")->GetValue(L"报警时间(分钟)", alarm));
    EXPECT_EQ(alarm, 5);
    EXPECT_FALSE(advanced_dict->GetValue(L"无此项", missing));
    EXPECT_EQ(missing, 42);
    EXPECT_FALSE(advanced_dict->GetValue(L"切割器对象时间精度（分钟）", untouched));   // 15 is no boolean
    EXPECT_TRUE(untouched);
    // The same stored text 15 that was refused as a bool reads as 15.0 here, so the type is
    // decided on each read by the variable passed in.
    EXPECT_TRUE(advanced_dict->GetValue(L"切割器对象时间精度（分钟）", cutter));
    EXPECT_EQ(cutter, 15);
    // The one-call slash path on the const dictionary must yield the same node pointer as the
    // step-by-step walk, so both forms share the one nested dictionary.
    EXPECT_EQ(dict.FindDict(L"分析/高级设置/遮挡分析"), advanced_dict->FindDict(L"遮挡分析"));
}

// The same fourteen lines in four byte forms: plain UTF-8, UTF-8 behind a BOM, GBK, and GBK with
// CRLF endings. Each must give the same dictionary, so ReadFile works out the encoding on its own
// for each file.
TEST(WDict, ReadsNestedChineseSectionsInUtf8AndGbk) {
    auto dir = fresh_dir("wdict");
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"utf8.ini", *platform::win::to_utf8(kConfig)},
        {"utf8-bom.ini", "\xEF\xBB\xBF" + *platform::win::to_utf8(kConfig)},
        {"gbk.ini", *platform::win::to_gbk(kConfig)},
        {"crlf-gbk.ini", *platform::win::to_gbk(with_crlf(kConfig))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / c.name, c.bytes);
        TWDict dict;
        // ReadFile takes a wide path and returns 1 once the file is read; widen turns the narrow
        // filesystem path into that form.
        ASSERT_EQ(dict.ReadFile(platform::win::widen((dir / c.name).string()).c_str()), 1);
        check_config(dict);
        ASSERT_EQ(dict.Problems().size(), 1u);
        EXPECT_NE(dict.Problems()[0].find(L":14:"), std::wstring::npos) << platform::win::narrow(dict.Problems()[0]);
    }
}

TEST(WDict, MissingFileAndBrokenSections) {
    TWDict dict;
    // A missing file gives 0 and leaves the dictionary empty, so no section can be found.
    EXPECT_EQ(dict.ReadFile(L"/nonexistent/config.ini"), 0);
    EXPECT_EQ(dict.FindDict(L"分析"), nullptr);

    // Keys under a broken header are not filed into the section before it.
    dict.ReadText(L"[a]\nx=1\n[b\ny=2\n[]\nz=3\n[ c / d ]\nw=4\n");
    // The headers "[b" (no closing bracket) and "[]" (no name) are both refused; y and z fall
    // under them, and neither is filed into a.
    int x = 0, y = 0, z = 0, w = 0;
    const TWDict* a = dict.FindDict(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetValue(L"x", x));
    EXPECT_FALSE(a->GetValue(L"y", y));
    EXPECT_FALSE(a->GetValue(L"z", z));
    // The header "[ c / d ]" is found as "c/d", so spaces around each name part are trimmed.
    ASSERT_NE(dict.FindDict(L"c/d"), nullptr);
    EXPECT_TRUE(dict.FindDict(L"c/d")->GetValue(L"w", w));
    EXPECT_EQ(w, 4);
    // Two problems, one for each refused header; the keys under them add none.
    EXPECT_EQ(dict.Problems().size(), 2u);

    dict.ReadText(L"k=1\n");   // reading again replaces what was there
    EXPECT_EQ(dict.FindDict(L"a"), nullptr);
    TWDict again;
    // 99999999999 is larger than INT_MAX (2147483647), so reading it into an int fails instead of
    // wrapping.
    again.ReadText(L"k=99999999999\n");
    int big = 1;
    EXPECT_FALSE(again.GetValue(L"k", big));   // beyond int: left alone
    EXPECT_EQ(big, 1);
}

TEST(WDict, SectionsNestedTooDeeplyAreSkippedNamingTheLine) {
    // A hostile file nesting sections hundreds of thousands deep once overflowed the stack when
    // the dictionary was freed; the reader takes 32 levels and skips deeper headers like broken ones.
    auto path = [](int levels) {
        std::wstring p;
        for (int i = 0; i < levels; ++i) p += L"a/";
        return p + L"b";
    };
    struct Case { int levels; bool read; };
    // Just under the limit, just over it, and far over it; the last case nests far enough that the
    // dictionary must also free a refused deep header without trouble.
    for (const Case c : {Case{31, true}, Case{32, false}, Case{300000, false}}) {
        SCOPED_TRACE(c.levels);
        TWDict dict;
        // The second argument is the name used at the front of problem messages, as
        // "config.ini:1:" below shows.
        dict.ReadText(L"[" + path(c.levels) + L"]\nx=1\n[ok]\ny=2\n", L"config.ini");
        int x = 0, y = 0;
        const TWDict* deep = dict.FindDict(path(c.levels).c_str());
        // When the header is refused, FindDict returns null and the && stops before GetValue, so
        // the left side is false as expected.
        EXPECT_EQ(deep != nullptr && deep->GetValue(L"x", x), c.read);
        // Skipping a refused header affects only the lines under it: the next header [ok] and its
        // key read normally.
        ASSERT_NE(dict.FindDict(L"ok"), nullptr);
        EXPECT_TRUE(dict.FindDict(L"ok")->GetValue(L"y", y));
        if (c.read) {
            EXPECT_TRUE(dict.Problems().empty());
        } else {
            ASSERT_EQ(dict.Problems().size(), 1u);
            EXPECT_EQ(dict.Problems()[0], L"config.ini:1: sections nest at most 32 levels deep");
            // A refused header does not create even its first part, so no section "a" is left
            // behind.
            EXPECT_EQ(dict.FindDict(L"a"), nullptr);
        }
    }
}

// Repeated sections merge and the last of repeated keys counts, whatever lies between them.
const wchar_t* const kRepeats =
    L"; 日照分析设置\n"
    L"# 另一种注释\n"
    L"\n"
    L"[模型]\n"
    L"日照窗厚度(mm)=200\n"
    L"是否使用拉伸曲线做为平板模型=否\n"
    L"\n"
    L"[分析/高级设置]\n"
    L"光线最小高度角=5\n"
    L"[分析]\n"
    L"是否忽略阳台对自身建筑的遮挡=1\n"
    L"[模型]\n"
    L"日照窗厚度(mm)=240\n"
    L"新键=有值\n"
    L"[ 分析 / 高级设置 ]\n"
    L"切割器对象时间精度（分钟）=15\n"
    L"[A]\n"
    L"k=upper\n"
    L"[a]\n"
    L"k=lower\n"
    L"K=Upper key\n"
    L"empty=\n";

// Many one-key sections, then a few of them again, far from their first header.
std::wstring many_sections(int n) {
    // For n = 3 this yields [s0] k=0, [s1] k=1, [s2] k=2, then [s0] k=again j=1, a blank line,
    // [s2] j=2 and [s1/inner] k=nested. So the reopened sections are the first, the last and a
    // nested child of the middle one.
    std::wstring text;
    for (int i = 0; i < n; ++i) text += L"[s" + std::to_wstring(i) + L"]\nk=" + std::to_wstring(i) + L"\n";
    return text + L"[s0]\nk=again\nj=1\n\n[s" + std::to_wstring(n - 1) + L"]\nj=2\n[s" + std::to_wstring(n / 2) +
           L"/inner]\nk=nested\n";
}

// One line of the peer's output: section, key and value, separated by tabs.
struct PeerEntry { std::wstring section, key, value; };

// Every key Python's configparser finds in `file` (duplicate sections merged, last key wins).
std::vector<PeerEntry> configparser_entries(const std::filesystem::path& file) {
    // Runs python3 on ini_peer.py from SUITE_TEST_DATA_DIR with the file path in single quotes;
    // 2>&1 merges stderr into the output, so a script error shows in the failure message.
    auto r = platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) + "/ini_peer.py '" +
                                   file.string() + "' 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<PeerEntry> entries;
    // If the output is not valid UTF-8, the result is empty, and the caller's
    // ASSERT_FALSE(peer.empty()) reports it.
    auto text = platform::win::from_utf8(r.output);
    if (!text) return entries;
    size_t pos = 0;
    while (pos < text->size()) {
        // On the last line without a newline, end is npos and substr runs to the end; pos then
        // jumps to size and the loop stops. A trailing newline therefore adds no empty entry.
        size_t end = text->find(L'\n', pos);
        std::wstring line = text->substr(pos, end - pos);
        pos = end == std::wstring::npos ? text->size() : end + 1;
        // Only the first two tabs split the line, so a tab inside a value stays in that value.
        size_t tab1 = line.find(L'\t'), tab2 = line.find(L'\t', tab1 + 1);
        // Any line without two tabs ends the parse with a failure that prints the whole output.
        if (tab1 == std::wstring::npos || tab2 == std::wstring::npos) { ADD_FAILURE() << "peer said: " << r.output; break; }
        entries.push_back({line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
    }
    return entries;
}

TEST(WDict, RepeatedSectionsAndKeysReadAsConfigparserReadsThem) {
    auto dir = fresh_dir("wdict-peer");
    struct Spot { const wchar_t* section; const wchar_t* key; const wchar_t* value; };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Spot> spots;   // the answers that show which repeat wins
    };
    // Among these answers, the thickness must be 240 because the last value wins, and 否 must
    // survive from the first [模型] after that section is reopened. 5 and 15 come from two headers
    // of one section, one of them spaced. [A] and [a] stay two separate sections, and "empty="
    // gives an empty string rather than a missing key.
    const std::vector<Spot> repeats = {{L"模型", L"日照窗厚度(mm)", L"240"}, {L"模型", L"是否使用拉伸曲线做为平板模型", L"否"},
                                       {L"分析/高级设置", L"光线最小高度角", L"5"}, {L"分析/高级设置", L"切割器对象时间精度（分钟）", L"15"},
                                       {L"A", L"k", L"upper"}, {L"a", L"k", L"lower"}, {L"a", L"empty", L""}};
    // For many_sections(1000), the reopened s0 keeps k=again and gains j. s1 is untouched, s999
    // has both its values, and s500/inner is a child of s500.
    const std::vector<Spot> many = {{L"s0", L"k", L"again"}, {L"s0", L"j", L"1"}, {L"s1", L"k", L"1"},
                                    {L"s999", L"k", L"999"}, {L"s999", L"j", L"2"}, {L"s500/inner", L"k", L"nested"}};
    const Case cases[] = {
        {"repeats-utf8.ini", *platform::win::to_utf8(kRepeats), repeats},
        {"repeats-utf8-bom-crlf.ini", "\xEF\xBB\xBF" + *platform::win::to_utf8(with_crlf(kRepeats)), repeats},
        {"repeats-gbk.ini", *platform::win::to_gbk(kRepeats), repeats},
        {"many-sections.ini", *platform::win::to_utf8(many_sections(1000)), many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / c.name, c.bytes);
        TWDict dict;
        ASSERT_EQ(dict.ReadFile(platform::win::widen((dir / c.name).string()).c_str()), 1);
        // Comment lines starting with ';' or '#' and blank lines produce no problems.
        EXPECT_TRUE(dict.Problems().empty());
        // "<missing>" tells an absent section or key apart from a key whose value is empty.
        auto value_of = [&](const std::wstring& section, const std::wstring& key) -> std::wstring {
            const TWDict* d = dict.FindDict(section.c_str());
            const wchar_t* v = d ? d->GetString(key.c_str()) : nullptr;
            return v ? v : L"<missing>";
        };
        for (const Spot& s : c.spots) EXPECT_EQ(value_of(s.section, s.key), s.value) << platform::win::narrow(s.key);
        // Each key the peer reports must match the reader's value. Keys that only the reader has
        // are not checked here; the spots above cover the cases that matter.
        const auto peer = configparser_entries(dir / c.name);
        ASSERT_FALSE(peer.empty());
        for (const PeerEntry& e : peer)
            EXPECT_EQ(value_of(e.section, e.key), e.value) << platform::win::narrow(e.section + L" " + e.key);
    }
}

// SetUpTestSuite runs once before the suite's tests. It points CADHOST_REGISTRY at a file in a
// fresh directory (the third setenv argument overwrites any earlier value), so registry values are
// stored in that file.
class RegistryTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        auto dir = fresh_dir("registry");
        setenv("CADHOST_REGISTRY", (dir / "registry.reg").c_str(), 1);
    }
};

TEST_F(RegistryTest, ValuesRoundTripAndMissingOnesLeaveVariables) {
    {
        // Values are written through one object, closed and destroyed, then read through a new
        // object, so they must come back from the store and not from the writer. The reader sets
        // no root key and still finds them.
        TRegProperty key(GetRegLocation(), L"Settings");
        key.SetTopRootKey(HKEY_CURRENT_USER);
        EXPECT_TRUE(key.SetValue(L"SunDistPrec", 0.05));
        EXPECT_TRUE(key.SetValue(L"Count", -3));
        EXPECT_TRUE(key.SetValue(L"SunAviFile", L"/tmp/日照.avi"));
        key.Close();
    }
    TRegProperty key(GetRegLocation(), L"Settings");
    double prec = 0, missing = 7;
    int count = 0;
    TWCString file;
    EXPECT_TRUE(key.GetValue(L"sundistprec", prec));   // names without regard to case
    EXPECT_EQ(prec, 0.05);
    EXPECT_TRUE(key.GetValue(L"Count", count));
    EXPECT_EQ(count, -3);
    EXPECT_TRUE(key.GetValue(L"SunAviFile", file));
    EXPECT_EQ(file.str(), L"/tmp/日照.avi");
    EXPECT_FALSE(key.GetValue(L"NoSuchValue", missing));
    EXPECT_EQ(missing, 7);
    EXPECT_FALSE(key.GetValue(L"SunAviFile", missing));   // text is no double
    EXPECT_EQ(missing, 7);
    // A key that was never written makes GetValue return false.
    TRegProperty other(GetRegLocation(), L"NoSuchKey");
    EXPECT_FALSE(other.GetValue(L"SunDistPrec", missing));

    // The store is a text file holding bracketed key paths; finding the header of the written key
    // shows the values reached the file named by CADHOST_REGISTRY.
    auto text = std::ifstream(std::getenv("CADHOST_REGISTRY"));
    std::string all((std::istreambuf_iterator<char>(text)), {});
    EXPECT_NE(all.find("[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]"), std::string::npos) << all;
}

// XDG_CONFIG_HOME/cadhost and CADHOST_SUPPORT_DIR both hold a config.ini, so the search order
// decides which one is found. sunset.dat is only in the support directory, and zone.dbf is
// nowhere.
TEST(FindFile, SearchesTheSupportPath) {
    auto dir = fresh_dir("support");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("CADHOST_SUPPORT_DIR", (dir / "support").c_str(), 1);
    std::filesystem::create_directories(dir / "config" / "cadhost");
    std::filesystem::create_directories(dir / "support");
    write_bytes(dir / "support" / "config.ini", "");
    write_bytes(dir / "support" / "sunset.dat", "");
    write_bytes(dir / "config" / "cadhost" / "config.ini", "");

    // This call passes no size; the size-8 call below passes one.
    wchar_t path[256];
    ASSERT_TRUE(VskExport::FindFile(L"config.ini", path));   // the user's copy comes first
    // On success the buffer holds the full path of the file that was found.
    EXPECT_EQ(platform::win::narrow(path), (dir / "config" / "cadhost" / "config.ini").string());
    ASSERT_TRUE(VskExport::FindFile(L"sunSet.dat", path));   // letter case does not matter
    // The name is matched without regard to case, but the path given back uses the name as it is
    // on disk.
    EXPECT_EQ(platform::win::narrow(path), (dir / "support" / "sunset.dat").string());
    EXPECT_FALSE(VskExport::FindFile(L"zone.dbf", path));
    // A failed search also empties the buffer, so callers never see a stale path.
    EXPECT_STREQ(path, L"");
    wchar_t tiny[8];
    // Eight wide characters cannot hold any path in this directory, so a match that does not fit
    // is reported as not found and the buffer is left empty.
    EXPECT_FALSE(VskExport::FindFile(L"config.ini", tiny, 8));   // would not fit: not found
    EXPECT_STREQ(tiny, L"");
}

}  // namespace
