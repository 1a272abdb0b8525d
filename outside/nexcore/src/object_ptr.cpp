// Scoped openings of database objects.
#include "nexcore/object_ptr.h"

TAcDbObjectPtr::TAcDbObjectPtr(const ads_name name, int write) {
    AcDbObjectId id;
    status_ = acdbGetObjectId(id, name);
    if (status_ == Acad::eOk) Open(id, write);
}

Acad::ErrorStatus TAcDbObjectPtr::Open(AcDbObjectId id, int write, bool open_erased) {
    Close();
    status_ = acdbOpenObject(object_, id, write ? AcDb::kForWrite : AcDb::kForRead, open_erased);
    if (status_ != Acad::eOk) object_ = nullptr;
    return status_;
}

void TAcDbObjectPtr::Close() {
    if (object_) object_->close();
    object_ = nullptr;
}
