// A CArchive over a CMemFile: an object list (new classes, class and object back-references,
// versionable schemas, the big tag form) as the settings and value lists read it, then the
// framework's collections that serialize themselves. Each input ends in a read or an
// archive/file exception; every object read is freed.
#include "fuzz_support.h"
#include "platform/mfc/afx.h"

#include <memory>
#include <set>
#include <vector>

namespace {

class Item : public CObject {
    DECLARE_SERIAL(Item)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << name << value;
        else ar >> name >> value;
    }
    CString name;
    int value = 0;
};
IMPLEMENT_SERIAL(Item, CObject, 1)

/// A versionable class: schema 1 has the name only, 2 adds a factor, 3 a count.
class VersionedItem : public Item {
    DECLARE_SERIAL(VersionedItem)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) return;
        const UINT schema = ar.GetObjectSchema();
        ar >> name;
        if (schema >= 2) ar >> factor;
        if (schema >= 3) ar >> value;
    }
    double factor = 0;
};
IMPLEMENT_SERIAL(VersionedItem, Item, VERSIONABLE_SCHEMA | 3)

void read_items(CArchive& ar, std::vector<std::unique_ptr<CObject>>& owned) {
    std::set<CObject*> seen;
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(Item));
        if (object && seen.insert(object).second) owned.emplace_back(object);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemFile file(data, static_cast<UINT>(size));
    std::vector<std::unique_ptr<CObject>> owned;
    try {
        CArchive ar(&file, CArchive::load);
        CString title;
        int version = 0;
        ar >> title >> version;
        read_items(ar, owned);
        CStringArray strings;
        strings.Serialize(ar);
        CDWordArray numbers;
        numbers.Serialize(ar);
        CStringList names;
        names.Serialize(ar);
        CMapStringToString map;
        map.Serialize(ar);
        CByteArray bytes;
        bytes.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
