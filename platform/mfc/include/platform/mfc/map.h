#pragma once
// The framework's hash maps (CMapStringToString, CMapStringToPtr, CMapStringToOb, CMapWordToPtr,
// CMapPtrToPtr, CMapWordToOb) with the original's iteration order, which clients can see (the
// automation server writes maps out in it):
//   - the table has 17 buckets unless InitHashTable chose another size;
//   - a string key hashes as h = h * 33 + c over its UTF-16 code units, from h = 0 (32-bit);
//     WORD and pointer keys hash as key >> 4;
//   - a new key goes to the front of its bucket's chain;
//   - GetStartPosition/GetNextAssoc walk the buckets from 0 upwards, each chain front to back.
// So {"a","b"} added in that order come out as "a" (bucket 97 % 17 = 12) then "b" (bucket 13).
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::mfc {

/// The original's string hash, over UTF-16 code units (characters above U+FFFF count as their
/// two surrogates, as they are stored there).
UINT hash_string_key(const wchar_t* key);
inline UINT hash_key(const CString& key) { return hash_string_key(key.GetString()); }
inline UINT hash_key(WORD key) { return static_cast<UINT>(key) >> 4; }
inline UINT hash_key(void* key) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4); }

inline constexpr UINT kDefaultHashTableSize = 17;

template <class K, class V>
class HashMap {
    struct Assoc {
        Assoc* next;
        UINT hash;
        K key;
        V value;
    };

public:
    using key_type = K;
    using value_type = V;

    HashMap() = default;
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    ~HashMap() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }
    UINT GetHashTableSize() const { return table_size_; }

    /// Sets the number of buckets. Existing associations are kept: they are rehashed in
    /// iteration order into the new table.
    void InitHashTable(UINT size, BOOL allocate_now = TRUE) {
        (void)allocate_now;
        if (size == 0) AfxThrowInvalidArgException();
        std::vector<Assoc*> order;
        for (Assoc* a : buckets_)
            for (; a; a = a->next) order.push_back(a);
        buckets_.assign(size, nullptr);
        table_size_ = size;
        for (Assoc* a : order) {
            UINT b = a->hash % table_size_;
            a->next = buckets_[b];
            buckets_[b] = a;
        }
    }

    BOOL Lookup(const K& key, V& value) const {
        const Assoc* a = find(key);
        if (!a) return FALSE;
        value = a->value;
        return TRUE;
    }
    /// The value of `key`, added with a default value when missing.
    V& operator[](const K& key) {
        if (Assoc* a = find(key)) return a->value;
        if (buckets_.empty()) buckets_.assign(table_size_, nullptr);
        UINT h = hash_key(key);
        UINT b = h % table_size_;
        buckets_[b] = new Assoc{buckets_[b], h, key, V{}};
        ++count_;
        return buckets_[b]->value;
    }
    void SetAt(const K& key, const V& value) { (*this)[key] = value; }
    BOOL RemoveKey(const K& key) {
        if (buckets_.empty()) return FALSE;
        UINT b = hash_key(key) % table_size_;
        for (Assoc** link = &buckets_[b]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* dead = *link;
                *link = dead->next;
                delete dead;
                --count_;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (Assoc*& head : buckets_) {
            while (head) {
                Assoc* next = head->next;
                delete head;
                head = next;
            }
        }
        count_ = 0;
    }

    POSITION GetStartPosition() const { return count_ == 0 ? nullptr : BEFORE_START_POSITION; }
    /// Gives the association at `pos` and moves `pos` to the next one (nullptr after the last).
    void GetNextAssoc(POSITION& pos, K& key, V& value) const {
        if (!pos) AfxThrowInvalidArgException();
        const Assoc* a = reinterpret_cast<const Assoc*>(pos);
        if (pos == BEFORE_START_POSITION) a = first_from(0);
        if (!a) AfxThrowInvalidArgException();
        key = a->key;
        value = a->value;
        const Assoc* next = a->next ? a->next : first_from(a->hash % table_size_ + 1);
        pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
    }

protected:
    const Assoc* find(const K& key) const {
        if (buckets_.empty()) return nullptr;
        for (const Assoc* a = buckets_[hash_key(key) % table_size_]; a; a = a->next)
            if (a->key == key) return a;
        return nullptr;
    }
    Assoc* find(const K& key) { return const_cast<Assoc*>(std::as_const(*this).find(key)); }

private:
    const Assoc* first_from(UINT bucket) const {
        for (UINT b = bucket; b < buckets_.size(); ++b)
            if (buckets_[b]) return buckets_[b];
        return nullptr;
    }

    std::vector<Assoc*> buckets_;
    UINT table_size_ = kDefaultHashTableSize;
    INT_PTR count_ = 0;
};

}  // namespace platform::mfc

class CMapStringToString : public CObject, public platform::mfc::HashMap<CString, CString> {
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR block_size = 10);
    BOOL Lookup(LPCTSTR key, CString& value) const { return HashMap::Lookup(CString(key), value); }
    BOOL RemoveKey(LPCTSTR key) { return HashMap::RemoveKey(CString(key)); }
    void SetAt(LPCTSTR key, LPCTSTR value) { HashMap::SetAt(CString(key), CString(value)); }
    CString& operator[](LPCTSTR key) { return HashMap::operator[](CString(key)); }
    /// Count, then key and value of each association in iteration order.
    void Serialize(CArchive& ar) override;
};

class CMapStringToPtr : public CObject, public platform::mfc::HashMap<CString, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR block_size = 10);
    BOOL Lookup(LPCTSTR key, void*& value) const { return HashMap::Lookup(CString(key), value); }
    BOOL RemoveKey(LPCTSTR key) { return HashMap::RemoveKey(CString(key)); }
    void SetAt(LPCTSTR key, void* value) { HashMap::SetAt(CString(key), value); }
    void*& operator[](LPCTSTR key) { return HashMap::operator[](CString(key)); }
};

class CMapStringToOb : public CObject, public platform::mfc::HashMap<CString, CObject*> {
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR block_size = 10);
    BOOL Lookup(LPCTSTR key, CObject*& value) const { return HashMap::Lookup(CString(key), value); }
    BOOL RemoveKey(LPCTSTR key) { return HashMap::RemoveKey(CString(key)); }
    void SetAt(LPCTSTR key, CObject* value) { HashMap::SetAt(CString(key), value); }
    CObject*& operator[](LPCTSTR key) { return HashMap::operator[](CString(key)); }
    void Serialize(CArchive& ar) override;
};

class CMapWordToPtr : public CObject, public platform::mfc::HashMap<WORD, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR block_size = 10);
};

class CMapWordToOb : public CObject, public platform::mfc::HashMap<WORD, CObject*> {
    DECLARE_SERIAL(CMapWordToOb)
public:
    explicit CMapWordToOb(INT_PTR block_size = 10);
    void Serialize(CArchive& ar) override;
};

class CMapPtrToPtr : public CObject, public platform::mfc::HashMap<void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR block_size = 10);
};

/// A typed view of one of the pointer maps.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR block_size = 10) : BASE_CLASS(block_size) {}
    BOOL Lookup(KEY key, VALUE& value) const {
        typename BASE_CLASS::value_type raw = nullptr;
        if (!BASE_CLASS::Lookup(key, raw)) return FALSE;
        value = static_cast<VALUE>(raw);
        return TRUE;
    }
    void SetAt(KEY key, VALUE value) { BASE_CLASS::SetAt(key, value); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        typename BASE_CLASS::key_type k{};
        typename BASE_CLASS::value_type raw = nullptr;
        BASE_CLASS::GetNextAssoc(pos, k, raw);
        key = k;
        value = static_cast<VALUE>(raw);
    }
};
