// The memo file classes: a file, its kind's block layout, and the library's error conventions.
#include "dbf/memo_file.h"

#include "dbf/dbf_exception.h"
#include "file_io.h"

#include <cstring>

using namespace dbf;

IMPLEMENT_DYNAMIC(CMemoFile, CFile)
IMPLEMENT_DYNAMIC(CDBTMemoFile, CMemoFile)
IMPLEMENT_DYNAMIC(CFPTMemoFile, CMemoFile)
IMPLEMENT_DYNAMIC(CSMTMemoFile, CMemoFile)

CMemoFile::CMemoFile() : CMemoFile(MemoKind::Dbase3) {}
// `io_` wraps this object itself, so the store's positioned reads and writes go through this
// CFile, and the store's block layout is chosen once, from `kind`.
CMemoFile::CMemoFile(MemoKind kind)
    : kind_(kind), io_(std::make_unique<FileIo>(*this)), store_(MemoStore::make(kind)) {}
CMemoFile::~CMemoFile() { CMemoFile::Close(); }
CDBTMemoFile::CDBTMemoFile() : CMemoFile(MemoKind::Dbase4) {}
CFPTMemoFile::CFPTMemoFile() : CMemoFile(MemoKind::FoxPro) {}
CSMTMemoFile::CSMTMemoFile() : CMemoFile(MemoKind::Smt) {}

// The file is opened in binary mode, then the store reads its header; if either step fails, the
// file is closed and `open_` stays false, so the later calls all return FALSE.
BOOL CMemoFile::OpenMemo(const char* path, UINT open_mode) {
    if (!path || open_) {
        last_error_ = path ? "memo file already open" : "no memo file path";
        return FALSE;
    }
    path_ = path;
    auto opened = open_file(*this, path_, open_mode | CFile::typeBinary);
    if (opened) opened = store_->open(*io_);
    if (!opened) {
        last_error_ = path_ + ": " + opened.error().message;
        close_file(*this);
        return FALSE;
    }
    open_ = true;
    return TRUE;
}

void CMemoFile::Close() {
    close_file(*this);
    open_ = false;
}

// Reopens under the saved path without reading the header again or changing `open_`.
BOOL CMemoFile::Reopen(UINT open_mode) {
    if (auto r = open_file(*this, path_, open_mode | CFile::typeBinary); !r) {
        last_error_ = r.error().message;
        return FALSE;
    }
    return TRUE;
}

BOOL CMemoFile::ReadBinary(std::uint32_t block, std::uint32_t& length, std::vector<unsigned char>& data) {
    data.clear();
    length = 0;
    if (!open_) return FALSE;
    auto r = store_->read(*io_, block, length);
    if (!r) {
        last_error_ = path_ + ": " + r.error().message;
        // Only the dBASE III kind raises the library error as well as returning FALSE; other kinds
        // only record `last_error_`.
        if (kind_ == MemoKind::Dbase3) RaiseDBFError(DBF_ERR_MEMO_READ, last_error_);
        return FALSE;
    }
    data.assign(r->begin(), r->end());
    length = static_cast<std::uint32_t>(r->size());
    return TRUE;
}

BOOL CMemoFile::ReadText(std::uint32_t block, std::uint32_t& length, std::string& text) {
    text.clear();
    if (!open_) return FALSE;
    auto r = store_->read(*io_, block, length);
    if (!r) {
        last_error_ = path_ + ": " + r.error().message;
        if (kind_ == MemoKind::Dbase3) RaiseDBFError(DBF_ERR_MEMO_READ, last_error_);
        return FALSE;
    }
    // Example: a dBASE III memo of 10 bytes reports length 11, counting its terminator; .SMT keeps
    // the caller's length, because its store needs that length to read.
    if (kind_ != MemoKind::Smt)
        length = static_cast<std::uint32_t>(r->size() + (kind_ == MemoKind::Dbase3 ? 1 : 0));
    // Text stops at the first NUL inside the memo.
    text.assign(r->data(), strnlen(r->data(), r->size()));
    return TRUE;
}

BOOL CMemoFile::WriteText(std::uint32_t& block, std::uint32_t length, const std::string& text) {
    if (!open_) return FALSE;
    // The store may move the memo and writes its new block number back through `block`, 0 when the
    // text is empty.
    auto r = store_->write(*io_, block, length, text);
    if (!r) {
        last_error_ = path_ + ": " + r.error().message;
        return FALSE;
    }
    return TRUE;
}
