#pragma once
// The framework's collections: doubly linked lists walked with POSITION (CObList, CPtrList,
// CStringList, CList), growable arrays (CArray and the CStringArray, CDWordArray... family) and
// hash maps (CMapStringToString...).
//
// Indexes out of range throw CInvalidArgException*, as the original does in release builds,
// instead of reading or writing outside the data. Maps iterate in the original's order: bucket by
// bucket from bucket 0, and within a bucket the most recently added key first; see
// platform/mfc/map.h.
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::mfc {

/// The linked list under the list classes. POSITION is a node pointer; nullptr ends a walk.
template <class T>
class LinkedList {
    struct Node {
        Node* next;
        Node* prev;
        T data;
    };

public:
    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    T& GetHead() { return non_empty(head_)->data; }
    const T& GetHead() const { return non_empty(head_)->data; }
    T& GetTail() { return non_empty(tail_)->data; }
    const T& GetTail() const { return non_empty(tail_)->data; }

    T RemoveHead() {
        Node* n = non_empty(head_);
        T v = std::move(n->data);
        unlink(n);
        return v;
    }
    T RemoveTail() {
        Node* n = non_empty(tail_);
        T v = std::move(n->data);
        unlink(n);
        return v;
    }

    POSITION AddHead(const T& v) { return insert_before(head_, v); }
    POSITION AddTail(const T& v) { return insert_after(tail_, v); }
    void AddHead(const LinkedList* other) {
        if (!other) AfxThrowInvalidArgException();
        for (Node* n = other->tail_; n; n = n->prev) AddHead(n->data);
    }
    void AddTail(const LinkedList* other) {
        if (!other) AfxThrowInvalidArgException();
        for (Node* n = other->head_; n; n = n->next) AddTail(n->data);
    }
    void RemoveAll() {
        for (Node* n = head_; n;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    POSITION GetHeadPosition() const { return to_pos(head_); }
    POSITION GetTailPosition() const { return to_pos(tail_); }
    /// The element at `pos`; moves `pos` to the next one (nullptr after the tail).
    T& GetNext(POSITION& pos) {
        Node* n = at(pos);
        pos = to_pos(n->next);
        return n->data;
    }
    const T& GetNext(POSITION& pos) const {
        Node* n = at(pos);
        pos = to_pos(n->next);
        return n->data;
    }
    T& GetPrev(POSITION& pos) {
        Node* n = at(pos);
        pos = to_pos(n->prev);
        return n->data;
    }
    const T& GetPrev(POSITION& pos) const {
        Node* n = at(pos);
        pos = to_pos(n->prev);
        return n->data;
    }
    T& GetAt(POSITION pos) { return at(pos)->data; }
    const T& GetAt(POSITION pos) const { return at(pos)->data; }
    void SetAt(POSITION pos, const T& v) { at(pos)->data = v; }
    void RemoveAt(POSITION pos) { unlink(at(pos)); }
    /// nullptr inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, const T& v) { return insert_before(pos ? at(pos) : head_, v); }
    POSITION InsertAfter(POSITION pos, const T& v) { return insert_after(pos ? at(pos) : tail_, v); }

    /// The first element equal to `v` after `start_after` (from the head when nullptr).
    POSITION Find(const T& v, POSITION start_after = nullptr) const {
        Node* n = start_after ? at(start_after)->next : head_;
        for (; n; n = n->next)
            if (n->data == v) return to_pos(n);
        return nullptr;
    }
    /// The position of element `index` counted from the head, or nullptr when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_) return nullptr;
        Node* n = head_;
        while (index-- > 0) n = n->next;
        return to_pos(n);
    }

protected:
    void copy_from(const LinkedList& other) {
        RemoveAll();
        AddTail(&other);
    }

private:
    static POSITION to_pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* at(POSITION pos) {
        if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return reinterpret_cast<Node*>(pos);
    }
    static Node* non_empty(Node* n) {
        if (!n) AfxThrowInvalidArgException();
        return n;
    }
    POSITION insert_before(Node* where, const T& v) {
        Node* n = new Node{where, where ? where->prev : nullptr, v};
        if (n->prev) n->prev->next = n; else head_ = n;
        if (where) where->prev = n; else tail_ = n;
        ++count_;
        return to_pos(n);
    }
    POSITION insert_after(Node* where, const T& v) {
        Node* n = new Node{where ? where->next : nullptr, where, v};
        if (n->next) n->next->prev = n; else tail_ = n;
        if (where) where->next = n; else head_ = n;
        ++count_;
        return to_pos(n);
    }
    void unlink(Node* n) {
        if (n->prev) n->prev->next = n->next; else head_ = n->next;
        if (n->next) n->next->prev = n->prev; else tail_ = n->prev;
        delete n;
        --count_;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

/// Writes or reads one element of a serialized collection.
template <class T>
void serialize_element(CArchive& ar, T& v) {
    if constexpr (std::is_same_v<T, CString>) {
        if (ar.IsStoring()) ar << v; else ar >> v;
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<CObject, std::remove_pointer_t<T>>) {
        if (ar.IsStoring()) {
            ar.WriteObject(v);
        } else {
            v = static_cast<T>(ar.ReadObject(nullptr));
        }
    } else if constexpr (std::is_base_of_v<CObject, T>) {
        v.Serialize(ar);
    } else if constexpr (std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>) {
        // Plain data travels as its bytes, as the original's default element serialization does.
        if (ar.IsStoring()) {
            ar.Write(&v, sizeof(T));
        } else {
            BYTE b[sizeof(T)];
            if (ar.Read(b, sizeof(T)) != sizeof(T)) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
            std::memcpy(static_cast<void*>(&v), b, sizeof(T));
        }
    } else {
        AfxThrowNotSupportedException();
    }
}

}  // namespace platform::mfc

// ---- lists --------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject, public platform::mfc::LinkedList<TYPE> {
public:
    explicit CList(INT_PTR block_size = 10) { (void)block_size; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(this->GetCount()));
            for (POSITION p = this->GetHeadPosition(); p;) platform::mfc::serialize_element(ar, this->GetNext(p));
        } else {
            for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
                TYPE v{};
                platform::mfc::serialize_element(ar, v);
                this->AddTail(v);
            }
        }
    }
};

/// A list of CObject pointers; the list does not own the objects.
class CObList : public CObject, public platform::mfc::LinkedList<CObject*> {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR block_size = 10);
    /// Stores the count (u16, or FF FF + u32) and then each object; loading appends the objects
    /// read to the list.
    void Serialize(CArchive& ar) override;
};

class CPtrList : public CObject, public platform::mfc::LinkedList<void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR block_size = 10);
};

class CStringList : public CObject, public platform::mfc::LinkedList<CString> {
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR block_size = 10);
    POSITION AddHead(LPCTSTR s) { return LinkedList::AddHead(CString(s)); }
    POSITION AddTail(LPCTSTR s) { return LinkedList::AddTail(CString(s)); }
    using LinkedList::AddHead;
    using LinkedList::AddTail;
    void Serialize(CArchive& ar) override;
};

/// A typed view of CObList or CPtrList.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR block_size = 10) : BASE_CLASS(block_size) {}
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetNext(pos)); }
    TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(pos)); }
    TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE_CLASS::GetAt(pos)); }
    POSITION AddHead(TYPE v) { return BASE_CLASS::AddHead(v); }
    POSITION AddTail(TYPE v) { return BASE_CLASS::AddTail(v); }
    void AddHead(CTypedPtrList* other) { BASE_CLASS::AddHead(other); }
    void AddTail(CTypedPtrList* other) { BASE_CLASS::AddTail(other); }
    void SetAt(POSITION pos, TYPE v) { BASE_CLASS::SetAt(pos, v); }
    POSITION InsertBefore(POSITION pos, TYPE v) { return BASE_CLASS::InsertBefore(pos, v); }
    POSITION InsertAfter(POSITION pos, TYPE v) { return BASE_CLASS::InsertAfter(pos, v); }
};

// ---- arrays -------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray& o) : CObject(), data_(o.data_), grow_by_(o.grow_by_) {}
    CArray& operator=(const CArray& o) {
        data_ = o.data_;
        return *this;
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(data_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return data_.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    /// Resizes to `new_size` (new elements value-initialized); `grow_by` >= 0 sets the growth step.
    void SetSize(INT_PTR new_size, INT_PTR grow_by = -1) {
        if (new_size < 0) AfxThrowInvalidArgException();
        if (grow_by >= 0) grow_by_ = grow_by;
        if (static_cast<size_t>(new_size) > data_.capacity() && grow_by_ > 0) {
            size_t want = data_.capacity() + static_cast<size_t>(grow_by_);
            data_.reserve(std::max(want, static_cast<size_t>(new_size)));
        }
        data_.resize(static_cast<size_t>(new_size));
    }
    void FreeExtra() { data_.shrink_to_fit(); }
    void RemoveAll() { data_.clear(); }

    const TYPE& GetAt(INT_PTR i) const { return data_[checked(i)]; }
    TYPE& GetAt(INT_PTR i) { return data_[checked(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE v) { data_[checked(i)] = v; }
    TYPE& ElementAt(INT_PTR i) { return data_[checked(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return data_[checked(i)]; }
    const TYPE* GetData() const { return data_.data(); }
    TYPE* GetData() { return data_.data(); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }

    /// Sets element `i`, growing the array when `i` is past the end.
    void SetAtGrow(INT_PTR i, ARG_TYPE v) {
        if (i < 0) AfxThrowInvalidArgException();
        TYPE copy = v;  // `v` may refer into the array
        if (i >= GetSize()) SetSize(i + 1);
        data_[static_cast<size_t>(i)] = std::move(copy);
    }
    INT_PTR Add(ARG_TYPE v) {
        INT_PTR i = GetSize();
        SetAtGrow(i, v);
        return i;
    }
    INT_PTR Append(const CArray& src) {
        INT_PTR old = GetSize();
        if (&src == this) {
            std::vector<TYPE> copy(data_);
            data_.insert(data_.end(), copy.begin(), copy.end());
        } else {
            data_.insert(data_.end(), src.data_.begin(), src.data_.end());
        }
        return old;
    }
    void Copy(const CArray& src) {
        if (&src != this) data_ = src.data_;
    }
    /// Inserts `count` copies of `v` at `i`; an index past the end grows the array first.
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
        if (i < 0 || count < 0) AfxThrowInvalidArgException();
        TYPE copy = v;
        if (i >= GetSize()) SetSize(i);
        data_.insert(data_.begin() + i, static_cast<size_t>(count), copy);
    }
    void InsertAt(INT_PTR start, const CArray* src) {
        if (!src || start < 0) AfxThrowInvalidArgException();
        std::vector<TYPE> copy(src->data_);
        if (start >= GetSize()) SetSize(start);
        data_.insert(data_.begin() + start, copy.begin(), copy.end());
    }
    /// Removes `count` elements from `i`; a range outside the array throws.
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) AfxThrowInvalidArgException();
        data_.erase(data_.begin() + i, data_.begin() + i + count);
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(data_.size()));
        } else {
            DWORD_PTR n = ar.ReadCount();
            data_.clear();
            // Grow as elements arrive: a damaged count must not allocate more than the archive holds.
            for (DWORD_PTR k = 0; k < n; ++k) {
                TYPE v{};
                platform::mfc::serialize_element(ar, v);
                data_.push_back(std::move(v));
            }
            return;
        }
        for (auto& v : data_) platform::mfc::serialize_element(ar, v);
    }

    /// Our own accessors for range-for and algorithms.
    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

private:
    size_t checked(INT_PTR i) const {
        if (i < 0 || i >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(i);
    }

    std::vector<TYPE> data_;
    INT_PTR grow_by_ = 0;
};

#define SUITE_DECLARE_ARRAY(name, type, arg, declare) \
    class name : public CArray<type, arg> {           \
        declare(name)                                 \
    public:                                           \
        using CArray::CArray;                         \
        using CArray::operator=;                      \
    };
SUITE_DECLARE_ARRAY(CByteArray, BYTE, BYTE, DECLARE_SERIAL)
SUITE_DECLARE_ARRAY(CWordArray, WORD, WORD, DECLARE_SERIAL)
SUITE_DECLARE_ARRAY(CDWordArray, DWORD, DWORD, DECLARE_SERIAL)
SUITE_DECLARE_ARRAY(CUIntArray, UINT, UINT, DECLARE_DYNAMIC)
SUITE_DECLARE_ARRAY(CPtrArray, void*, void*, DECLARE_DYNAMIC)
SUITE_DECLARE_ARRAY(CObArray, CObject*, CObject*, DECLARE_SERIAL)
SUITE_DECLARE_ARRAY(CStringArray, CString, const CString&, DECLARE_SERIAL)
#undef SUITE_DECLARE_ARRAY

/// A typed view of CObArray or CPtrArray.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE_CLASS::GetAt(i)); }
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    void SetAt(INT_PTR i, TYPE v) { BASE_CLASS::SetAt(i, v); }
    void SetAtGrow(INT_PTR i, TYPE v) { BASE_CLASS::SetAtGrow(i, v); }
    INT_PTR Add(TYPE v) { return BASE_CLASS::Add(v); }
    void InsertAt(INT_PTR i, TYPE v, INT_PTR count = 1) { BASE_CLASS::InsertAt(i, v, count); }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
};
