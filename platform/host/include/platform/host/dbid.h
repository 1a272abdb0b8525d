#pragma once
// Handles and object ids. A handle is the object's 64-bit number, kept in the file; an id is the
// object's identity in one open database (a pointer to its slot), valid while the database lives.
#include "platform/host/acarray.h"
#include "platform/host/resbuf.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class AcDbDatabase;
class AcDbObject;
class AcRxClass;
struct AcDbStub;   // the database's slot for one handle (see database_internal.h)

class AcDbHandle {
public:
    AcDbHandle() = default;
    AcDbHandle(std::uint64_t v) : v_(v) {}
    /// Parses hexadecimal text; invalid text gives the null handle.
    explicit AcDbHandle(const ACHAR* hex);
    bool isNull() const { return v_ == 0; }
    void setNull() { v_ = 0; }
    std::uint64_t value() const { return v_; }
    /// Writes the handle as upper-case hexadecimal (at most 16 digits and a zero) into `buf`.
    bool getIntoAsciiBuffer(ACHAR* buf, size_t bufLen = 17) const;
    AcDbHandle& operator++() { ++v_; return *this; }
    bool operator==(const AcDbHandle& o) const { return v_ == o.v_; }
    bool operator!=(const AcDbHandle& o) const { return v_ != o.v_; }
    bool operator<(const AcDbHandle& o) const { return v_ < o.v_; }

private:
    std::uint64_t v_ = 0;
};

class AcDbObjectId {
public:
    AcDbObjectId() = default;
    explicit AcDbObjectId(AcDbStub* stub) : stub_(stub) {}
    bool isNull() const { return stub_ == nullptr; }
    void setNull() { stub_ = nullptr; }
    /// True when the id names an object that exists (loaded or created) in its database.
    bool isValid() const;
    bool isErased() const;
    AcDbHandle handle() const;
    AcDbDatabase* database() const;
    AcRxClass* objectClass() const;
    std::intptr_t asOldId() const { return reinterpret_cast<std::intptr_t>(stub_); }
    AcDbObjectId& setFromOldId(std::intptr_t v) { stub_ = reinterpret_cast<AcDbStub*>(v); return *this; }
    AcDbStub* stub() const { return stub_; }

    bool operator==(const AcDbObjectId& o) const { return stub_ == o.stub_; }
    bool operator!=(const AcDbObjectId& o) const { return stub_ != o.stub_; }
    bool operator<(const AcDbObjectId& o) const { return std::less<AcDbStub*>()(stub_, o.stub_); }

    static const AcDbObjectId kNull;

private:
    AcDbStub* stub_ = nullptr;
};

// Typed references as the filers name them; the reference kind is not kept apart here.
class AcDbHardPointerId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbHardPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbHardPointerId() = default; };
class AcDbSoftPointerId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbSoftPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbSoftPointerId() = default; };
class AcDbHardOwnershipId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbHardOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbHardOwnershipId() = default; };
class AcDbSoftOwnershipId : public AcDbObjectId { public: using AcDbObjectId::AcDbObjectId; AcDbSoftOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {} AcDbSoftOwnershipId() = default; };

typedef AcArray<AcDbObjectId> AcDbObjectIdArray;
typedef AcArray<int> AcDbIntArray;

/// ads_name <-> id: the name holds the id's slot pointer in its first element.
Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id);
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
