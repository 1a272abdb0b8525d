#pragma once
// TPDList<T>: a TDualPtrList<T*> that owns the objects behind its pointers. Storing a pointer hands
// the object over; the list deletes it when its item is deleted, when the list is cleared and when
// the list is destroyed. Overwriting an item never deletes the old object, and null items own nothing.
// Its sorts compare the objects (null items go to the end) and move pointers, never objects.
#include "nexcore/tdualptrlist.h"

template <class T>
class TPDList : public TDualPtrList<T*> {
    using Base = TDualPtrList<T*>;

public:
    /// Comparison of the pointers (inherited form) and of the objects (this class's own form).
    using PointerCompareFn = int (*)(T* const&, T* const&);
    using ObjectCompareFn = int (*)(const T&, const T&);

    /// A list of n null items with no current item.
    explicit TPDList(std::int32_t n = 0);
    TPDList(const TPDList&) = delete;
    TPDList& operator=(const TPDList&) = delete;

    /// Deletes every object it still holds.
    ~TPDList() override;
    /// Deletes the current object (unless null) and removes its node.
    void DelCur() override;
    /// Deletes every object and every node.
    void Clear() override;
    /// Moves the pointer at `from` before the item at `to` without deleting or copying the object.
    bool Move(std::int32_t from, std::int32_t to) override;
    /// Sort by a comparison of the pointers; no object is deleted.
    void Arrange(PointerCompareFn compare) override;
    /// Stable sort of the objects by their operator> (ascending) or operator< (descending); null
    /// items go to the end, where the cursor then stands.
    void Arrange(bool ascending) override;

protected:
    /// Appends null items up to n; never shrinks; the cursor keeps its index and node.
    void Realloc(std::int32_t n) override;

public:
    /// Stable sort of the objects by a comparison of objects; null items are left where they fall.
    virtual void Arrange(ObjectCompareFn compare);

    /// Deletes every object and makes every item null; the length stays, the cursor ends at -1.
    void ReleaseAll();
    /// Deletes the current object and makes its item null; the cursor does not move.
    void ReleaseCur();
    /// True with no current item or a null current item.
    bool IsCurNull() const { return this->IsOut() || curnode_->data == nullptr; }
    /// Deletes the first item and its object.
    void DelHead() {
        this->MoveToFirst();
        DelCur();
    }
    /// The current object; the current item must hold one.
    T& GetCurItem() {
        assert(!IsCurNull() && "GetCurItem needs a current object");
        return *curnode_->data;
    }
    /// The binary search of TDualPtrList over the objects, by their operator>; null items count as
    /// equal to any key.
    bool Search(const T& key, std::int32_t first, std::int32_t last);

private:
    using Base::curnode_;
    using Base::head_;
    using typename Base::DualNode;

    static void detach(DualNode* node) { node->data = nullptr; }
};

template <class T>
TPDList<T>::TPDList(std::int32_t n) : Base(0) {
    head_->data = nullptr;
    if (n > 0) TPDList::Realloc(n);
}

template <class T>
TPDList<T>::~TPDList() {
    if (head_) ReleaseAll();
}

template <class T>
void TPDList<T>::DelCur() {
    if (this->IsOut()) return;
    T* object = curnode_->data;
    curnode_->data = nullptr;
    delete object;
    Base::DelCur();
}

template <class T>
void TPDList<T>::Clear() {
    this->clear_nodes([](T*& object) {
        delete object;
        object = nullptr;
    });
}

template <class T>
bool TPDList<T>::Move(std::int32_t from, std::int32_t to) {
    return this->move_by_pointer(from, to);
}

template <class T>
void TPDList<T>::Arrange(PointerCompareFn compare) {
    this->sort_backward([compare](T* const& item, T* const& key) { return compare(item, key) > 0; }, detach);
}

template <class T>
void TPDList<T>::Arrange(ObjectCompareFn compare) {
    this->sort_backward(
        [compare](T* const& item, T* const& key) { return item && key && compare(*item, *key) > 0; }, detach);
}

template <class T>
void TPDList<T>::Arrange(bool ascending) {
    if (this->GetLength() < 2) return;
    std::int32_t nulls = 0;
    this->MoveToFirst();
    while (!this->IsEmpty() && IsCurNull()) {
        DelHead();
        ++nulls;
        this->MoveToFirst();
    }
    this->MoveToNext();
    const auto after = [ascending](T* const& item, T* const& key) {
        return ascending ? *item > *key : *item < *key;
    };
    while (!this->IsBegin()) {
        if (IsCurNull()) {
            DelCur();
            ++nulls;
        } else {
            this->sort_step(after, detach);
        }
        this->MoveToNext();
    }
    for (; nulls > 0; --nulls) this->AddTail(nullptr);
}

template <class T>
void TPDList<T>::Realloc(std::int32_t n) {
    if (n <= this->GetLength()) return;
    const std::int32_t index = this->GetCur();
    TListNode<T*>* const node = curnode_;
    while (this->GetLength() < n) this->AddTail(nullptr);
    this->cur_ = index;
    curnode_ = node;
}

template <class T>
void TPDList<T>::ReleaseAll() {
    this->MoveToFirst();
    while (!this->IsOut()) {
        ReleaseCur();
        this->MoveToNext();
    }
}

template <class T>
void TPDList<T>::ReleaseCur() {
    if (IsCurNull()) return;
    T* object = curnode_->data;
    curnode_->data = nullptr;
    delete object;
}

template <class T>
bool TPDList<T>::Search(const T& key, std::int32_t first, std::int32_t last) {
    return this->search_by(
        first, last, [&key](T* const& item) { return item && key > *item; },
        [&key](T* const& item) { return item && *item > key; });
}
