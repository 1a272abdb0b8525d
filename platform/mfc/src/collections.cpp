// Run-time classes and serialization of the non-template collections.
#include "platform/mfc/collections.h"
#include "platform/mfc/map.h"

// Classes registered with IMPLEMENT_SERIAL get schema 0 and can be created while loading an
// archive. Those registered with IMPLEMENT_DYNAMIC get run-time type information only.
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)

CObList::CObList(INT_PTR) {}
// As with CObList above, each of these constructors accepts the block-size argument and ignores
// it.
CPtrList::CPtrList(INT_PTR) {}
CStringList::CStringList(INT_PTR) {}
CMapStringToString::CMapStringToString(INT_PTR) {}
CMapStringToPtr::CMapStringToPtr(INT_PTR) {}
CMapStringToOb::CMapStringToOb(INT_PTR) {}
CMapWordToPtr::CMapWordToPtr(INT_PTR) {}
CMapWordToOb::CMapWordToOb(INT_PTR) {}
CMapPtrToPtr::CMapPtrToPtr(INT_PTR) {}

namespace {

// Storing writes the element count, then each element from head to tail. Loading reads the count
// and appends each element at the tail, so order survives a round trip and elements already in the
// list stay in front of the loaded ones.
template <class List>
void serialize_list(List& list, CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(list.GetCount()));
        for (POSITION p = list.GetHeadPosition(); p;) platform::mfc::serialize_element(ar, list.GetNext(p));
    } else {
        for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
            // The element type is what GetHead returns with the reference stripped. It is
            // value-initialized, so a pointer starts null before the archive fills it.
            typename std::remove_reference_t<decltype(list.GetHead())> v{};
            platform::mfc::serialize_element(ar, v);
            list.AddTail(v);
        }
    }
}

// Uses the same layout as the lists: a count, then key and value for each association in the map's
// iteration order. Loading inserts each pair with SetAt.
template <class Map>
void serialize_map(Map& map, CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(map.GetCount()));
        typename Map::key_type key{};
        typename Map::value_type value{};
        for (POSITION p = map.GetStartPosition(); p;) {
            map.GetNextAssoc(p, key, value);
            platform::mfc::serialize_element(ar, key);
            platform::mfc::serialize_element(ar, value);
        }
    } else {
        for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
            typename Map::key_type key{};
            typename Map::value_type value{};
            platform::mfc::serialize_element(ar, key);
            platform::mfc::serialize_element(ar, value);
            // This static_cast only compiles when Map derives from HashMap with these key and
            // value types, which is how SetAt is reached here.
            static_cast<platform::mfc::HashMap<typename Map::key_type, typename Map::value_type>&>(map).SetAt(key, value);
        }
    }
}

}  // namespace

void CObList::Serialize(CArchive& ar) { serialize_list(*this, ar); }
void CStringList::Serialize(CArchive& ar) { serialize_list(*this, ar); }
void CMapStringToString::Serialize(CArchive& ar) { serialize_map(*this, ar); }
void CMapStringToOb::Serialize(CArchive& ar) { serialize_map(*this, ar); }
void CMapWordToOb::Serialize(CArchive& ar) { serialize_map(*this, ar); }

namespace platform::mfc {

UINT hash_string_key(const wchar_t* key) {
    if (!key) AfxThrowInvalidArgException();
    UINT h = 0;
    // Computes h = h*33 + unit with unsigned wraparound. For L"AB" this gives 0*33+65 = 65, then
    // 65*33+66 = 2211.
    auto step = [&h](UINT unit) { h = (h << 5) + h + unit; };
    for (; *key; ++key) {
        auto c = static_cast<std::uint32_t>(*key);
        // Code points above 0xFFFF are hashed as their UTF-16 surrogate pair, so a wide wchar_t
        // hashes the same text as 16-bit units would. U+1F600 becomes 0xF600, then 0xD800+0x3D =
        // 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (c > 0xFFFF) {
            c -= 0x10000;
            step(0xD800 + (c >> 10));
            step(0xDC00 + (c & 0x3FF));
        } else {
            step(c);
        }
    }
    return h;
}

}  // namespace platform::mfc
