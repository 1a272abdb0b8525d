#pragma once
// TAcDbObjectPtr: an object opened for one scope and closed when the scope ends.
#include "platform/host/dbmain.h"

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
