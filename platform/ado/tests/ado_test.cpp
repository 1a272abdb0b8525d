// The data-access classes on real drivers: SQLite through its ODBC driver and a PostgreSQL server
// the test starts, with the sqlite3 shell and psql as peers.
#include <gtest/gtest.h>

#include "platform/ado/ado.h"
#include "test_databases.h"

#include <string>

namespace {

using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;

// Encodes each wchar_t as one code point in one to four UTF-8 bytes, only for readable gtest
// messages. For example U+00E9 is 0xE9, below 0x800, so it becomes 0xC0|(0xE9>>6)=0xC3 then
// 0x80|(0xE9&0x3F)=0xA9. A UTF-16 surrogate half is never paired with its neighbour but encoded
// alone in three bytes.
std::string utf8(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) out += static_cast<char>(u);
        else if (u < 0x800) out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 0x3F));
        else if (u < 0x10000)
            out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (u & 0x3F));
        else
            out += static_cast<char>(0xF0 | (u >> 18)), out += static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)), out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

class Ado : public ::testing::Test {
protected:
    void SetUp() override {
        TestDatabases::get();  // the ODBC ini files before the first ODBC call
        // Class registration comes before any test asks for an instance by CLSID or ProgID.
        platform::ado::register_classes();
    }
    /// An open connection to `b`; the test is skipped when the back end cannot run.
    _ConnectionPtr open(const Backend& b) {
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. A failing Open throws `_com_error`, which gtest reports as a failure of
        // the test.
        _ConnectionPtr c;
        EXPECT_EQ(c.CreateInstance(CLSID_Connection), S_OK);
        c->Open(b.connection.c_str(), L"", L"", adConnectUnspecified);
        return c;
    }
    static std::vector<const Backend*> backends() { return TestDatabases::get().backends(); }
};

// Reports an unreachable back end as a non-fatal failure, not a skip, and uses continue, so it
// only works directly inside a loop over backends().
#define SKIP_UNAVAILABLE(b)                                            \
    if (!(b)->skip_reason.empty()) {                                   \
        ADD_FAILURE() << (b)->name << " cannot run: " << (b)->skip_reason; \
        continue;                                                      \
    }

TEST_F(Ado, ClassesAreMadeByClsidAndProgId) {
    struct Case {
        const wchar_t* progid;
        CLSID clsid;
    } cases[] = {{L"ADODB.Connection", CLSID_Connection}, {L"adodb.command", CLSID_Command}, {L"ADODB.Recordset", CLSID_Recordset}};
    for (const Case& c : cases) {
        CLSID found{};
        // ProgID lookup ignores case, as the lower-case command entry shows.
        EXPECT_EQ(CLSIDFromProgID(c.progid, &found), S_OK);
        EXPECT_EQ(found, c.clsid);
    }
    _ConnectionPtr a;
    EXPECT_EQ(a.CreateInstance(L"ADODB.Connection"), S_OK);
    // A freshly made connection starts closed.
    EXPECT_EQ(a->GetState(), adStateClosed);
    _CommandPtr cmd;
    EXPECT_EQ(cmd.CreateInstance(CLSID_Command), S_OK);
    _RecordsetPtr rs;
    EXPECT_EQ(rs.CreateInstance(L"ADODB.Recordset"), S_OK);
    _ConnectionPtr wrong;
    EXPECT_EQ(wrong.CreateInstance(CLSID_Recordset), E_NOINTERFACE);  // a recordset is no connection
}

TEST_F(Ado, ValuesTypesAndSizesReadBackThroughBothDrivers) {
    for (const Backend* b : backends()) {
        SCOPED_TRACE(b->name);
        SKIP_UNAVAILABLE(b);
        // The peer writes: NULL, Chinese text, numbers; we read.
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS kinds; CREATE TABLE kinds (id int, title varchar(40), ratio float, note varchar(10));"
                          "INSERT INTO kinds VALUES (1, '日照分析', 2.5, NULL);"
                          "INSERT INTO kinds VALUES (2, '  padded ', -1, 'x');")
                      .status,
                  0);
        _ConnectionPtr c = open(*b);
        EXPECT_EQ(c->GetState(), adStateOpen);
        _RecordsetPtr rs = c->Execute(L"SELECT id, title, ratio, note FROM kinds ORDER BY id", nullptr, adCmdText);
        FieldsPtr f = rs->GetFields();
        ASSERT_EQ(f->GetCount(), 4);
        EXPECT_EQ(f->GetItem(0)->GetType(), adInteger);
        EXPECT_EQ(f->GetItem(0)->GetDefinedSize(), 4);
        DataTypeEnum text_type = f->GetItem(1)->GetType();
        // Either the narrow or the wide varchar type is accepted because the two drivers may
        // report text differently; the defined size is the declared 40 either way.
        EXPECT_TRUE(text_type == adVarChar || text_type == adVarWChar) << text_type;
        EXPECT_EQ(f->GetItem(1)->GetDefinedSize(), 40);
        EXPECT_EQ(f->GetItem(2)->GetType(), adDouble);
        EXPECT_EQ(std::wstring(f->GetItem(L"TITLE")->GetName()), L"title");  // names without regard to case
        EXPECT_FALSE(rs->GetBOF());
        EXPECT_FALSE(rs->GetEOF());
        _variant_t id = f->GetItem(0)->GetValue(), title = f->GetItem(1)->GetValue();
        EXPECT_EQ(id.vt, VT_I4);
        EXPECT_EQ(static_cast<LONG>(id), 1);
        EXPECT_EQ(title.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(title.bstrVal), L"日照分析");
        EXPECT_EQ(static_cast<double>(f->GetItem(2)->GetValue()), 2.5);
        EXPECT_EQ(f->GetItem(3)->GetValue().vt, VT_NULL);
        rs->MoveNext();
        // f was fetched once, before MoveNext, and still reads the new row, so a Fields collection
        // follows the current record.
        EXPECT_EQ(std::wstring(_bstr_t(f->GetItem(1)->GetValue())), L"  padded ");  // untrimmed here
        rs->MoveNext();
        EXPECT_TRUE(rs->GetEOF());
        // With EOF reached there is no current row, so both a field read and a further MoveNext
        // throw.
        EXPECT_THROW(f->GetItem(0)->GetValue(), _com_error);  // no current row
        EXPECT_THROW(rs->MoveNext(), _com_error);
        rs->Close();
        EXPECT_EQ(rs->GetState(), adStateClosed);

        // A query that matches nothing still yields an open recordset, with BOF and EOF both true.
        _RecordsetPtr empty = c->Execute(L"SELECT id FROM kinds WHERE id > 99", nullptr, adCmdText);
        EXPECT_TRUE(empty->GetEOF());
        EXPECT_TRUE(empty->GetBOF());
        // The count arrives in affected.lVal: the UPDATE has no WHERE, so both rows written by the
        // peer count, giving 2.
        VARIANT affected;
        VariantInit(&affected);
        _RecordsetPtr none = c->Execute(L"UPDATE kinds SET note = 'y'", &affected, adCmdText);
        EXPECT_EQ(none->GetState(), adStateClosed);  // no rows: a closed recordset
        EXPECT_EQ(affected.lVal, 2);
        EXPECT_THROW(none->GetEOF(), _com_error);
        EXPECT_NE(std::wstring(c->GetDbmsName()), L"");
    }
}

// From the first row Move(2) lands on the third, value 3. Move(5) from there would reach the
// eighth of four rows, so the recordset stops at EOF.
TEST_F(Ado, MoveSkipsForwardOnlyAndRecordsetsOpenByCommandAndByTable) {
    for (const Backend* b : backends()) {
        SCOPED_TRACE(b->name);
        SKIP_UNAVAILABLE(b);
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS seq; CREATE TABLE seq (n int); INSERT INTO seq VALUES (1),(2),(3),(4);").status, 0);
        _ConnectionPtr c = open(*b);
        _CommandPtr cmd;
        ASSERT_EQ(cmd.CreateInstance(L"ADODB.Command"), S_OK);
        cmd->PutRefActiveConnection(c);
        cmd->PutCommandText(L"SELECT n FROM seq ORDER BY n");
        cmd->PutCommandType(adCmdText);
        _RecordsetPtr rs = cmd->Execute(nullptr, nullptr, adCmdUnknown);
        rs->Move(2);
        EXPECT_EQ(static_cast<LONG>(rs->GetFields()->GetItem(0)->GetValue()), 3);
        EXPECT_THROW(rs->Move(-1), _com_error);  // forward only
        rs->Move(5);                            // past the end: EOF, then refused
        EXPECT_TRUE(rs->GetEOF());

        _RecordsetPtr table;
        ASSERT_EQ(table.CreateInstance(CLSID_Recordset), S_OK);
        // The connection travels as an IDispatch inside a variant, and adCmdTable makes the source
        // a table name rather than SQL text.
        table->Open(L"seq", _variant_t(static_cast<IDispatch*>(c.GetInterfacePtr())), adOpenForwardOnly, adLockReadOnly, adCmdTable);
        EXPECT_EQ(table->GetFields()->GetItem(L"n")->GetType(), adInteger);
        EXPECT_THROW(table->Open(L"seq", _variant_t(static_cast<IDispatch*>(c.GetInterfacePtr())), adOpenForwardOnly,
                                 adLockReadOnly, adCmdTable),
                     _com_error);  // open already
        c->Close();
        EXPECT_EQ(table->GetState(), adStateClosed);  // closing the connection closed its recordsets
        // The command still refers to the now closed connection, so executing it throws.
        EXPECT_THROW(cmd->Execute(nullptr, nullptr, adCmdUnknown), _com_error);
    }
}

TEST_F(Ado, FailuresCarryTheirHresultTheDriverAndTheDiagnostic) {
    for (const Backend* b : backends()) {
        SCOPED_TRACE(b->name);
        SKIP_UNAVAILABLE(b);
        _ConnectionPtr c = open(*b);
        struct Case {
            const wchar_t* sql;
            HRESULT hr;
        } cases[] = {
            {L"SELEC 1", DB_E_ERRORSINCOMMAND},
            {L"SELECT * FROM no_such_table_here", DB_E_NOTABLE},
        };
        for (const Case& k : cases) {
            try {
                c->Execute(k.sql, nullptr, adCmdText);
                ADD_FAILURE() << "no error for " << utf8(k.sql);
            } catch (const _com_error& e) {
                EXPECT_EQ(e.Error(), k.hr);
                EXPECT_NE(e.Source(), L"");
                EXPECT_EQ(e.Source().find(L"ADODB"), std::wstring::npos);  // the driver, not us
                // An SQLSTATE is five characters, so the bracket opens at index 0 and closes at
                // index 6.
                EXPECT_EQ(e.Description()[0], L'[');                      // "[SQLSTATE] message"
                EXPECT_EQ(e.Description()[6], L']');
            }
        }
        EXPECT_EQ(c->GetState(), adStateOpen);  // the connection stays usable
        c->Execute(L"SELECT 1", nullptr, adCmdText);
    }
}

TEST_F(Ado, RefusedOpeningsNameTheirReasonAndMaskThePassword) {
    // Only the last case needs the PostgreSQL server; its connection string is cut at PWD= and
    // given another password.
    const Backend& pg = TestDatabases::get().postgresql();
    struct Case {
        std::string name;
        std::wstring connection;
        HRESULT hr;
        std::wstring in_description;
    } cases[] = {
        {"other provider", L"Provider=SQLOLEDB;Data Source=x", adErrProviderNotFound, L"SQLOLEDB"},
        {"unknown DSN", L"DSN=nothing_of_that_name", E_FAIL, L"[IM002]"},
        // The server's message names the user; a password of the same text shows masked in it.
        {"wrong password", pg.connection.substr(0, pg.connection.find(L"PWD=")) + L"PWD=tabtest", E_FAIL,
         L"user \"******\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without a running server the password case is reported as a failure, and the two cases
        // that need no server still run.
        if (k.name == "wrong password" && !pg.skip_reason.empty()) {
            ADD_FAILURE() << pg.skip_reason;
            continue;
        }
        _ConnectionPtr c;
        ASSERT_EQ(c.CreateInstance(CLSID_Connection), S_OK);
        try {
            c->Open(k.connection.c_str(), L"", L"", adConnectUnspecified);
            ADD_FAILURE() << "opened";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), k.hr);
            EXPECT_NE(e.Description().find(k.in_description), std::wstring::npos) << utf8(e.Description());
            // Checked for every case: no description may contain the password text.
            EXPECT_EQ(e.Description().find(L"tabtest"), std::wstring::npos);
        }
        // A refused Open leaves the connection closed.
        EXPECT_EQ(c->GetState(), adStateClosed);
    }
    // ODBC's own provider is accepted and dropped.
    _ConnectionPtr c;
    ASSERT_EQ(c.CreateInstance(CLSID_Connection), S_OK);
    c->Open((L"Provider=MSDASQL;" + TestDatabases::get().sqlite().connection).c_str(), L"", L"", adConnectUnspecified);
    EXPECT_EQ(c->GetState(), adStateOpen);
}

TEST_F(Ado, RolledBackWorkIsUnseenAndCommittedWorkSeenByThePeers) {
    for (const Backend* b : backends()) {
        SCOPED_TRACE(b->name);
        SKIP_UNAVAILABLE(b);
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS tx; CREATE TABLE tx (v varchar(20));").status, 0);
        _ConnectionPtr c = open(*b);
        EXPECT_THROW(c->CommitTrans(), _com_error);  // none active
        EXPECT_EQ(c->BeginTrans(), 1);
        EXPECT_THROW(c->BeginTrans(), _com_error);  // no nesting
        c->Execute(L"INSERT INTO tx VALUES ('rolled back')", nullptr, adCmdText);
        c->RollbackTrans();
        c->BeginTrans();
        c->Execute(L"INSERT INTO tx VALUES ('提交')", nullptr, adCmdText);
        c->CommitTrans();
        // After CommitTrans the connection is back in autocommit, so this insert is kept without
        // another commit.
        c->Execute(L"INSERT INTO tx VALUES ('autocommit again')", nullptr, adCmdText);
        c->Close();
        // The peer reads on its own session after Close: the rolled-back row is absent and both
        // kept rows appear, in the order ORDER BY v gives.
        auto seen = b->peer("SELECT v FROM tx ORDER BY v;");
        EXPECT_EQ(seen.out, "autocommit again\n提交\n");
    }
}

// Identifiers are quoted by DBMS name: brackets with ] doubled for SQL Server, double quotes with
// the quote doubled for PostgreSQL and SQLite, so `a]b` becomes `[a]]b]`.
TEST(AdoNames, IdentifiersAndConnectionValuesAreQuoted) {
    struct Case {
        const wchar_t* dbms;
        const wchar_t* name;
        const wchar_t* quoted;
    } names[] = {
        {L"Microsoft SQL Server", L"a]b", L"[a]]b]"},
        {L"PostgreSQL", L"a\"b", L"\"a\"\"b\""},
        {L"SQLite", L"x;--'", L"\"x;--'\""},
    };
    for (const Case& c : names) EXPECT_EQ(platform::ado::quote_identifier(c.dbms, c.name), c.quoted);
    // Connection values stay as they are unless they hold ; = { or } or begin or end with a space.
    // Then they are braced with each } doubled, so `x}y` becomes `{x}}y}`, while a lone { stays
    // single inside braces.
    struct Value {
        const wchar_t* in;
        const wchar_t* out;
    } values[] = {
        {L"", L""},
        {L"plain", L"plain"},
        {L"a;b", L"{a;b}"},
        {L"x}y", L"{x}}y}"},
        {L"{", L"{{}"},
        {L"k=v", L"{k=v}"},
        {L" edge", L"{ edge}"},
        {L"edge ", L"{edge }"},
    };
    for (const Value& v : values) EXPECT_EQ(platform::ado::quote_connection_value(v.in), v.out) << utf8(v.in);
}

// Characters outside the Basic Multilingual Plane (an emoji, a CJK character of plane 2) in SQL
// texts, names, literals, bound values and results, on both drivers: wchar_t holds them whole, ODBC
// as UTF-16 surrogate pairs. The peers read what was stored as UTF-8 bytes in hexadecimal.
TEST_F(Ado, CharactersBeyondTheBasicPlaneTravelBothWays) {
    const std::wstring text = L"a\U0001F600\U00020000z";       // a😀𠀀z
    const std::string hex = "61F09F9880F0A08080" "7A";           // its UTF-8 bytes
    for (const Backend* b : backends()) {
        SCOPED_TRACE(b->name);
        SKIP_UNAVAILABLE(b);
        const bool sqlite = b->name == "sqlite";
        // The peer drops any table left by an earlier run, so the CREATE over this connection
        // starts from nothing.
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS \"p\U0001F600\";").status, 0);
        _ConnectionPtr c = open(*b);
        // A name, a column name and a literal beyond the plane in the SQL text itself.
        c->Execute(L"CREATE TABLE \"p\U0001F600\" (\"c\U00020000\" varchar(20), n int)", nullptr, adCmdText);
        // The literal is spliced into the SQL text itself, so the statement must carry both
        // characters intact to the driver.
        c->Execute((L"INSERT INTO \"p\U0001F600\" VALUES ('" + text + L"', 1)").c_str(), nullptr, adCmdText);
        // A bound value beyond the plane.
        _CommandPtr cmd;
        ASSERT_EQ(cmd.CreateInstance(CLSID_Command), S_OK);
        cmd->PutRefActiveConnection(c);
        cmd->PutCommandText(L"INSERT INTO \"p\U0001F600\" VALUES (?, 2)");
        // The single parameter goes in as a VARIANT holding the BSTR, passed by pointer to
        // Execute.
        _variant_t bound(text.c_str());
        cmd->Execute(nullptr, &bound, adCmdText);
        // Two surrogate code points held as two wchar_t are no characters: each becomes U+FFFD
        // rather than pairing into U+10000.
        cmd->PutCommandText(L"INSERT INTO \"p\U0001F600\" VALUES (?, 3)");
        _variant_t halves(L"\xD800\xDC00");
        cmd->Execute(nullptr, &halves, adCmdText);

        // SQLite's hex() already gives upper-case digits. On PostgreSQL the text is converted to
        // UTF-8 bytes, hex-encoded and upper-cased, so both back ends print the same lines.
        std::string stored = b->peer(sqlite ? "SELECT hex(\"c\U00020000\") FROM \"p\U0001F600\" ORDER BY n;"
                                            : "SELECT upper(encode(convert_to(\"c\U00020000\", 'UTF8'), 'hex')) FROM "
                                              "\"p\U0001F600\" ORDER BY n;")
                                 .out;
        // Three rows in order of n: the literal, the bound value, and the two lone halves, each
        // stored as EF BF BD, the UTF-8 form of U+FFFD.
        EXPECT_EQ(stored, hex + "\n" + hex + "\nEFBFBDEFBFBD\n");

        // Read back: the value and the column's name whole; a condition beyond the plane matches.
        _RecordsetPtr rs = c->Execute((L"SELECT \"c\U00020000\" FROM \"p\U0001F600\" WHERE \"c\U00020000\" = '" + text +
                                       L"' ORDER BY n")
                                          .c_str(),
                                      nullptr, adCmdText);
        ASSERT_TRUE(rs);
        // Index 0 as a LONG variant picks the field by ordinal.
        FieldPtr f = rs->GetFields()->GetItem(_variant_t(LONG{0}));
        EXPECT_EQ(std::wstring(f->GetName()), L"c\U00020000");
        int rows = 0;
        // The condition matches rows 1 and 2 only, since row 3 holds replacement characters, so
        // exactly two rows are read.
        for (; !rs->GetEOF(); rs->MoveNext(), ++rows) EXPECT_EQ(std::wstring(_bstr_t(f->GetValue())), text);
        EXPECT_EQ(rows, 2);
        c->Execute(L"DROP TABLE \"p\U0001F600\"", nullptr, adCmdText);
    }
}

}  // namespace
