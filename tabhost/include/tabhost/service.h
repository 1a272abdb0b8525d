#pragma once
// The database service behind tabhost's bus object: the 18 methods of the interface, each client
// (one bus name) with its own map from connection strings to tablink connection objects. Strings
// arrive as the client sent them; "" stands for the null string. A string passed by reference is
// both an input and an output: methods that leave it untouched hand back what the client sent.
// Different clients may call at the same time from different threads; the calls of one client come
// one at a time (its connection objects are used by one call at a time). Each refusal (no
// connection of this client under the key, a path outside the allowed folders, a bad argument, a
// result too large for one bus message) is reported as one line naming the method and the reason,
// with passwords masked.
#include "tabhost/folders.h"

#include "platform/mfc/cstring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CZAFADORXServer;

namespace tabhost {

/// The largest message the bus protocol carries (128 MiB), less room for the reply's header and the
/// arguments echoed beside the text: results whose UTF-8 text is larger are refused.
inline constexpr std::size_t kBusMessageLimit = std::size_t{1} << 27;
inline constexpr std::size_t kDefaultResultLimit = kBusMessageLimit - (std::size_t{1} << 20);

class Service {
public:
    /// Takes one line without its line end ("tabhost: METHOD: reason").
    using Report = std::function<void(const std::string& line)>;

    /// Refusals go to standard error, one line each.
    explicit Service(AllowedFolders folders = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The methods, under their interface names; `client` names the caller (its unique bus name).
    std::int16_t InitADOServer(const std::string& client, const CString& sMdb);
    std::int16_t IsDatabaseOpen(const std::string& client, const CString& sMdb);
    CString GetDatabase(const std::string& client, const CString& sMdb);
    void SetDatabase(const std::string& client, const CString& sMdb, const CString& bstrDatabase);
    void GetTableNameArray(const std::string& client, const CString& sMdb, CString& pszarTables,
                           const CString& pszTableType);
    std::int16_t IsSelEmpty(const std::string& client, const CString& sMdb, const CString& pszStrSQL);
    std::int16_t ExecuteSQL(const std::string& client, const CString& sMdb, const CString& pszStrSQL);
    /// nMethordId 0 to 4 choose the text, array, list, value-table or map form; any other gives 0
    /// and leaves bstrXmlRes untouched. A form's -1 gives "" ; a count above 32767 gives 32767. A
    /// text over the result limit gives -1 and ""; forms 1 to 3 (3 with headings) stop reading rows
    /// as soon as their text must pass the limit. The text of form 0 is escaped as values in
    /// result texts are (escape_text).
    std::int16_t GetSelData(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                            CString& bstrXmlRes, std::int16_t nMethordId, std::int16_t bUpdateLable);
    void Colse(const std::string& client, const CString& sMdb);
    std::int16_t GetTableStructInfoEx(const std::string& client, const CString& sMdb, const CString& pszTableName,
                                      CString& bstrXmlRes);
    std::int16_t GetSelDataEx(const std::string& client, const CString& sMdb, const CString& pszStrSQL,
                              CString& bstrXmlRes);
    std::int16_t CreateOLEDBTable(const std::string& client, const CString& sMdb, const CString& pszTableName,
                                  const CString& pszFields, const CString& pszDbName);
    /// The stored connection string with its passwords masked (see passwords.h).
    std::int16_t GetConnection(const std::string& client, const CString& sMdb, CString& bstrConnectRes);
    void BeginTrans(const std::string& client, const CString& sMdb);
    void RollbackTrans(const std::string& client, const CString& sMdb);
    void CommitTrans(const std::string& client, const CString& sMdb);
    /// Reads bstrFileName only when it is an allowed path (folders.h); else 0, nothing read.
    std::int16_t PutPackageToDb(const std::string& client, const CString& sMdb, CString& bstrFileName,
                                const CString& pszTableName, const CString& pszFieldName, CString& bstrXmlRes);
    /// Writes only to an allowed path (nChoosePlace non-zero) or to a plain file name in the private
    /// temporary folder (nChoosePlace 0); else 0, nothing written.
    std::int16_t OutPackageToFile(const std::string& client, const CString& sMdb, CString& bstrFileName,
                                  const CString& pszStrSQL, const CString& pszFieldName, std::int16_t nChoosePlace);

    /// Abandons the calls of `client`, which has left the bus: a query running for it stops at its
    /// next row (reported, its result dropped), and its calls still queued are not run (dispatch
    /// fails them). Safe from any thread, before or during the client's calls.
    void abandon(const std::string& client);
    /// True once abandon(client) has been called, until client_left(client).
    bool abandoned(const std::string& client) const;
    /// Closes the connections of a client that has left; false when it had none.
    bool client_left(const std::string& client);
    /// Clients holding a map (having called a method and not left).
    std::size_t client_count() const;
    /// Closes every connection of every client.
    void close_all();

    /// Where refusals go (standard error unless set).
    void set_report(Report report) { report_ = std::move(report); }
    /// Result texts larger than `bytes` in UTF-8 are refused (kDefaultResultLimit unless set).
    void set_result_limit(std::size_t bytes) { result_limit_ = bytes; }
    std::size_t result_limit() const { return result_limit_; }
    const AllowedFolders& folders() const { return folders_; }

private:
    using ConnectionMap = std::map<std::wstring, std::unique_ptr<CZAFADORXServer>>;
    /// The client's map, made on first use; it stays at its address until the client leaves.
    ConnectionMap& map_of(const std::string& client);
    /// The client's connection for `key`, or null (null key, or not in its map), reported as a
    /// refusal of `method` unless `quiet`.
    CZAFADORXServer* find(const char* method, const std::string& client, const CString& key, bool quiet = false);
    /// Reports "tabhost: METHOD: reason" (control characters shown as \xNN).
    void refuse(const char* method, const std::string& reason) const;
    /// True when `text` may go back; else reports the refusal.
    bool fits(const char* method, const CString& text) const;
    /// The flag abandon() sets for `client`, made on first use.
    std::shared_ptr<std::atomic<bool>> abandon_flag(const std::string& client);
    class CallWatch;

    AllowedFolders folders_;
    Report report_;
    std::size_t result_limit_ = kDefaultResultLimit;
    mutable std::mutex lock_;  // guards clients_ (the map of maps, not a client's own map)
    std::map<std::string, ConnectionMap> clients_;
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> abandoned_;  // guarded by lock_
};

/// `value` cut to a 16-bit result: -32768 to 32767, larger counts held at the ends.
std::int16_t to_short(int value);

}  // namespace tabhost
