// The 18 methods of the database service over tablink's connection objects.
#include "tabhost/service.h"

#include "tabhost/passwords.h"
#include "tabhost/texts.h"

#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/row_watch.h"
#include "tablink/value_table.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace tabhost {

namespace {

/// The null string for "", as the library takes an absent argument.
const wchar_t* or_null(const CString& s) { return s.IsEmpty() ? nullptr : s.GetString(); }

std::string utf8(const CString& s) { return platform::win::narrow(s.GetString()); }

/// A key as messages name it: in quotes, passwords masked.
std::string named(const CString& key) { return "'" + utf8(mask_passwords(key)) + "'"; }

/// Lower bounds of the markup around a value ("<Item></Item>", CDATA aside) and a value table's
/// row ("<Record></Record>") in the result texts.
constexpr std::size_t kItemMarkup = 13;
constexpr std::size_t kRecordMarkup = 17;

void to_standard_error(const std::string& line) {
    std::string out = line + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);  // one write a line: lines of workers do not mix
    std::fflush(stderr);
}

}  // namespace

std::int16_t to_short(int value) {
    return static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

Service::Service(AllowedFolders folders) : folders_(std::move(folders)), report_(to_standard_error) {}

Service::~Service() { close_all(); }

void Service::close_all() {
    std::map<std::string, ConnectionMap> gone;
    {
        std::lock_guard<std::mutex> hold(lock_);
        gone.swap(clients_);
    }
    // Closed outside the lock: closing a connection may take the driver a while.
}

std::size_t Service::client_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clients_.size();
}

bool Service::client_left(const std::string& client) {
    std::map<std::string, ConnectionMap>::node_type gone;
    {
        std::lock_guard<std::mutex> hold(lock_);
        gone = clients_.extract(client);
        abandoned_.erase(client);
    }
    return !gone.empty();
}

std::shared_ptr<std::atomic<bool>> Service::abandon_flag(const std::string& client) {
    std::lock_guard<std::mutex> hold(lock_);
    auto& flag = abandoned_[client];
    if (!flag) flag = std::make_shared<std::atomic<bool>>(false);
    return flag;
}

void Service::abandon(const std::string& client) { abandon_flag(client)->store(true); }

bool Service::abandoned(const std::string& client) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = abandoned_.find(client);
    return it != abandoned_.end() && it->second->load();
}

/// Watches the rows of one call on its thread (tablink's row watch): stops the query when its caller
/// has been abandoned, and, for a form whose text grows with its rows, as soon as that text must
/// pass the result limit, so that neither reads the rest of the rows nor builds the text. The text
/// is counted from below: each value adds at least `value_markup` bytes and its characters (at
/// least one byte each in UTF-8, before any escape), each row `row_markup`; a text so counted past
/// the limit can only be larger.
class Service::CallWatch {
public:
    CallWatch(Service& service, const char* method, const std::string& client, bool sized,
              std::size_t value_markup = 0, std::size_t row_markup = 0)
        : service_(service), method_(method), flag_(service.abandon_flag(client)), sized_(sized),
          value_markup_(value_markup), row_markup_(row_markup),
          scope_([this](const CStringArray& row) { return keep(row); }) {}
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    /// True when the watch has stopped the query (and reported why).
    bool stopped() const { return stopped_; }

private:
    bool keep(const CStringArray& row) {
        if (flag_->load(std::memory_order_relaxed))
            return stop("abandoned: its caller has left the bus or the service is ending");
        if (sized_) {
            bytes_ += row_markup_;
            for (INT_PTR i = 0; i < row.GetSize(); ++i)
                bytes_ += value_markup_ + static_cast<std::size_t>(row[i].GetLength());
            if (bytes_ > service_.result_limit_)
                return stop("the result text of more than " + std::to_string(service_.result_limit_) +
                            " bytes is larger than one bus message may carry (" +
                            std::to_string(service_.result_limit_) + " bytes): refused");
        }
        ++rows_;
        return true;
    }
    bool stop(const std::string& why) {
        stopped_ = true;
        service_.refuse(method_, why + " after " + std::to_string(rows_) + " rows, the rest unread");
        return false;
    }

    Service& service_;
    const char* method_;
    std::shared_ptr<std::atomic<bool>> flag_;
    bool sized_;
    std::size_t value_markup_, row_markup_;
    std::size_t bytes_ = 0, rows_ = 0;
    bool stopped_ = false;
    tablink::RowWatchScope scope_;  // last: it watches with the members above
};

Service::ConnectionMap& Service::map_of(const std::string& client) {
    std::lock_guard<std::mutex> hold(lock_);
    return clients_[client];  // a std::map's elements stay where they are while others come and go
}

void Service::refuse(const char* method, const std::string& reason) const {
    if (!report_) return;
    std::string line = std::string("tabhost: ") + method + ": ";
    for (unsigned char c : reason) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            line += hex;
        } else {
            line += static_cast<char>(c);
        }
    }
    report_(line);
}

bool Service::fits(const char* method, const CString& text) const {
    std::size_t size = utf8_size(std::wstring_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
    if (size <= result_limit_) return true;
    refuse(method, "the result text of " + std::to_string(size) + " bytes is larger than one bus message may carry (" +
                       std::to_string(result_limit_) + " bytes): refused");
    return false;
}

CZAFADORXServer* Service::find(const char* method, const std::string& client, const CString& key, bool quiet) {
    ConnectionMap& map = map_of(client);
    if (key.IsEmpty()) {
        if (!quiet) refuse(method, "no connection string (sMdb is empty)");
        return nullptr;
    }
    auto it = map.find(key.GetString());
    if (it != map.end()) return it->second.get();
    if (!quiet) refuse(method, "no connection " + named(key) + " opened by this client (call InitADOServer first)");
    return nullptr;
}

std::int16_t Service::InitADOServer(const std::string& client, const CString& sMdb) {
    ConnectionMap& map = map_of(client);
    if (!sMdb.IsEmpty() && map.count(sMdb.GetString())) return 1;  // already open: not reopened
    auto server = std::make_unique<CZAFADORXServer>();
    if (!server->InitADOServer(sMdb.GetString())) return 0;  // the library has said why
    map.emplace(sMdb.GetString(), std::move(server));
    return 1;
}

std::int16_t Service::IsDatabaseOpen(const std::string& client, const CString& sMdb) {
    // A question whose 0 is the answer: not reported as a refusal.
    CZAFADORXServer* s = find("IsDatabaseOpen", client, sMdb, /*quiet=*/true);
    return s ? to_short(s->IsDatabaseOpen()) : 0;
}

CString Service::GetDatabase(const std::string& client, const CString& sMdb) {
    CZAFADORXServer* s = find("GetDatabase", client, sMdb);
    const wchar_t* name = s ? s->GetDatabase() : nullptr;
    return name ? CString(name) : CString();
}

void Service::SetDatabase(const std::string& client, const CString& sMdb, const CString& bstrDatabase) {
    if (CZAFADORXServer* s = find("SetDatabase", client, sMdb)) s->SetDatabase(or_null(bstrDatabase));
}

void Service::GetTableNameArray(const std::string& client, const CString& sMdb, CString& pszarTables,
                                const CString& pszTableType) {
    CZAFADORXServer* s = find("GetTableNameArray", client, sMdb);
    if (sMdb.IsEmpty()) return;
    CStringArray names;
    if (s) s->GetTableNameArray(names, or_null(pszTableType));
    CString text = ArrayToXml(names, L"CStringArray");
    pszarTables = fits("GetTableNameArray", text) ? text : CString();
}

std::int16_t Service::IsSelEmpty(const std::string& client, const CString& sMdb, const CString& pszStrSQL) {
    CZAFADORXServer* s = find("IsSelEmpty", client, sMdb);
    return s ? to_short(s->IsSelEmpty(or_null(pszStrSQL))) : 0;
}

std::int16_t Service::ExecuteSQL(const std::string& client, const CString& sMdb, const CString& pszStrSQL) {
    CZAFADORXServer* s = find("ExecuteSQL", client, sMdb);
    return s ? to_short(s->ExecuteSQL(or_null(pszStrSQL))) : 0;
}

std::int16_t Service::GetSelData(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                                 CString& bstrXmlRes, std::int16_t nMethordId, std::int16_t bUpdateLable) {
    CZAFADORXServer* s = find("GetSelData", client, sMdb);
    if (!s) return 0;
    const wchar_t* sql = or_null(pszStrSQL);
    int result = 0;
    CString text;
    // Forms 1 to 3 write every row into the text; a map keeps one entry a key, and a table without
    // headings gives "" whatever its rows.
    const bool sized = nMethordId == 1 || nMethordId == 2 || (nMethordId == 3 && bUpdateLable);
    CallWatch watch(*this, "GetSelData", client, sized, kItemMarkup, nMethordId == 3 ? kRecordMarkup : 0);
    switch (nMethordId) {
    case 0: {
        result = s->GetSelData(sql, text);
        std::wstring escaped = escape_text(std::wstring_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
        text = CString(escaped.c_str(), static_cast<int>(escaped.size()));
        if (!fits("GetSelData", text)) {
            bstrXmlRes.Empty();
            return -1;
        }
        bstrXmlRes = text;  // whatever the result
        return to_short(result);
    }
    case 1: {
        CStringArray array;
        result = s->GetSelData(sql, array);
        if (result != -1) text = ArrayToXml(array, L"CStringArray");
        break;
    }
    case 2: {
        CStringList list;
        result = s->GetSelData(sql, list, 1);
        if (result != -1) text = ListToXml(list);
        break;
    }
    case 3: {
        CZAFValueTable table;
        result = s->GetSelData(sql, table, bUpdateLable);
        if (result != -1) text = ValueTableToXml(table);
        break;
    }
    case 4: {
        CMapStringToString map(10);
        result = s->GetSelData(sql, map);
        if (result != -1) text = MapToXml(map);
        break;
    }
    default:
        refuse("GetSelData", "nMethordId " + std::to_string(nMethordId) + " is none of 0 to 4");
        return 0;
    }
    if (result != -1 && !fits("GetSelData", text)) result = -1;
    // The library's own failure value decides, not its 16-bit cut: 65535 rows are no failure.
    bstrXmlRes = result == -1 ? CString() : text;
    return to_short(result);
}

void Service::Colse(const std::string& client, const CString& sMdb) {
    if (!find("Colse", client, sMdb)) return;
    map_of(client).erase(sMdb.GetString());  // its destructor closes the connection
}

std::int16_t Service::GetTableStructInfoEx(const std::string& client, const CString& sMdb,
                                           const CString& pszTableName, CString& bstrXmlRes) {
    CZAFADORXServer* s = find("GetTableStructInfoEx", client, sMdb);
    if (!s) return 0;
    CZAFTableFieldArray fields;
    CString text;
    if (!s->GetTableStructInfoEx(or_null(pszTableName), fields) || !fits("GetTableStructInfoEx", text = FieldsToXml(fields))) {
        bstrXmlRes.Empty();
        return 0;
    }
    bstrXmlRes = text;
    return 1;
}

std::int16_t Service::GetSelDataEx(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                                   CString& bstrXmlRes) {
    CZAFADORXServer* s = find("GetSelDataEx", client, sMdb);
    if (!s) return 0;
    CallWatch watch(*this, "GetSelDataEx", client, /*sized=*/false);
    CMapStringToString map(10);
    CString text;
    if (s->GetSelDataEx(or_null(pszStrSQL), map) == -1 || !fits("GetSelDataEx", text = MapToXml(map))) {
        bstrXmlRes.Empty();
        return 0;
    }
    bstrXmlRes = text;
    return 1;
}

std::int16_t Service::CreateOLEDBTable(const std::string& client, const CString& sMdb, const CString& pszTableName,
                                       const CString& pszFields, const CString& pszDbName) {
    CZAFADORXServer* s = find("CreateOLEDBTable", client, sMdb);
    if (!s) return 0;
    CZAFTableFieldArray fields;
    std::string refusal;
    if (!XmlToFields(fields, pszFields.GetString(), &refusal)) {
        if (!refusal.empty()) {  // a size that is no column length: no table with a wrapped or made-up length
            refuse("CreateOLEDBTable", "pszFields, " + refusal + "; no table made");
            return 0;
        }
        // A text that does not read gives no field; the library then says what it makes of that.
        refuse("CreateOLEDBTable", "pszFields holds no field list");
    }
    return s->CreateOLEDBTable(or_null(pszTableName), fields, or_null(pszDbName)) ? 1 : 0;
}

std::int16_t Service::GetConnection(const std::string& client, const CString& sMdb, CString& bstrConnectRes) {
    CZAFADORXServer* s = find("GetConnection", client, sMdb);
    if (!s) return 0;
    CString stored;
    int open = s->GetConnection(stored);
    bstrConnectRes = mask_passwords(stored);
    return open ? 1 : 0;
}

void Service::BeginTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find("BeginTrans", client, sMdb)) s->BeginTrans();
}
void Service::RollbackTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find("RollbackTrans", client, sMdb)) s->RollbackTrans();
}
void Service::CommitTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find("CommitTrans", client, sMdb)) s->CommitTrans();
}

std::int16_t Service::PutPackageToDb(const std::string& client, const CString& sMdb, CString& bstrFileName,
                                     const CString& pszTableName, const CString& pszFieldName, CString& bstrXmlRes) {
    CZAFADORXServer* s = find("PutPackageToDb", client, sMdb);
    if (!s) return 0;
    auto path = folders_.check_path(bstrFileName.GetString());
    if (!path) {
        refuse("PutPackageToDb", path.error().message + ": nothing read");
        return 0;
    }
    CZAFPackageDbOper package;
    package.SetDbSrv(s);
    CString file(path->wstring().c_str());
    CZAFValueTable extra;
    int stored = package.PutPackageToDb(file, pszTableName, pszFieldName, extra);
    bstrXmlRes = ValueTableToXml(extra);  // an empty table: ""
    return stored ? 1 : 0;
}

std::int16_t Service::OutPackageToFile(const std::string& client, const CString& sMdb, CString& bstrFileName,
                                       const CString& pszStrSQL, const CString& pszFieldName,
                                       std::int16_t nChoosePlace) {
    CZAFADORXServer* s = find("OutPackageToFile", client, sMdb);
    if (!s) return 0;
    auto path = nChoosePlace ? folders_.check_path(bstrFileName.GetString())
                             : folders_.check_temporary_name(bstrFileName.GetString());
    if (!path) {
        refuse("OutPackageToFile", path.error().message + ": nothing written");
        return 0;
    }
    CZAFPackageDbOper package;
    package.SetDbSrv(s);
    // The checked path, resolved, names the folder: no picker and no other folder is asked for.
    CString file(path->wstring().c_str());
    int written = package.OutPackageToFile(file, pszStrSQL, pszFieldName, 1);
    bstrFileName = file;
    return written ? 1 : 0;
}

}  // namespace tabhost
