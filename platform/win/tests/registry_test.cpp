/*
 * Tests the registry kept as a text file in regedit's export format. Every value type is written
 * and read back, files as regedit writes them are parsed, and damaged or over-deep files are
 * refused without being touched. Saves replace the file while keeping links and modes. Batches
 * defer writing to the outermost end_batch and skip saves that change nothing. The Win32 Reg*
 * calls are exercised on a file chosen through CADHOST_REGISTRY, and the support-file search order
 * through XDG_CONFIG_HOME and CADHOST_SUPPORT_DIR.
 */
#include "platform/win/registry.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include "folder_listing.h"
#include "platform/not_regular_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Removes whatever an earlier run left, so each test starts from an empty folder under gtest's
// temporary directory.
fs::path fresh_dir(const char* name) {
    fs::path d = fs::path(::testing::TempDir()) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Reads the whole file as raw bytes. A missing file yields an empty string, because nothing is
// extracted from a stream that failed to open.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes the bytes exactly, with no newline translation, over any earlier file. It is used to
// plant damaged or hand-made registry files.
void spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

using win_test::listing;

/// Limits the size of files this process writes while it lives; a write past it fails with
/// EFBIG instead of the signal.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, keeping the hard limit, so the destructor can raise it back.
    // SIGXFSZ is ignored first, so exceeding the limit makes write fail with EFBIG instead of
    // killing the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit is restored before the handler. Otherwise a write between the two steps could
    // raise the signal with the default handler already back.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // Not copyable, since each copy would restore the saved limit and handler again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limit and signal handler in force before construction, which the destructor puts back.
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

using platform::win::Registry;
using platform::win::RegValue;

// The key most tests write under, given with its root spelled out as in a .reg file.
constexpr const wchar_t* kKey = L"HKEY_CURRENT_USER\\Software\\Suite\\Settings";

TEST(Registry, EveryValueKindSurvivesARoundTrip) {
    fs::path file = fresh_dir("reg_roundtrip") / "nested" / "registry.reg";  // folders are created
    std::vector<std::uint8_t> long_blob(100);
    // i * 7 wraps modulo 256; for example, i = 40 gives 280, stored as 24. The 100 bytes are long
    // enough that the writer must wrap the hex line, which is checked below.
    for (size_t i = 0; i < long_blob.size(); ++i) long_blob[i] = static_cast<std::uint8_t>(i * 7);
    // The cases cover backslash and quote escaping, non-ASCII text, the unnamed default value
    // (written as @), embedded CRLF and the largest DWORD. They also cover an empty binary and raw
    // REG_MULTI_SZ (7 characters) and REG_EXPAND_SZ (9 characters) data, whose byte counts include
    // the terminating NULs.
    std::vector<RegValue> values = {
        RegValue::string(L"SunAviFile", L"c:\\sun.avi"),
        RegValue::string(L"Quoted", L"say \"日照\""),
        RegValue::string(L"", L"default value"),
        RegValue::string(L"Lines", L"one\r\ntwo"),
        RegValue::dword(L"Count", 10),
        RegValue::dword(L"Max", 0xFFFFFFFFu),
        RegValue::real(L"SunDistPrec", 0.05),
        RegValue::binary(L"Empty", {}),
        RegValue::binary(L"Blob", long_blob),
        RegValue::from_data(L"Multi", REG_MULTI_SZ, reinterpret_cast<const std::uint8_t*>(L"a\0bc\0\0"), 7 * sizeof(wchar_t)),
        RegValue::from_data(L"Expand", REG_EXPAND_SZ, reinterpret_cast<const std::uint8_t*>(L"%HOME%\\x"), 9 * sizeof(wchar_t)),
    };
    // The QWORD value is assembled from its fields: name, type and eight raw bytes.
    RegValue qword;
    qword.name = L"Big";
    qword.type = REG_QWORD;
    qword.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    values.push_back(qword);
    {
        // The Registry lives only in this scope, so the text checks below read what reached the
        // file.
        Registry reg(file);
        for (const auto& v : values) ASSERT_TRUE(reg.set(kKey, v)) << platform::win::narrow(v.name);
        ASSERT_TRUE(reg.create_key(L"HKEY_CURRENT_USER\\Software\\Suite\\Empty"));
    }
    std::string text = slurp(file);
    // rfind at position 0 asks whether the text starts with the header. The writer uses LF line
    // ends, as every check below expects.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("\"SunAviFile\"=\"c:\\\\sun.avi\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Count\"=dword:0000000a\n"), std::string::npos);
    // A double is stored as REG_BINARY holding its eight IEEE-754 bytes, low byte first. For 0.05
    // these are 0x3FA999999999999A reversed.
    EXPECT_NE(text.find("\"SunDistPrec\"=hex:9a,99,99,99,99,99,a9,3f\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);  // the long blob wraps

    Registry again(file);
    // Values come back in the order they were set, which the index-by-index comparison relies on.
    auto read = again.values(kKey);
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(platform::win::narrow(values[i].name));
        EXPECT_EQ((*read)[i].name, values[i].name);
        EXPECT_EQ((*read)[i].type, values[i].type);
        EXPECT_EQ((*read)[i].data(), values[i].data());
    }
    EXPECT_EQ(again.get_double(kKey, L"sundistprec")->value(), 0.05);  // names ignore case
    // Key paths also match without regard to case. Subkeys come back in creation order, Settings
    // before Empty, not sorted.
    EXPECT_EQ(*again.subkeys(L"HKEY_CURRENT_USER\\SOFTWARE\\Suite"), (std::vector<std::wstring>{L"Settings", L"Empty"}));
}

TEST(Registry, ReadsFilesAsRegeditWritesThem) {
    // UTF-16LE with a byte-order mark and CRLF line ends, a wrapped hex value and a deletion.
    std::wstring text =
        L"Windows Registry Editor Version 5.00\r\n\r\n"
        L"[HKEY_CURRENT_USER\\Software\\Suite\\Settings]\r\n"
        L"\"Gone\"=\"x\"\r\n"
        L"\"Gone\"=-\r\n"
        L"\"Prec\"=hex:9a,99,99,99,\\\r\n"
        L"  99,99,a9,3f\r\n"
        L"; a comment\r\n"
        L"\"Name\"=\"北京\"\r\n";
    // The byte-order mark FF FE is prepended by hand to the encoded text, as regedit writes it.
    std::string bytes = "\xFF\xFE" + *platform::win::encode(text, platform::win::Encoding::Utf16Le);
    auto doc = platform::win::RegDocument::parse(bytes);
    ASSERT_TRUE(doc) << doc.error().message;
    // The lookup path is all lower case, so finding the key shows that key lookup ignores case.
    const auto* key = doc->find_key(L"hkey_current_user\\software\\suite\\settings");
    ASSERT_NE(key, nullptr);
    // Only two values remain. Gone was set and then deleted by its =- line, and the comment line
    // adds nothing. Prec joins its continued hex line into 8 bytes.
    ASSERT_EQ(key->values.size(), 2u);
    EXPECT_EQ(key->values[0].bytes.size(), 8u);
    EXPECT_EQ(key->values[1].text, L"北京");
}

TEST(Registry, DamagedFileIsReportedByLineAndNeverOverwritten) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n", "line 1: expected \"Windows Registry Editor Version 5.00\""},
        {"value before key", "Windows Registry Editor Version 5.00\n\n\"a\"=\"b\"\n", "line 3: a value comes before"},
        {"unknown root", "Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\A]\n", "line 2: unknown registry root"},
        {"unclosed key", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n", "line 2: a key line must end"},
        {"unclosed string", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n", "line 3: the string value has no closing quote"},
        {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:12345678a\n", "line 3: dword:"},
        {"bad hex", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:1,zz\n", "line 3: expected a byte"},
        {"unknown data", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=word:1\n", "line 3: expected a string"},
        {"not UTF-8", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"\xC8\xD5\"\n", "not UTF-8"},
        // A raw NUL in a quoted string: the next rewrite would lose the text after it.
        {"NUL in a string value", std::string("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b") + '\0' + "c\"\n",
         "line 3: the string value holds a NUL character"},
        {"NUL in a value name", std::string("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a") + '\0' + "z\"=\"b\"\n",
         "line 3: the value name holds a NUL character"},
    };
    fs::path dir = fresh_dir("reg_damaged");
    // Every case reuses the same file name, so each message must name registry.reg as well as the
    // line at fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / "registry.reg";
        spit(file, c.text);
        Registry reg(file);
        auto got = reg.get(L"HKEY_CURRENT_USER\\A", L"a");
        ASSERT_FALSE(got);
        EXPECT_NE(got.error().message.find(c.message), std::string::npos) << got.error().message;
        EXPECT_NE(got.error().message.find("registry.reg"), std::string::npos);
        // A set on the damaged file must fail too, rather than write a fresh registry over the
        // user's contents. The byte-for-byte check below confirms the file is untouched.
        auto written = reg.set(L"HKEY_CURRENT_USER\\A", RegValue::dword(L"x", 1));
        EXPECT_FALSE(written);
        EXPECT_EQ(slurp(file), c.text);  // the user's file is untouched
    }
}

TEST(Registry, KeysNestedDeeperThanWindowsAllowsAreRefusedNamingTheLine) {
    // A key path of 300,000 levels once exhausted the stack while its parents were created.
    auto file_with = [](int levels) {
        std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER";
        for (int i = 0; i < levels; ++i) text += "\\a";
        return text + "]\n\"v\"=\"1\"\n";
    };
    auto deepest = platform::win::RegDocument::parse(file_with(512), "r.reg");
    ASSERT_TRUE(deepest) << deepest.error().message;
    // There is one key per prefix of the path, from HKEY_CURRENT_USER alone to all 512 levels,
    // which gives 513.
    EXPECT_EQ(deepest->keys().size(), 513u);
    // 513 is one past the limit. 300,000 checks that a very deep path fails with the same message.
    for (int levels : {513, 300000}) {
        SCOPED_TRACE(levels);
        auto doc = platform::win::RegDocument::parse(file_with(levels), "r.reg");
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().message, "r.reg, line 3: registry keys nest at most 512 levels deep");
    }
}

TEST(Registry, FailedWriteLeavesTheFileAsItWas) {
    fs::path file = fresh_dir("reg_failed_write") / "registry.reg";
    Registry reg(file);
    // The first set creates the file, so there are bytes the failed write must preserve.
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"Kept", 1)));
    std::string before = slurp(file);
    // A file-size limit below the registry's size fails the write (the superuser too).
    platform::Result<void> r;
    {
        // 16 bytes is less than the header line alone, so writing the whole file must exceed the
        // limit. The limit ends with this scope, before the checks read the file.
        FileSizeLimit limit(16);
        r = reg.set(kKey, RegValue::dword(L"Lost", 2));
    }
    ASSERT_FALSE(r);
    // The failure is reported as ERROR_CANTWRITE, with the system's text for EFBIG in the message.
    EXPECT_EQ(r.error().code, ERROR_CANTWRITE);
    EXPECT_NE(r.error().message.find("cannot write"), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find("File too large"), std::string::npos) << r.error().message;
    EXPECT_EQ(slurp(file), before);
    // Only the registry file is left in the folder, so no temporary file from the failed save
    // remains.
    EXPECT_EQ(listing(file.parent_path()), "registry.reg ");
    // The next read comes from the file again, not from the change that was not saved.
    EXPECT_EQ(*reg.get(kKey, L"Lost"), std::nullopt);
}

// A registry file reached through a symbolic link, private to its user: a write replaces the file
// the link names, which keeps mode 0600, and the link stays; a link planted where a save used to
// put its temporary file is not written through.
TEST(Registry, WritingKeepsTheLinkAndTheModeAndFollowsNoPlantedLink) {
    const fs::path dir = fresh_dir("reg_link_mode");
    fs::create_directories(dir / "store");
    const fs::path real = dir / "store" / "registry.reg";
    // Only the header line: a registry with no keys yet.
    spit(real, "Windows Registry Editor Version 5.00\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // The link target is relative to the link's own folder, so it resolves to
    // dir/store/registry.reg.
    fs::create_symlink("store/registry.reg", dir / "link.reg");
    spit(dir / "victim", "not to be touched");
    // Plants a link named link.reg.tmp-<pid>, aimed at victim, beside the link. The write must not
    // go through it, and victim is checked unchanged below.
    fs::path planted = dir / "link.reg";
    planted += ".tmp-" + std::to_string(::getpid());
    fs::create_symlink(dir / "victim", planted);

    Registry reg(dir / "link.reg");
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"Count", 7)));
    EXPECT_TRUE(fs::is_symlink(dir / "link.reg"));
    EXPECT_EQ(fs::read_symlink(dir / "link.reg"), fs::path("store/registry.reg"));
    EXPECT_NE(slurp(real).find("\"Count\"=dword:00000007"), std::string::npos) << slurp(real);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(slurp(dir / "victim"), "not to be touched");
    // Nothing else appears in store, so no temporary file was left beside the real file.
    EXPECT_EQ(listing(dir / "store"), "registry.reg ");
    // Opening the real path directly reads the value, so the write went to the file the link
    // names.
    Registry direct(real);
    auto count = direct.get(kKey, L"Count");
    ASSERT_TRUE(count && *count);
    EXPECT_EQ((*count)->data(), RegValue::dword(L"Count", 7).data());
}

/// The file's inode: a write replaces the file through a rename, so a new inode means a write.
ino_t inode_of(const fs::path& p) {
    struct stat st {};
    // Returns 0 when stat fails, for example for a file not created yet.
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(Registry, ABatchWritesOnceAndOnlyWhatChanged) {
    fs::path file = fresh_dir("reg_batch") / "registry.reg";
    Registry reg(file);
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"Kept", 1)));
    const ino_t first = inode_of(file);
    const std::string before = slurp(file);

    // Setting what is there already writes nothing.
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"Kept", 1)));
    // create_key on a key that already exists is also no change. The unchanged inode shows the
    // file was not replaced.
    ASSERT_TRUE(reg.create_key(kKey));
    EXPECT_EQ(inode_of(file), first);

    // Inside a batch nothing reaches the file until the outermost batch ends; reads see the
    // changes at once.
    reg.begin_batch();
    // Batches nest, so two begins need two end_batch calls before anything is written.
    reg.begin_batch();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"V" + std::to_wstring(i), i)));
    ASSERT_TRUE(reg.remove_value(kKey, L"Kept"));
    // Reads inside the batch already see the new values before anything is saved.
    EXPECT_EQ(reg.get_dword(kKey, L"V49")->value_or(0), 49u);
    ASSERT_TRUE(reg.end_batch());
    EXPECT_EQ(slurp(file), before) << "an inner batch writes nothing";
    ASSERT_TRUE(reg.end_batch());
    // The outermost end writes once, through a rename, so the inode changes.
    EXPECT_NE(inode_of(file), first);
    Registry again(file);
    EXPECT_EQ(again.get_dword(kKey, L"V7")->value_or(0), 7u);
    EXPECT_EQ(*again.get(kKey, L"Kept"), std::nullopt);

    // A batch that changes nothing writes nothing; one that is dropped leaves the file.
    const ino_t written = inode_of(file);
    const std::string after = slurp(file);
    reg.begin_batch();
    // V3 already holds 3, so this batch changes nothing and the file keeps its inode.
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"V3", 3)));
    ASSERT_TRUE(reg.end_batch());
    EXPECT_EQ(inode_of(file), written);
    reg.begin_batch();
    ASSERT_TRUE(reg.set(kKey, RegValue::dword(L"Dropped", 1)));
    // end_batch(false) discards the batch's changes. The later get of Dropped finds nothing,
    // because it reads the file again.
    ASSERT_TRUE(reg.end_batch(/*write=*/false));
    EXPECT_EQ(slurp(file), after);
    EXPECT_EQ(*reg.get(kKey, L"Dropped"), std::nullopt) << "read again from the file";
}

TEST(Registry, WindowsCalls) {
    fs::path file = fresh_dir("reg_calls") / "registry.reg";
    // Registry::user() takes its file from CADHOST_REGISTRY, which must be set before its first
    // use. The assertion catches an earlier use in the same process.
    setenv("CADHOST_REGISTRY", file.c_str(), 1);
    ASSERT_EQ(Registry::user().path(), file) << "Registry::user() was used before this test set its file";

    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Suite\\Settings", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const wchar_t text[] = L"c:\\sun.avi";
    double prec = 0.05;
    DWORD count = 10;
    // sizeof text counts the terminating NUL: 11 wide characters. The query below reports that
    // same size back.
    EXPECT_EQ(RegSetValueEx(key, L"SunAviFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    // The double goes in as 8 raw bytes under REG_BINARY and is read back bit for bit.
    EXPECT_EQ(RegSetValueEx(key, L"SunDistPrec", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&prec), 8), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, L"SunAviFile", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    wchar_t small[4];
    size = sizeof small;
    // A 4-character buffer is too small. The call returns ERROR_MORE_DATA and sets size to the
    // bytes needed.
    EXPECT_EQ(RegQueryValueEx(key, L"SunAviFile", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    wchar_t buf[64];
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, L"SunAviFile", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buf), text);
    double back = 0;
    size = sizeof back;
    EXPECT_EQ(RegQueryValueEx(key, L"SunDistPrec", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size), ERROR_SUCCESS);
    EXPECT_EQ(back, 0.05);
    EXPECT_EQ(RegQueryValueEx(key, L"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    wchar_t name[64];
    DWORD name_length = 64;
    // Index 2 is the third value in the order set, which is Count. Index 3 is past the end.
    EXPECT_EQ(RegEnumValue(key, 2, name, &name_length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"Count");
    EXPECT_EQ(type, REG_DWORD);
    name_length = 64;
    EXPECT_EQ(RegEnumValue(key, 3, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegDeleteValue(key, L"Count"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, L"Count"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle is refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    HKEY suite = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Suite", 0, KEY_READ, &suite), ERROR_SUCCESS);
    // The key opened after a close never answers to the closed key's handle.
    EXPECT_NE(suite, key);
    // The closed handle stays invalid after another key has been opened.
    EXPECT_EQ(RegQueryValueEx(key, L"SunAviFile", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
    name_length = 64;
    EXPECT_EQ(RegEnumKeyEx(suite, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"Settings");
    // name_length comes back as the name's length in characters without the NUL; Settings has 8.
    EXPECT_EQ(name_length, 8u);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Suite"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKey(suite, L"Settings"), ERROR_SUCCESS);
    // Settings is gone after the delete through its parent's handle.
    EXPECT_EQ(RegOpenKeyEx(suite, L"Settings", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    RegCloseKey(suite);

    // A damaged file makes the calls fail with ERROR_BADDB and the reason on the side.
    spit(file, "garbage\n");
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_NE(platform::win::registry_last_error().find("line 1"), std::string::npos);
    EXPECT_EQ(slurp(file), "garbage\n");
}

TEST(SupportFiles, SearchOrderAndCase) {
    fs::path root = fresh_dir("support_files");
    fs::path drawing = root / "drawing", config = root / "config" / "cadhost", installed = root / "installed";
    for (const auto& d : {drawing, config, installed}) fs::create_directories(d);
    spit(drawing / "zone.dbf", "d");
    spit(config / "zone.dbf", "c");
    spit(config / "sunset.dat", "c");
    spit(installed / "config.ini", "i");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("CADHOST_SUPPORT_DIR", installed.c_str(), 1);

    // A given drawing folder is searched first. Without one, the cadhost folder under
    // XDG_CONFIG_HOME comes before the installed folder.
    EXPECT_EQ(platform::win::find_support_file("zone.dbf", drawing), drawing / "zone.dbf");
    EXPECT_EQ(platform::win::find_support_file("zone.dbf"), config / "zone.dbf");
    // The name matches without regard to case: sunSet.dat finds sunset.dat, and the result carries
    // the name as it is on disk.
    EXPECT_EQ(platform::win::find_support_file("sunSet.dat", drawing), config / "sunset.dat");
    EXPECT_EQ(platform::win::find_support_file("config.ini", drawing), installed / "config.ini");
    EXPECT_EQ(platform::win::find_support_file("missing.dat", drawing), std::nullopt);
    // A full path is looked up in its own folder, again ignoring case in the file name.
    EXPECT_EQ(platform::win::find_support_file((installed / "CONFIG.INI").string()), installed / "config.ini");
    // The search order is: drawing folder, the cadhost folder under XDG_CONFIG_HOME, then
    // CADHOST_SUPPORT_DIR.
    EXPECT_EQ(platform::win::support_search_path(drawing), (std::vector<fs::path>{drawing, config, installed}));
}

// Only regular files (or links to them) are found; the other things of the name the search went
// past are listed for the caller to name, and a search that finds nothing still lists them.
TEST(SupportFiles, ThingsThatAreNoRegularFileArePassedOverAndListed) {
    fs::path root = fresh_dir("support_passed_over");
    fs::path drawing = root / "drawing", config = root / "config" / "cadhost", installed = root / "installed";
    for (const auto& d : {drawing, config, installed}) fs::create_directories(d);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("CADHOST_SUPPORT_DIR", installed.c_str(), 1);
    spit(installed / "zone.dbf", "i");
    // A link in the config folder to the installed file, searched for after the loop.
    fs::create_symlink(installed / "zone.dbf", config / "linked.dbf");
    // Each kind of thing that is not a regular file is made under the searched name, in the
    // drawing folder and, in upper case, in the config folder.
    for (const auto& k : platform::testing::not_regular_files()) {
        SCOPED_TRACE(k.kind);
        ASSERT_TRUE(k.make(drawing / "zone.dbf"));
        ASSERT_TRUE(k.make(config / "ZONE.DBF"));
        std::vector<fs::path> passed;
        EXPECT_EQ(platform::win::find_support_file("zone.dbf", drawing, &passed), installed / "zone.dbf");
        // Both are passed over in search order and listed. The config one matches the name
        // case-insensitively as ZONE.DBF.
        EXPECT_EQ(passed, (std::vector<fs::path>{drawing / "zone.dbf", config / "ZONE.DBF"}));
        passed.clear();
        EXPECT_EQ(platform::win::find_support_file("zone.dbf", {}, &passed), installed / "zone.dbf") << "without the drawing's folder";
        // A full path to a non-regular file finds nothing. Since passed was not cleared after the
        // last call, its entry follows the config one that call listed.
        EXPECT_EQ(platform::win::find_support_file((drawing / "zone.dbf").string(), {}, &passed), std::nullopt);
        EXPECT_EQ(passed, (std::vector<fs::path>{config / "ZONE.DBF", drawing / "zone.dbf"}));
        // Removing both clears the names for the next kind.
        fs::remove(drawing / "zone.dbf");
        fs::remove(config / "ZONE.DBF");
    }
    std::vector<fs::path> passed;
    EXPECT_EQ(platform::win::find_support_file("linked.dbf", drawing, &passed), config / "linked.dbf");
    EXPECT_TRUE(passed.empty()) << "a link to a regular file is found, not passed over";
}

}  // namespace
