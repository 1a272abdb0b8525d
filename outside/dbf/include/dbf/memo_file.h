#pragma once
// Memo files beside a table: dBASE III and IV .DBT, FoxPro .FPT (and .DCT beside a .DBC),
// and .SMT. The table definition picks the kind from the table's version byte and opens it.
#include "dbf/memo_store.h"
#include "platform/mfc/file.h"

#include <memory>
#include <string>
#include <vector>

namespace dbf {
class FileIo;
}

/// dBASE III .DBT, and the base of the other kinds. The memo file is itself the CFile it reads.
class CMemoFile : public CFile {
    DECLARE_DYNAMIC(CMemoFile)
public:
    CMemoFile();
    ~CMemoFile() override;

    /// Opens the memo file at `path` (UTF-8) with a framework open mode and reads its header.
    /// Fails on a null path, an open file, a file that cannot be opened, a short header or a block
    /// size the kind refuses; last_error() then says which.
    virtual BOOL OpenMemo(const char* path, UINT open_mode);
    void Close() override;
    BOOL IsOpen() const { return open_; }
    /// 1 dBASE III, 3 dBASE IV, 4 FoxPro, 16 .SMT.
    virtual int GetMemoType() const { return static_cast<int>(kind_); }
    /// The data of the memo at `block`. FALSE when not open or unreadable.
    virtual BOOL ReadBinary(std::uint32_t block, std::uint32_t& length, std::vector<unsigned char>& data);
    /// The text of the memo at `block`, up to its first NUL. `length` is the length stored in the
    /// record for .SMT (input) and the memo's length for the other kinds (output). A dBASE III memo
    /// that cannot be read raises CDBFException 3013.
    virtual BOOL ReadText(std::uint32_t block, std::uint32_t& length, std::string& text);
    /// Writes `text` as the memo at `block` (0: none yet) and updates `block`; `length` is the old
    /// memo's length (.SMT only). FALSE when not open or when the file refuses the write.
    virtual BOOL WriteText(std::uint32_t& block, std::uint32_t length, const std::string& text);

    /// Reopens the file with another open mode without reading the header again.
    BOOL Reopen(UINT open_mode);
    const std::string& path() const { return path_; }
    /// Why the last open, read or write failed.
    const std::string& last_error() const { return last_error_; }

protected:
    explicit CMemoFile(dbf::MemoKind kind);

private:
    dbf::MemoKind kind_;
    std::unique_ptr<dbf::FileIo> io_;
    std::unique_ptr<dbf::MemoStore> store_;
    std::string path_;
    std::string last_error_;
    bool open_ = false;
};

/// dBASE IV .DBT: memos with a length header, freed blocks reused through a chain.
class CDBTMemoFile : public CMemoFile {
    DECLARE_DYNAMIC(CDBTMemoFile)
public:
    CDBTMemoFile();
};

/// FoxPro .FPT and .DCT: big-endian block headers, space never reused.
class CFPTMemoFile : public CMemoFile {
    DECLARE_DYNAMIC(CFPTMemoFile)
public:
    CFPTMemoFile();
};

/// .SMT: raw memo bytes, lengths kept in the records, freed runs in a header list.
class CSMTMemoFile : public CMemoFile {
    DECLARE_DYNAMIC(CSMTMemoFile)
public:
    CSMTMemoFile();
};
