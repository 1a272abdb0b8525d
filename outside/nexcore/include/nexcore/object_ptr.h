#pragma once
// TAcDbObjectPtr: an object opened for one scope and closed when the scope ends; TSymbolTableRecord:
// a record of a symbol table looked up by name the same way.
#include "platform/host/dbmain.h"

class AcDbBlockTableRecord;
class AcDbSymbolTableRecord;

class TAcDbObjectPtr {
public:
    TAcDbObjectPtr() = default;
    /// Opens the object of `id` for read (`write` 0) or write (non-zero); operator! tells a
    /// failed opening, whose status is in Status().
    explicit TAcDbObjectPtr(AcDbObjectId id, int write = 0, bool open_erased = false) { Open(id, write, open_erased); }
    /// Opens the object of an entity name.
    explicit TAcDbObjectPtr(const ads_name name, int write = 0);
    ~TAcDbObjectPtr() { Close(); }
    TAcDbObjectPtr(const TAcDbObjectPtr&) = delete;
    TAcDbObjectPtr& operator=(const TAcDbObjectPtr&) = delete;

    /// Closes what is open, then opens `id`.
    Acad::ErrorStatus Open(AcDbObjectId id, int write = 0, bool open_erased = false);
    void Close();
    int operator!() const { return object_ == nullptr; }
    AcDbObject* get() const { return object_; }
    operator AcDbObject*() const { return object_; }
    AcDbObject* operator->() const { return object_; }
    Acad::ErrorStatus Status() const { return status_; }

private:
    AcDbObject* object_ = nullptr;
    Acad::ErrorStatus status_ = Acad::eNullObjectId;
};

/// A block table record opened for one scope: by id, or by name in the kernel's current drawing
/// (model space, "*Model_Space", by default). operator! is true when it is missing or cannot be
/// opened; it is closed on destruction.
class TAcDbBlockTableRecPtr {
public:
    explicit TAcDbBlockTableRecPtr(AcDbObjectId id, int write = 0);
    explicit TAcDbBlockTableRecPtr(const wchar_t* name = L"*Model_Space", int write = 0);
    ~TAcDbBlockTableRecPtr() { Close(); }
    TAcDbBlockTableRecPtr(const TAcDbBlockTableRecPtr&) = delete;
    TAcDbBlockTableRecPtr& operator=(const TAcDbBlockTableRecPtr&) = delete;

    void Close();
    int operator!() const { return record_ == nullptr; }
    AcDbBlockTableRecord* get() const { return record_; }
    operator AcDbBlockTableRecord*() const { return record_; }
    AcDbBlockTableRecord* operator->() const { return record_; }
    AcDbObjectId ObjectId() const { return id_; }

private:
    void open(int write);

    AcDbBlockTableRecord* record_ = nullptr;
    AcDbObjectId id_;
};

/// The record `name` of the symbol table `table` ("APPID", "LAYER", "STYLE", "LTYPE" or
/// "BLOCK_RECORD") of the kernel's current drawing, opened for read (`write` 0) or write for the
/// scope. operator! is true when the table or the record is missing or cannot be opened.
class TSymbolTableRecord {
public:
    TSymbolTableRecord(const wchar_t* table, const wchar_t* name, int write = 0);
    ~TSymbolTableRecord() { Close(); }
    TSymbolTableRecord(const TSymbolTableRecord&) = delete;
    TSymbolTableRecord& operator=(const TSymbolTableRecord&) = delete;

    void Close();
    int operator!() const { return record_ == nullptr; }
    AcDbSymbolTableRecord* get() const { return record_; }
    AcDbSymbolTableRecord* operator->() const { return record_; }
    AcDbObjectId ObjectId() const { return id_; }

private:
    AcDbSymbolTableRecord* record_ = nullptr;
    AcDbObjectId id_;
};
