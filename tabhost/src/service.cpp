// The 18 methods of the database service over tablink's connection objects.
#include "tabhost/service.h"

#include "tabhost/passwords.h"
#include "tabhost/texts.h"

#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/value_table.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tabhost {

namespace {

/// The null string for "", as the library takes an absent argument.
const wchar_t* or_null(const CString& s) { return s.IsEmpty() ? nullptr : s.GetString(); }

}  // namespace

std::int16_t to_short(int value) {
    return static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

Service::Service(AllowedFolders folders) : folders_(std::move(folders)) {}

Service::~Service() { close_all(); }

void Service::close_all() { clients_.clear(); }

bool Service::client_left(const std::string& client) { return clients_.erase(client) > 0; }

CZAFADORXServer* Service::find(const std::string& client, const CString& key) {
    ConnectionMap& map = clients_[client];
    if (key.IsEmpty()) return nullptr;
    auto it = map.find(key.GetString());
    return it == map.end() ? nullptr : it->second.get();
}

std::int16_t Service::InitADOServer(const std::string& client, const CString& sMdb) {
    if (find(client, sMdb)) return 1;  // already open: not reopened
    auto server = std::make_unique<CZAFADORXServer>();
    if (!server->InitADOServer(sMdb.GetString())) return 0;
    clients_[client].emplace(sMdb.GetString(), std::move(server));
    return 1;
}

std::int16_t Service::IsDatabaseOpen(const std::string& client, const CString& sMdb) {
    CZAFADORXServer* s = find(client, sMdb);
    return s ? to_short(s->IsDatabaseOpen()) : 0;
}

CString Service::GetDatabase(const std::string& client, const CString& sMdb) {
    CZAFADORXServer* s = find(client, sMdb);
    const wchar_t* name = s ? s->GetDatabase() : nullptr;
    return name ? CString(name) : CString();
}

void Service::SetDatabase(const std::string& client, const CString& sMdb, const CString& bstrDatabase) {
    if (CZAFADORXServer* s = find(client, sMdb)) s->SetDatabase(or_null(bstrDatabase));
}

void Service::GetTableNameArray(const std::string& client, const CString& sMdb, CString& pszarTables,
                                const CString& pszTableType) {
    if (sMdb.IsEmpty()) return;
    CStringArray names;
    if (CZAFADORXServer* s = find(client, sMdb)) s->GetTableNameArray(names, or_null(pszTableType));
    pszarTables = ArrayToXml(names, L"CStringArray");
}

std::int16_t Service::IsSelEmpty(const std::string& client, const CString& sMdb, const CString& pszStrSQL) {
    CZAFADORXServer* s = find(client, sMdb);
    return s ? to_short(s->IsSelEmpty(or_null(pszStrSQL))) : 0;
}

std::int16_t Service::ExecuteSQL(const std::string& client, const CString& sMdb, const CString& pszStrSQL) {
    CZAFADORXServer* s = find(client, sMdb);
    return s ? to_short(s->ExecuteSQL(or_null(pszStrSQL))) : 0;
}

std::int16_t Service::GetSelData(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                                 CString& bstrXmlRes, std::int16_t nMethordId, std::int16_t bUpdateLable) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    const wchar_t* sql = or_null(pszStrSQL);
    int result = 0;
    CString text;
    switch (nMethordId) {
    case 0:
        result = s->GetSelData(sql, text);
        bstrXmlRes = text;  // whatever the result
        return to_short(result);
    case 1: {
        CStringArray array;
        result = s->GetSelData(sql, array);
        text = ArrayToXml(array, L"CStringArray");
        break;
    }
    case 2: {
        CStringList list;
        result = s->GetSelData(sql, list, 1);
        text = ListToXml(list);
        break;
    }
    case 3: {
        CZAFValueTable table;
        result = s->GetSelData(sql, table, bUpdateLable);
        text = ValueTableToXml(table);
        break;
    }
    case 4: {
        CMapStringToString map(10);
        result = s->GetSelData(sql, map);
        text = MapToXml(map);
        break;
    }
    default:
        return 0;
    }
    // The library's own failure value decides, not its 16-bit cut: 65535 rows are no failure.
    bstrXmlRes = result == -1 ? CString() : text;
    return to_short(result);
}

void Service::Colse(const std::string& client, const CString& sMdb) {
    if (sMdb.IsEmpty()) return;
    clients_[client].erase(sMdb.GetString());  // its destructor closes the connection
}

std::int16_t Service::GetTableStructInfoEx(const std::string& client, const CString& sMdb,
                                           const CString& pszTableName, CString& bstrXmlRes) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    CZAFTableFieldArray fields;
    if (!s->GetTableStructInfoEx(or_null(pszTableName), fields)) {
        bstrXmlRes.Empty();
        return 0;
    }
    bstrXmlRes = FieldsToXml(fields);
    return 1;
}

std::int16_t Service::GetSelDataEx(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                                   CString& bstrXmlRes) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    CMapStringToString map(10);
    if (s->GetSelDataEx(or_null(pszStrSQL), map) == -1) {
        bstrXmlRes.Empty();
        return 0;
    }
    bstrXmlRes = MapToXml(map);
    return 1;
}

std::int16_t Service::CreateOLEDBTable(const std::string& client, const CString& sMdb, const CString& pszTableName,
                                       const CString& pszFields, const CString& pszDbName) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    CZAFTableFieldArray fields;
    XmlToFields(fields, pszFields.GetString());  // a text that does not read gives no field
    return s->CreateOLEDBTable(or_null(pszTableName), fields, or_null(pszDbName)) ? 1 : 0;
}

std::int16_t Service::GetConnection(const std::string& client, const CString& sMdb, CString& bstrConnectRes) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    CString stored;
    int open = s->GetConnection(stored);
    bstrConnectRes = mask_passwords(stored);
    return open ? 1 : 0;
}

void Service::BeginTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find(client, sMdb)) s->BeginTrans();
}
void Service::RollbackTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find(client, sMdb)) s->RollbackTrans();
}
void Service::CommitTrans(const std::string& client, const CString& sMdb) {
    if (CZAFADORXServer* s = find(client, sMdb)) s->CommitTrans();
}

std::int16_t Service::PutPackageToDb(const std::string& client, const CString& sMdb, CString& bstrFileName,
                                     const CString& pszTableName, const CString& pszFieldName, CString& bstrXmlRes) {
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    auto path = folders_.check_path(bstrFileName.GetString());
    if (!path) return 0;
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
    CZAFADORXServer* s = find(client, sMdb);
    if (!s) return 0;
    auto path = nChoosePlace ? folders_.check_path(bstrFileName.GetString())
                             : folders_.check_temporary_name(bstrFileName.GetString());
    if (!path) return 0;
    CZAFPackageDbOper package;
    package.SetDbSrv(s);
    // The checked path, resolved, names the folder: no picker and no other folder is asked for.
    CString file(path->wstring().c_str());
    int written = package.OutPackageToFile(file, pszStrSQL, pszFieldName, 1);
    bstrFileName = file;
    return written ? 1 : 0;
}

}  // namespace tabhost
