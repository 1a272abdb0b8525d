// Table files: what opens and what does not, record layouts, structure changes and their backups.
#include "dbf/dbf_exception.h"
#include "dbf/memo_file.h"
#include "dbf/recordset.h"
#include "dbf/table_def.h"

#include "dbf_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dbf_test;
using namespace dbf;

namespace {

// The open mode these tests pass to Open; the same value later makes a table opened read-only
// (0x40) writable again through ChangeOpenMode.
constexpr UINT kReadWrite = 0x42;

/// A dBASE III table of two fields (C 5, N 6.1) holding `records` records "ab   " / "   1.5".
std::string small_table(int records) {
    // Starts from an empty table image, so the header's record count is 0 until it is patched
    // below. The header is 32 bytes, then two 32-byte descriptors and the 0x0D terminator, so
    // records begin at byte 97 (the "33 + 64" used by the tests).
    std::string t = table_image(kVersionDbase3, 0, {{L"NAME", 'C', 5}, {L"VAL", 'N', 6, 1}});
    t.pop_back();  // the 0x1A goes after the records
    DBFHeader h;
    // The header is copied out, patched and copied back, rather than written through a cast
    // pointer into the string.
    std::memcpy(&h, t.data(), 32);
    h.recordCount = records;
    std::memcpy(t.data(), &h, 32);
    // Each record is 12 bytes: the deletion flag ' ', NAME "ab   " and a six-character VAL. Record
    // i holds "   (i+1).5", so record 1 reads " ab      2.5". The digit stays a single character
    // only while records is at most 9.
    for (int i = 0; i < records; ++i) t += std::string(" ab      ") + static_cast<char>('1' + i) + ".5";
    return t + '\x1A';
}

// Reads the first 32 bytes into a DBFHeader, lets the caller edit it and writes it back. `t` must
// hold at least 32 bytes; the "header length below 33" case shrinks the file only after patching.
void patch_header(std::string& t, const std::function<void(DBFHeader&)>& edit) {
    DBFHeader h;
    std::memcpy(&h, t.data(), 32);
    edit(h);
    std::memcpy(t.data(), &h, 32);
}

}  // namespace

// Each case builds the whole file in memory. `error` is a substring expected in last_error; a null
// `error` means the file must open.
TEST(TableFile, OpenAcceptsSoundFilesAndExplainsBrokenOnes) {
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        const char* error;  // nullptr: opens
    } cases[] = {
        {"empty file", [] { return std::string(); }, "too short for the 32-byte table header"},
        {"truncated header", [] { return small_table(2).substr(0, 31); }, "too short"},
        {"sound, with 0x1A", [] { return small_table(2); }, nullptr},
        {"sound, without 0x1A", [] { auto t = small_table(2); t.pop_back(); return t; }, nullptr},
        {"two bytes too long", [] { return small_table(2) + "x"; }, "the header describes"},
        {"last record cut short", [] { auto t = small_table(2); t.resize(t.size() - 3); return t; },
         "the header describes"},
        {"count larger than the file", [] { auto t = small_table(2); patch_header(t, [](DBFHeader& h) { h.recordCount = 1000000; }); return t; },
         "the header describes"},
        {"negative count", [] { auto t = small_table(0); patch_header(t, [](DBFHeader& h) { h.recordCount = -1; }); return t; },
         "negative record count"},
        {"record length 1", [] { auto t = small_table(0); patch_header(t, [](DBFHeader& h) { h.recordLength = 1; }); return t; },
         "record length 1"},
        {"fields longer than the record",
         [] { auto t = small_table(0); patch_header(t, [](DBFHeader& h) { h.recordLength = 8; }); return t; },
         "runs past the record length 8"},
        {"header length below 33",
         [] { auto t = small_table(0); patch_header(t, [](DBFHeader& h) { h.headerLength = 32; }); t.resize(32); return t; },
         "header length 32"},
        {"Visual FoxPro header without room for fields",
         [] {
             // With 296 as the header length, (296 - 296) / 32 gives zero Visual FoxPro
             // descriptors. Cutting the file to 297 bytes and ending it with 0x1A leaves a
             // well-sized empty table whose only fault is the missing room for fields.
             auto t = table_image(kVersionVisualFoxPro, 0, {{L"A", 'C', 3}});
             patch_header(t, [](DBFHeader& h) { h.headerLength = 296; });
             t.resize(297);
             t[296] = 0x1A;
             return t;
         },
         "leaves no room for fields"},
        {"Visual FoxPro field offset outside the record",
         [] {
             auto t = table_image(kVersionVisualFoxPro, 0, {{L"A", 'C', 3}});
             // Byte 12 of the first descriptor is where a Visual FoxPro field's offset is read
             // from. An offset of 100 places field A far past its 4-byte record (1 flag byte + 3).
             t[32 + 12] = 100;
             return t;
         },
         "runs past the record length"},
    };
    // Each case gets a fresh directory, so no file from an earlier case can affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("t.dbf");
        write_bytes(path, c.bytes());
        CDBFTableDef def;
        const BOOL opened = def.Open(wide(path).c_str(), kReadWrite);
        // last_error is streamed on failure, so a wrong outcome shows the opener's own
        // explanation.
        EXPECT_EQ(opened, c.error == nullptr) << def.last_error();
        if (c.error) {
            EXPECT_NE(def.last_error().find(c.error), std::string::npos) << def.last_error();
        }
    }
}

TEST(TableFile, FieldLayouts) {
    TempDir dir;
    // A character field of 300 bytes (length bytes 0x2C 0x01) moves the next field to 301.
    {
        const std::string path = dir.file("long.dbf");
        // The next field's offset is 301 because the deletion flag takes byte 0 and TEXT takes
        // bytes 1 to 300.
        write_bytes(path, table_image(kVersionDbase3, 0, {{L"TEXT", 'C', 300}, {L"N", 'N', 4}}));
        CDBFTableDef def;
        ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite)) << def.last_error();
        ASSERT_EQ(def.GetFieldCount(), 2);
        EXPECT_EQ(def.table_info().pFields[1].offset, 301u);
        EXPECT_EQ(def.table_info().GetFieldInfo(0)->length, 300);
    }
    // Spare room after the descriptors: only those before the first 0x0D are fields.
    {
        // The 0x1A is dropped and 64 zero bytes follow the 0x0D. The header length then covers
        // them, so the file holds zero records and matches its header exactly.
        std::string t = table_image(kVersionDbase3, 0, {{L"A", 'C', 2}});
        t.pop_back();
        t.insert(t.size(), std::string(64, '\0'));
        patch_header(t, [&](DBFHeader& h) { h.headerLength = static_cast<std::uint16_t>(t.size()); });
        const std::string path = dir.file("spare.dbf");
        write_bytes(path, t);
        CDBFTableDef def;
        ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite)) << def.last_error();
        EXPECT_EQ(def.GetFieldCount(), 1);
    }
    // Visual FoxPro: (header length - 296) / 32 descriptors, offsets from the file.
    {
        const std::string path = dir.file("vfp.dbf");
        // B's offset of 4 comes from the descriptor: 1 flag byte plus A's 3 bytes. Flags 0 means
        // the table declares no memo.
        write_bytes(path, table_image(kVersionVisualFoxPro, 0, {{L"A", 'C', 3}, {L"B", 'I', 4}}));
        CDBFTableDef def;
        ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite)) << def.last_error();
        EXPECT_EQ(def.GetFieldCount(), 2);
        EXPECT_EQ(def.table_info().pFields[1].offset, 4u);
        EXPECT_EQ(def.memo_file(), nullptr);  // no memo flag: no memo file
    }
}

TEST(TableFile, MemoFileNamesFollowTheVersionByte) {
    struct Case {
        const char* table;
        std::uint8_t version, flags;
        const char* memo;  // nullptr: no memo file
        int kind;
    } cases[] = {
        {"a.dbf", 0x83, 0, "a.DBT", 1},
        {"b.dbf", 0x8B, 0, "b.DBT", 3},
        {"c.dbf", 0x7B, 0, "c.DBT", 3},
        {"d.dbf", 0xCB, 0, "d.DBT", 3},
        {"e.dbf", 0xF5, 0, "e.FPT", 4},
        {"f.dbf", 0x30, 2, "f.FPT", 4},
        {"g.DBC", 0x30, 2, "g.DCT", 4},
        {"h.dbf", 0xE5, 0, "h.SMT", 16},
        {"noext", 0x83, 0, "noext.DBT", 1},
        {"i.dbf", 0x03, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        TempDir dir;
        // The memo field is 4 bytes wide for version 0x30 and 10 bytes for the others. The memo
        // file is written only when a name is expected, so the 0x03 case proves that no memo is
        // looked for.
        write_bytes(dir.file(c.table), table_image(c.version, c.flags, {{L"M", 'M', c.version == 0x30 ? 4u : 10u}}));
        if (c.memo) write_bytes(dir.file(c.memo), memo_image(c.kind == 1 ? '3' : c.kind == 3 ? '4' : c.kind == 4 ? 'F' : 'S'));
        CDBFTableDef def;
        ASSERT_TRUE(def.Open(wide(dir.file(c.table)).c_str(), kReadWrite)) << def.last_error();
        if (!c.memo) {
            EXPECT_EQ(def.memo_file(), nullptr);
            continue;
        }
        ASSERT_NE(def.memo_file(), nullptr);
        EXPECT_TRUE(def.memo_file()->IsOpen()) << def.memo_file()->last_error();
        EXPECT_EQ(def.memo_file()->GetMemoType(), c.kind);
        // The memo name keeps the table's stem and replaces its extension: "g.DBC" pairs with
        // "g.DCT", and "noext" simply gains ".DBT".
        EXPECT_EQ(def.memo_file()->path(), dir.file(c.memo));
    }
}

TEST(TableFile, RecordTransferErrors) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    write_bytes(path, small_table(2));
    CDBFTableDef def;
    ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite));
    // A buffer exactly one record long, sized from the open header (12 bytes here).
    std::vector<unsigned char> rec(def.header().recordLength);
    def.ReadRecord(1, rec.data());
    EXPECT_EQ(std::string(rec.begin(), rec.end()), " ab      2.5");
    // The file shrinks under us: a read past its end raises 3017 and names the record.
    ::truncate(path.c_str(), 33 + 32 * 2 + 12);
    try {
        def.ReadRecord(1, rec.data());
        FAIL() << "no exception";
    } catch (CDBFException* e) {
        EXPECT_EQ(e->GetErrorCode(), DBF_ERR_RECORD_OUTSIDE);
        // The detail counts records from one, so index 1 appears as "record 2".
        EXPECT_NE(e->detail().find("record 2"), std::string::npos) << e->detail();
        e->Delete();
    }
    // An index at or past the record count returns without reading and without throwing.
    def.ReadRecord(5, rec.data());  // beyond the count: nothing happens
}

TEST(TableFile, ErrorMessages) {
    wchar_t buffer[64];
    UINT help = 7;
    CDBFException e(DBF_ERR_HEADER_IO);
    // With no detail, the message is only the code in eight hex digits, and the help context is
    // reset to 0 even though it started at 7.
    EXPECT_TRUE(e.GetErrorMessage(buffer, 64, &help));
    EXPECT_EQ(std::wstring(buffer), L"Error number 0x00000BBD.");
    EXPECT_EQ(help, 0u);
    CDBFException outside(DBF_ERR_RECORD_OUTSIDE);
    // A 10-character buffer receives 9 characters and the terminator, so an overlong message is
    // cut rather than overrun.
    outside.GetErrorMessage(buffer, 10);
    EXPECT_EQ(std::wstring(buffer), L"Error num");
    CDBFException detailed(DBF_ERR_MEMO_FILE, "zone.DBT: missing");
    detailed.GetErrorMessage(buffer, 64);
    // A detail string follows the code after ". ". 0x0BD0 equals 3024, the value GetErrorCode
    // returns.
    EXPECT_EQ(std::wstring(buffer), L"Error number 0x00000BD0. zone.DBT: missing");
    EXPECT_EQ(detailed.GetErrorCode(), 3024);
    ASSERT_NE(detailed.error_info(), nullptr);
    EXPECT_EQ(detailed.error_info()->code, 3024);
}

TEST(TableFile, AlteringKeepsRecordsDeletedMarksAndABackup) {
    for (const char* name : {"t.dbf", "noext"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file(name);
        std::string original = small_table(3);
        // Byte 109 is the second record's deletion flag (97 + 12).
        original[33 + 64 + 12] = '*';  // the second record is deleted
        write_bytes(path, original);
        // The backup takes the table's stem with ".bak"; a name without an extension simply gains
        // ".bak".
        const std::string bak = std::string(name) == "noext" ? dir.file("noext.bak") : dir.file("t.bak");

        CDBFTableDef def;
        ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite));
        def.BeginAlter();
        DBFFieldDesc id{};
        std::memcpy(id.name, "ID", 2);
        id.type = 'N';
        id.length = 3;
        def.InsertField(0, id);  // new field: a formatted zero
        DBFFieldDesc wider = def.table_info().pFields[1];
        wider.length = 8;
        def.SetField(1, wider);  // NAME C(5) -> C(8)
        // After the insert the order is ID, NAME, VAL; moving index 2 to 0 gives VAL, ID, NAME.
        // Each record is then 1 + 6 + 3 + 8 = 18 bytes.
        def.MoveField(2, 0);     // VAL first
        ASSERT_TRUE(def.WriteStructure()) << def.last_error();
        EXPECT_EQ(read_bytes(bak), original);
        EXPECT_FALSE(fs::exists(path + "._tmp"));
        const std::string altered = read_bytes(path);
        // Three descriptors: 32 + 3 * 32 + 1 = 129, where the records now begin.
        const std::size_t data = 33 + 32 * 3;
        // The first record reads: flag ' ', VAL "   1.5" unchanged, the new ID as "  0"
        // right-aligned in 3, and NAME padded from 5 to 8.
        EXPECT_EQ(altered.substr(data, 1 + 6 + 3 + 8), "    1.5  0ab      ");
        // The deletion mark of the second record moved with it, to 129 + 18.
        EXPECT_EQ(altered[data + 18], '*');
        EXPECT_EQ(altered.back(), '\x1A');
        EXPECT_EQ(altered.size(), data + 18 * 3 + 1);
        EXPECT_TRUE(def.IsOpen());
        EXPECT_EQ(def.GetFieldCount(), 3);

        // A second change replaces the backup with the table as the first change left it.
        def.BeginAlter();
        def.DeleteField(1);
        ASSERT_TRUE(def.WriteStructure()) << def.last_error();
        EXPECT_EQ(read_bytes(bak), altered);
    }
}

TEST(TableFile, FailedAlterationLeavesTheTableUntouched) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    std::string original = small_table(2);
    // Offset 115 is VAL of the second record: 109 for that record, plus 1 flag byte and 5 NAME
    // bytes.
    original.replace(33 + 64 + 12 + 6, 6, "9999.5");
    write_bytes(path, original);
    CDBFTableDef def;
    ASSERT_TRUE(def.Open(wide(path).c_str(), kReadWrite));
    def.BeginAlter();
    DBFFieldDesc as_number = def.table_info().pFields[0];
    as_number.type = 'N';  // NAME holds "ab": no number
    def.SetField(0, as_number);
    EXPECT_FALSE(def.WriteStructure());
    // Record 1 is the first record, whose NAME "ab" is checked first when converting to N.
    EXPECT_NE(def.last_error().find("record 1"), std::string::npos) << def.last_error();
    EXPECT_NE(def.last_error().find("\"ab\" is not a number"), std::string::npos) << def.last_error();
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_FALSE(fs::exists(dir.file("t._tmp")));
    // On failure neither the temporary file nor a backup survives, and the table bytes are
    // identical to before.
    EXPECT_FALSE(fs::exists(dir.file("t.bak")));
    // Still open with its old structure.
    EXPECT_EQ(def.table_info().pFields[0].type, 'C');
    std::vector<unsigned char> rec(def.header().recordLength);
    def.ReadRecord(0, rec.data());
    // Byte 1 is still NAME's first character, so the old 12-byte layout is still in force after
    // the failed write.
    EXPECT_EQ(rec[1], 'a');

    // A number too wide for its new field fails the same way (9999.5 needs 5 digits even rounded).
    def.BeginAlter();
    DBFFieldDesc narrow = def.table_info().pFields[1];
    narrow.length = 3;
    // VAL narrowed to 3: record 1's "1.5" fits, but record 2's 9999.5 does not, so the whole
    // change is refused.
    def.SetField(1, narrow);
    EXPECT_FALSE(def.WriteStructure());
    EXPECT_EQ(read_bytes(path), original);
}

TEST(TableFile, CreateWritesNothingOverAnExistingFileUntilComplete) {
    TempDir dir;
    const std::string path = dir.file("new.dbf");
    write_bytes(path, "precious");
    {
        CDBFTableDef def;
        // Create on an existing path returns true without touching the file; nothing is written
        // before WriteStructure.
        ASSERT_TRUE(def.Create(wide(path).c_str()));
        DBFFieldDesc d{};
        std::memcpy(d.name, "A", 1);
        d.type = 'C';
        d.length = 4;
        def.AddField(d);
        EXPECT_EQ(read_bytes(path), "precious");
        // Cancelling leaves the old file as it was and leaves no temporary file behind.
        def.CancelStructure();
        EXPECT_EQ(read_bytes(path), "precious");
        EXPECT_FALSE(fs::exists(dir.file("new._tmp")));
    }
    CDBFTableDef def;
    ASSERT_TRUE(def.Create(wide(path).c_str()));
    DBFFieldDesc d{};
    std::memcpy(d.name, "A", 1);
    d.type = 'C';
    d.length = 4;
    def.AddField(d);
    ASSERT_TRUE(def.WriteStructure());
    def.Close();
    const std::string made = read_bytes(path);
    // 32-byte header, one 32-byte descriptor, the 0x0D terminator and the 0x1A end mark; no
    // records.
    ASSERT_EQ(made.size(), 32u + 32 + 1 + 1);
    // A table made by Create gets version byte 0x03.
    EXPECT_EQ(made[0], 0x03);
    EXPECT_EQ(made[32 + 32], '\x0D');
    EXPECT_EQ(made.back(), '\x1A');
}

TEST(TableFile, DamagedTablesAndMemosNeverReadOutsideTheirBytes) {
    // Seeded damage to every part of a table with records and memos: opening and reading every
    // field must end in a result or the library's exception (run under AddressSanitizer).
    struct Kind {
        std::uint8_t version, flags;
        const char* memo;
        char memo_kind;
        unsigned pointer;
    } kinds[] = {{0x30, 2, "t.FPT", 'F', 4}, {0x83, 0, "t.DBT", '3', 10}, {0x8B, 0, "t.DBT", '4', 10}, {0xE5, 0, "t.SMT", 'S', 10}};
    std::uint32_t seed = 42;
    // A linear congruential generator with a fixed seed, so every run damages the same bytes in
    // the same order.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.version));
        TempDir dir;
        const std::string path = dir.file("t.dbf");
        write_bytes(path, table_image(k.version, k.flags,
                                      {{L"C", 'C', 6}, {L"N", 'N', 8, 2}, {L"D", 'D', 8}, {L"M", 'M', k.pointer}, {L"T", 'T', 8}}));
        write_bytes(dir.file(k.memo), memo_image(k.memo_kind));
        {
            // The holder is scoped so that the table and memo are closed, and their bytes are on
            // disk, before read_bytes copies them.
            DbfTableHolder holder;
            DbfTable* t = holder.Open(wide(path).c_str());
            ASSERT_NE(t, nullptr) << holder.last_error();
            for (int i = 0; i < 4; ++i) {
                t->BeginAppend();
                t->SetFieldTextByName(L"C", L"文字");
                t->SetFieldDoubleByName(L"N", i * 1.25);
                // Memo texts of 1, 101, 201 and 301 characters, so later records span several memo
                // blocks.
                t->SetFieldTextByName(L"M", std::wstring(static_cast<std::size_t>(100 * i + 1), L'记').c_str());
                t->EndAppend();
            }
        }
        const std::string table = read_bytes(path), memo = read_bytes(dir.file(k.memo));
        for (int round = 0; round < 150; ++round) {
            std::string t = table, m = memo;
            // Odd rounds damage the memo, even rounds the table; the other file is rewritten
            // unchanged.
            std::string& target = round % 2 ? m : t;
            // One to four bytes get random values; each round works on fresh copies, so damage
            // never builds up across rounds.
            for (int hits = 1 + static_cast<int>(next() % 4); hits > 0; --hits)
                target[next() % target.size()] = static_cast<char>(next() >> 24);
            // Every seventh round also truncates the file to a random shorter length, starting
            // with round 0 on the table. The size is never 0 here, so the modulo is defined.
            if (round % 7 == 0) target.resize(next() % target.size());
            write_bytes(path, t);
            write_bytes(dir.file(k.memo), m);
            DbfTableHolder holder;
            DbfTable* table_set = holder.Open(wide(path).c_str());
            // A file the opener rejects is an acceptable outcome; only reads that go outside the
            // file's bytes count as failures.
            if (!table_set) continue;
            try {
                // Reading every field of every record reaches each memo pointer, date and number
                // parser. Any library exception stops the walk and is released.
                for (table_set->First(FALSE); !table_set->IsEOF(); table_set->Next(FALSE))
                    for (int f = 0; f < table_set->GetFieldCount(); ++f) {
                        COleVariant v;
                        table_set->GetFieldVariant(f, &v);
                    }
            } catch (CDBFException* e) {
                e->Delete();
            }
        }
    }
}

TEST(TableFile, OpenModesAndDates) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    write_bytes(path, small_table(1));
    CDBFTableDef def;
    // With 0x40 the table opens read-only: reads work, and a write throws instead of reaching the
    // file.
    ASSERT_TRUE(def.Open(wide(path).c_str(), 0x40));  // read only
    std::vector<unsigned char> rec(def.header().recordLength);
    def.ReadRecord(0, rec.data());
    rec[0] = '*';
    try {
        def.WriteRecord(0, rec.data());
        ADD_FAILURE() << "a read-only table took a write";
    } catch (CDBFException* e) {
        EXPECT_EQ(e->GetErrorCode(), DBF_ERR_RECORD_WRITE);
        e->Delete();
    }
    ASSERT_TRUE(def.ChangeOpenMode(0x42));
    def.WriteRecord(0, rec.data());
    // Byte 97 is the first record's deletion flag, so the write after ChangeOpenMode reached the
    // file.
    EXPECT_EQ(read_bytes(path)[33 + 64], '*');
    const COleDateTime updated = def.GetDateLastUpdated();
    // The header's last-update date is folded into one year-month-day number for a single
    // comparison.
    EXPECT_EQ(updated.GetYear() * 10000 + updated.GetMonth() * 100 + updated.GetDay(), 20240601);
    EXPECT_GT(def.GetDateCreated().GetTime(), 0);
    // GetName gives only the file name, while GetPath returns the full path as it was opened.
    EXPECT_EQ(def.GetName(), "t.dbf");
    EXPECT_EQ(def.GetPath(), path);
}
