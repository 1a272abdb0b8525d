// Files stored in database tables and written back, on SQLite and on a PostgreSQL server the test
// starts: the bytes are compared with the files made here and read back by the peers (sqlite3's
// writefile(), psql's md5 beside md5sum), extra fields checked in the peers' own output.
#include <gtest/gtest.h>

#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/report.h"
#include "tablink/value_table.h"

#include "platform/com/comutil.h"
#include "platform/other_user.h"
#include "boxes.h"
#include "test_databases.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;
using platform::ado::testing::run;

/// Exposes the file steps.
struct Oper : CZAFPackageDbOper {
    using CZAFPackageDbOper::MakeFileFromVariant;
    using CZAFPackageDbOper::MakeVariantFromFile;
};

// Reads the whole file as bytes; a missing file gives an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
// The same seed gives the same bytes, so each size's content is repeatable.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}
// Strips trailing line ends from a peer's output before comparing.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}
// The first 32 characters of md5sum's output are the hex digest.
std::string md5(const fs::path& p) { return run({"md5sum", p.string()}).out.substr(0, 32); }

/// Message boxes and dialogs answered by `script`; what they print is kept.
struct Script {
    // The script's lines answer the dialogs in turn, and the prompts and replies are collected in
    // out.
    explicit Script(const std::string& script) : in(script) {}
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader{in, /*terminal=*/false, "package.scr", &out};
    ui::ReaderScope scope{reader};
};

class Package : public ::testing::Test {
protected:
    // Each process gets its own folder, emptied and recreated before every test.
    void SetUp() override {
        TestDatabases::get();
        dir = fs::temp_directory_path() / ("tablink-package-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The block write hook is cleared even when a test stops early, so it can't reach the next
        // test.
        tablink::testing::set_block_write_hook({});
        fs::remove_all(dir);
    }
    /// The table of attachments, fresh.
    static void make_table(const Backend& b) {
        // SQLite takes blob and datetime, PostgreSQL bytea and timestamp; the other columns are
        // the same on both.
        std::string blob = b.name == "sqlite" ? "blob" : "bytea";
        std::string when = b.name == "sqlite" ? "datetime" : "timestamp";
        ASSERT_EQ(b.peer("DROP TABLE IF EXISTS att; CREATE TABLE att (name varchar(40), note text, n int, x float, d " +
                         when + ", flag int, data " + blob + ");")
                      .status,
                  0);
    }
    // Each inner vector becomes one record of field name, value and type name. An empty inner
    // vector is dropped by AddValueRecord.
    static CZAFValueTable extra(std::vector<std::vector<std::wstring>> records) {
        CZAFValueTable t;
        for (const auto& r : records) {
            CStringArray a;
            for (const auto& v : r) a.Add(v.c_str());
            t.AddValueRecord(a);
        }
        return t;
    }
    fs::path dir;
};

TEST_F(Package, RoundTripOnBothBackEndsReadByThePeers) {
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        make_table(*b);
        CZAFADORXServer server;
        ASSERT_EQ(server.InitADOServer(b->connection.c_str()), 1);
        CZAFPackageDbOper oper;
        oper.SetDbSrv(&server);
        // 4097 is one byte past a 4096-byte block, and 20,020,000 is the largest size accepted, as
        // the refusal of one byte more below shows.
        for (std::size_t size : {std::size_t{1}, std::size_t{4097}, std::size_t{20'020'000}}) {
            SCOPED_TRACE(size);
            Boxes boxes;
            fs::path in = dir / "in.bin", out = dir / "out.bin";
            std::string bytes = random_bytes(size, static_cast<unsigned>(size));
            write_bytes(in, bytes);
            CString file(in.wstring().c_str());
            std::wstring name = std::to_wstring(size);
            auto fields = extra({{L"name", name, L"varchar"}});
            // The name field tells the rows apart, so each size can be fetched alone.
            ASSERT_EQ(oper.PutPackageToDb(file, L"att", L"data", fields), 1);
            // Storing leaves the file name as it was given.
            EXPECT_EQ(file, CString(in.wstring().c_str()));
            CString target(out.wstring().c_str());
            // With a full path and 1 as the last argument, the file lands at that path and the
            // target stays as given.
            ASSERT_EQ(oper.OutPackageToFile(target, (L"SELECT data FROM att WHERE name = '" + name + L"'").c_str(), L"data", 1),
                      1);
            EXPECT_EQ(target, CString(out.wstring().c_str()));
            EXPECT_TRUE(bytes_of(out) == bytes);
            // The peers read the stored bytes themselves.
            std::string where = " FROM att WHERE name = '" + std::to_string(size) + "'";
            if (b->name == "sqlite") {
                fs::path peer = dir / "peer.bin";
                // sqlite3's writefile() writes the stored value to its own file, which must match
                // the bytes written here.
                ASSERT_EQ(b->peer("SELECT writefile('" + peer.string() + "', data)" + where + ";").status, 0);
                EXPECT_TRUE(bytes_of(peer) == bytes);
                EXPECT_EQ(trim(b->peer("SELECT typeof(data)" + where + ";").out), "blob");
            } else {
                // PostgreSQL is checked by length and by its md5 beside md5sum's digest of the
                // source file.
                EXPECT_EQ(trim(b->peer("SELECT length(data) || '|' || md5(data)" + where + ";").out),
                          std::to_string(size) + "|" + md5(in));
            }
            EXPECT_EQ(boxes.count(), 0);
        }
        // One byte more than the limit: both messages, no row.
        Boxes boxes;
        fs::path big = dir / "big.bin";
        // 20,020,001 bytes is one past the limit.
        write_bytes(big, std::string(20'020'001, 'x'));
        CString file(big.wstring().c_str());
        auto none = extra({});
        EXPECT_EQ(oper.PutPackageToDb(file, L"att", L"data", none), 0);
        // The too-large message comes first, then the general failure message.
        EXPECT_EQ(boxes.shown(), (std::vector<std::string>{"选择的附件文件过大!建议压缩后再作附件!", "数据打包入库出现错误!"}));
        // Three rows remain, one for each size stored above, so the refused file added none.
        EXPECT_EQ(trim(b->peer("SELECT count(*) FROM att;").out), "3");
    }
}

TEST_F(Package, ExtraFieldsAsTheTypeNamesSay) {
    struct Case {
        std::vector<std::wstring> record;
        std::string column, sqlite, postgresql;  // what the peers show ("" for NULL)
    };
    // Values are converted by the type name: " 42abc" stores 42, and "2.5e1xyz" stores 25, which
    // SQLite prints as 25.0 and psql as 25. A bit type, or no type at all, leaves flag NULL.
    const Case cases[] = {
        {{L"name", L"图纸 a", L"varchar"}, "name", "图纸 a", "图纸 a"},
        {{L"note", L"long note", L"text"}, "note", "long note", "long note"},
        {{L"n", L" 42abc", L"int"}, "n", "42", "42"},
        {{L"x", L"2.5e1xyz", L"float"}, "x", "25.0", "25"},
        {{L"d", L"2026-12-15 01:02:03", L"datetime"}, "d", "2026-12-15 01:02:03", "2026-12-15 01:02:03"},
        {{L"flag", L"1", L"bit"}, "flag", "", ""},
        {{L"flag", L"1"}, "flag", "", ""},
    };
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        make_table(*b);
        CZAFADORXServer server;
        ASSERT_EQ(server.InitADOServer(b->connection.c_str()), 1);
        CZAFPackageDbOper oper;
        oper.SetDbSrv(&server);
        fs::path in = dir / "in.bin";
        write_bytes(in, "abc");
        std::vector<std::vector<std::wstring>> records;
        for (const Case& c : cases) records.push_back(c.record);
        auto fields = extra(records);
        CString file(in.wstring().c_str());
        Boxes boxes;
        // All seven extra fields go into the one row beside the stored file.
        ASSERT_EQ(oper.PutPackageToDb(file, L"att", L"data", fields), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            std::string shown = trim(b->peer("SELECT " + c.column + " FROM att;").out);
            // The expected text depends on which peer prints it.
            EXPECT_EQ(shown, b->name == "sqlite" ? c.sqlite : c.postgresql);
        }
        EXPECT_EQ(boxes.count(), 0);
    }
}

TEST_F(Package, FailuresStoreNothingAndAreReported) {
    const Backend& b = TestDatabases::get().sqlite();
    make_table(b);
    CZAFADORXServer server;
    ASSERT_EQ(server.InitADOServer(b.connection.c_str()), 1);
    CZAFPackageDbOper oper;
    fs::path in = dir / "in.bin";
    write_bytes(in, "abc");
    CString file(in.wstring().c_str());
    auto none = extra({});
    EXPECT_EQ(oper.PutPackageToDb(file, L"att", L"data", none), 0);  // no connection yet
    oper.SetDbSrv(&server);
    struct Case {
        const wchar_t* table;
        const wchar_t* field;
        std::vector<std::wstring> record;
        const char* report;  // a piece of the report shown
    } cases[] = {
        {L"no_such", L"data", {}, "Code = 80040e37"},
        {L"att", L"no_field", {}, "Code = 800a0cc1"},
        {L"att", L"data", {L"no_field", L"1", L"int"}, "Code = 800a0cc1"},
    };
    // Each failure returns 0 and shows exactly one box carrying the driver's code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        Boxes boxes;
        // An empty record gives a table with no extra fields.
        auto fields = c.record.empty() ? extra({}) : extra({c.record});
        EXPECT_EQ(oper.PutPackageToDb(file, c.table, c.field, fields), 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_NE(boxes.shown()[0].find(c.report), std::string::npos) << boxes.shown()[0];
    }
    {
        Boxes boxes;  // a missing file
        CString missing((dir / "none.bin").wstring().c_str());
        EXPECT_EQ(oper.PutPackageToDb(missing, L"att", L"data", none), 0);
        // A missing file shows only the general failure message, without a code.
        EXPECT_EQ(boxes.shown(), std::vector<std::string>{"数据打包入库出现错误!"});
    }
    // None of the failures above left a row.
    EXPECT_EQ(trim(b.peer("SELECT count(*) FROM att;").out), "0");
    {
        Boxes boxes;  // a query that fails
        CString target((dir / "x.bin").wstring().c_str());
        EXPECT_EQ(oper.OutPackageToFile(target, L"SELECT data FROM nowhere", L"data", 1), 0);
        EXPECT_EQ(boxes.count(), 1);
        // A failed query writes no file.
        EXPECT_FALSE(fs::exists(dir / "x.bin"));
    }
    // An empty file stores an empty value; getting it back writes nothing.
    write_bytes(in, "");
    Boxes boxes;
    auto named = extra({{L"name", L"empty", L"varchar"}});
    // An empty file is stored as a zero-length value.
    EXPECT_EQ(oper.PutPackageToDb(file, L"att", L"data", named), 1);
    EXPECT_EQ(trim(b.peer("SELECT length(data) FROM att WHERE name = 'empty';").out), "0");
    CString target((dir / "empty.bin").wstring().c_str());
    // Getting back an empty value returns 0 and creates no file, with no box.
    EXPECT_EQ(oper.OutPackageToFile(target, L"SELECT data FROM att WHERE name = 'empty'", L"data", 1), 0);
    EXPECT_FALSE(fs::exists(dir / "empty.bin"));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Package, WhereTheFileGoes) {
    const Backend& b = TestDatabases::get().sqlite();
    make_table(b);
    ASSERT_EQ(b.peer("INSERT INTO att (name, data) VALUES ('one', x'0102');").status, 0);
    CZAFADORXServer server;
    ASSERT_EQ(server.InitADOServer(b.connection.c_str()), 1);
    CZAFPackageDbOper oper;
    oper.SetDbSrv(&server);
    // TMPDIR is pointed at the test folder and restored afterwards, whether it was set or not.
    const char* old_tmp = std::getenv("TMPDIR");
    std::string saved = old_tmp ? old_tmp : "";
    ::setenv("TMPDIR", dir.c_str(), 1);
    {
        Boxes boxes;
        CString file(L"a.bin");
        // With 0, a bare name is placed in the temporary folder and the full path is written back
        // into file. This happens even when the query finds no row and 0 is returned.
        EXPECT_EQ(oper.OutPackageToFile(file, L"SELECT data FROM att WHERE name = 'none'", L"data", 0), 0);
        EXPECT_EQ(file, CString((dir / "a.bin").wstring().c_str()));
        file = L"a.bin";
        EXPECT_EQ(oper.OutPackageToFile(file, L"SELECT data FROM att WHERE name = 'one'", L"data", 0), 1);
        EXPECT_EQ(bytes_of(dir / "a.bin"), "\x01\x02");
    }
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::create_directories(dir / "picked");
    struct Case {
        std::string script;
        int result;
        std::wstring file;  // on return
    } cases[] = {
        {(dir / "picked").string() + "\n", 1, (dir / "picked" / "b.bin").wstring()},
        {"@CANCEL\n", 0, L"b.bin"},
    };
    // Answering with a folder puts the file there and returns 1; @CANCEL returns 0 and keeps the
    // bare name.
    for (const Case& c : cases) {
        Script script(c.script);
        CString file(L"b.bin");
        EXPECT_EQ(oper.OutPackageToFile(file, L"SELECT data FROM att WHERE name = 'one'", L"data", 1), c.result);
        EXPECT_EQ(file, CString(c.file.c_str()));
        // The folder prompt is printed in both cases.
        EXPECT_NE(script.out.str().find("请选择放置文件路径,然后确定."), std::string::npos);
    }
    EXPECT_EQ(bytes_of(dir / "picked" / "b.bin"), "\x01\x02");
    // In report mode nobody answers: cancelled without reading.
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    {
        Script script((dir / "picked").string() + "\n");
        CString path(L"kept");
        EXPECT_EQ(CBrowseForFolder::BrowseForFolder(nullptr, path, L"t", 0), 0);
        EXPECT_EQ(path, CString(L"kept"));
        EXPECT_EQ(script.out.str(), "");
    }
    tablink::set_report_mode(tablink::ReportMode::MessageBox);
}

TEST_F(Package, WritesInBlocksAndNeverLosesTheOldFile) {
    Oper oper;
    fs::path in = dir / "in.bin", target = dir / "target.bin";
    write_bytes(in, random_bytes(4097, 7));
    CString source(in.wstring().c_str());
    _variant_t bytes;
    ASSERT_EQ(oper.MakeVariantFromFile(bytes, source), 1);
    std::vector<std::size_t> blocks;
    // The hook sees each block's size and lets it through by returning true.
    tablink::testing::set_block_write_hook([&](std::size_t n) {
        blocks.push_back(n);
        return true;
    });
    CString path(target.wstring().c_str());
    EXPECT_EQ(oper.MakeFileFromVariant(path, bytes, 4097), 1);
    // 4097 bytes are written as one 4096-byte block and one of 1 byte.
    EXPECT_EQ(blocks, (std::vector<std::size_t>{4096, 1}));
    EXPECT_EQ(bytes_of(target), bytes_of(in));

    // A failing write at the 1st, 2nd or a later block leaves the old file and no temporary one.
    write_bytes(in, random_bytes(3 * 4096 + 5, 8));
    // 3 * 4096 + 5 bytes make four blocks: 4096, 4096, 4096 and 5.
    ASSERT_EQ(oper.MakeVariantFromFile(bytes, source), 1);
    write_bytes(target, "the old file");
    for (int failing : {1, 2, 4}) {
        SCOPED_TRACE(failing);
        int call = 0;
        // The hook returns false on the call numbered failing, so the write fails at the 1st, 2nd
        // or last block.
        tablink::testing::set_block_write_hook([&](std::size_t) { return ++call != failing; });
        EXPECT_EQ(oper.MakeFileFromVariant(path, bytes, 3 * 4096 + 5), 0);
        EXPECT_EQ(bytes_of(target), "the old file");
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
        // Only in.bin and target.bin remain, so no temporary file is left behind.
        EXPECT_EQ(files, 2);  // in.bin and target.bin
    }
    tablink::testing::set_block_write_hook({});
    CString nowhere((dir / "no_folder" / "x.bin").wstring().c_str());
    // A folder that does not exist is refused.
    EXPECT_EQ(oper.MakeFileFromVariant(nowhere, bytes, 10), 0);
    // A folder the user may not write into: refused. Root writes anywhere, so the write runs as a
    // user whom the folder's permissions bind (an unprivileged one when the suite runs as root).
    const platform::testing::SharedFolder shared("tablink-package");
    ASSERT_FALSE(shared.path().empty());
    const fs::path locked_dir = shared.make_dir("locked");
    // Read and execute for all, write for nobody.
    fs::permissions(locked_dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    CString locked((locked_dir / "x.bin").wstring().c_str());
    // Status 4 marks a user who can write there after all, 0 a refused write that left no file,
    // and 1 anything else.
    const int status = platform::testing::run_as_ordinary_user([&] {
        if (::access(locked_dir.c_str(), W_OK) == 0) return 4;   // the user may write there after all
        return oper.MakeFileFromVariant(locked, bytes, 10) == 0 && !fs::exists(locked_dir / "x.bin") ? 0 : 1;
    });
    // owner_all is given back before the checks, whatever the outcome.
    fs::permissions(locked_dir, fs::perms::owner_all);
    ASSERT_NE(status, platform::testing::kNoOrdinaryUser) << "no unprivileged user to write as";
    EXPECT_NE(status, 4) << "the user may write into " << locked_dir;
    EXPECT_EQ(status, 0) << "a write into a folder the user may not write was not refused";
    EXPECT_TRUE(fs::is_empty(locked_dir));
}

}  // namespace
