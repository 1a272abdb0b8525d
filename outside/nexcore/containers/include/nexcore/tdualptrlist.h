#pragma once
// TDualPtrList<T>: the linked list with backward links. Stepping back and deleting the current item
// take constant time, MoveTo and GetAt walk from the cursor in either direction, the sorts search
// backwards from an item's predecessor, and lists kept ascending get a binary Search and InsertSorted.
// Despite its name it holds items of any type by value.
#include "nexcore/tlist.h"

#include <memory>
#include <utility>

/// A TListNode with a link to the previous node; the item stays first.
template <class T>
struct TDualListNode : TListNode<T> {
    TDualListNode* pre = nullptr;
};

template <class T>
class TDualPtrList : public TList<T> {
    using Base = TList<T>;

public:
    using typename Base::CompareFn;
    using DualNode = TDualListNode<T>;

    explicit TDualPtrList(std::int32_t n = 0);
    /// A new list holding copies of the other's items, in order.
    TDualPtrList(const TDualPtrList& other);

    ~TDualPtrList() override;
    void MoveTo(std::int32_t index) override;
    void MoveToPre() override;
    const T& GetAt(std::int32_t index) const override;
    const T* GetPre(const T* item) const override;
    void DelCur() override;
    void Clear() override;
    void Arrange(CompareFn compare) override;
    void Arrange(bool ascending) override;
    void InsertAfterCur(const T& item) override;
    void DetachAfterCur() override;
    /// As TList::Conbine; `other` must be a two-way list (nothing changes otherwise).
    std::int32_t Conbine(TList<T>& other, std::int32_t from) override;
    void ReverseList() override;
    void Rotate(std::int32_t from, std::int32_t to) override;

    /// Binary search of key in items first..last of an ascending list (a `last` below 0 or past the
    /// end means the last index), with the element's greater-than only. True with the cursor on an
    /// equal item; false with the cursor where InsertCur keeps the order (-1 means append).
    bool Search(const T& key, std::int32_t first, std::int32_t last);
    /// Inserts value into an ascending list after any equal items; with allowEqual false an equal
    /// item refuses the insertion (false, cursor on that item).
    bool InsertSorted(const T& value, bool allowEqual);

protected:
    using Base::cur_;
    using Base::curnode_;
    using Base::head_;
    using Base::last_;
    using Base::length_;

    static DualNode* dual(TListNode<T>* n) { return static_cast<DualNode*>(n); }
    static const DualNode* dual(const TListNode<T>* n) { return static_cast<const DualNode*>(n); }

    /// Frees every item node, calling on_item(item) first; the sentinel stays, linked to itself.
    template <class OnItem>
    void clear_nodes(OnItem on_item);
    /// Places the current item among those before it (one step of the backward insertion sort);
    /// on_moved(node) runs on the old node of an item that moves, just before it is deleted.
    template <class After, class OnMoved>
    void sort_step(After after, OnMoved on_moved);
    template <class After, class OnMoved>
    void sort_backward(After after, OnMoved on_moved);
    template <class KeyGreater, class ItemGreater>
    bool search_by(std::int32_t first, std::int32_t last, KeyGreater key_gt, ItemGreater item_gt);

private:
    void make_two_way_sentinel();
    void release();
};

template <class T>
void TDualPtrList<T>::make_two_way_sentinel() {
    DualNode* s = new DualNode;
    s->next = s;
    s->pre = s;
    delete head_;
    head_ = last_ = curnode_ = s;
    this->two_way_ = true;
}

template <class T>
void TDualPtrList<T>::release() {
    clear_nodes([](T&) {});
    delete dual(head_);
    head_ = nullptr;
}

template <class T>
TDualPtrList<T>::TDualPtrList(std::int32_t n) : Base(0) {
    make_two_way_sentinel();
    try {
        this->Realloc(n);
    } catch (...) {
        release();
        throw;
    }
}

template <class T>
TDualPtrList<T>::TDualPtrList(const TDualPtrList& other) : Base(0) {
    make_two_way_sentinel();
    try {
        this->AssignFrom(other);
    } catch (...) {
        release();
        throw;
    }
}

template <class T>
TDualPtrList<T>::~TDualPtrList() {
    if (head_) release();
}

template <class T>
void TDualPtrList<T>::MoveTo(std::int32_t index) {
    if (!this->IsValidIndex(index)) {
        curnode_ = head_;
        cur_ = -1;
    } else if (index == 0) {
        curnode_ = head_->next;
        cur_ = 0;
    } else if (index == length_ - 1) {
        curnode_ = last_;
        cur_ = length_ - 1;
    } else if (index < cur_) {
        while (cur_ != index) MoveToPre();
    } else {
        while (cur_ != index) this->MoveToNext();
    }
}

template <class T>
void TDualPtrList<T>::MoveToPre() {
    curnode_ = dual(curnode_)->pre;
    --cur_;
    if (curnode_ == last_) cur_ = length_ - 1;
}

template <class T>
const T& TDualPtrList<T>::GetAt(std::int32_t index) const {
    const DualNode* n = dual(curnode_);
    std::int32_t k = cur_;
    for (; k < index; ++k) n = dual(n->next);
    for (; k > index; --k) n = n->pre;
    return n->data;
}

template <class T>
const T* TDualPtrList<T>::GetPre(const T* item) const {
    if (!item) return nullptr;
    const DualNode* n = dual(Base::node_of(item));
    if (n == head_->next) return nullptr;
    return &n->pre->data;
}

template <class T>
void TDualPtrList<T>::DelCur() {
    if (this->IsOut()) return;
    DualNode* gone = dual(curnode_);
    MoveToPre();
    DualNode* before = dual(curnode_);
    before->next = gone->next;
    dual(gone->next)->pre = before;
    if (gone == last_) last_ = before;
    delete gone;
    --length_;
}

template <class T>
template <class OnItem>
void TDualPtrList<T>::clear_nodes(OnItem on_item) {
    last_->next = nullptr;
    for (TListNode<T>* n = head_->next; n && n != head_;) {
        TListNode<T>* next = n->next;
        on_item(n->data);
        delete dual(n);
        n = next;
    }
    head_->next = head_;
    dual(head_)->pre = dual(head_);
    last_ = curnode_ = head_;
    length_ = 0;
    cur_ = -1;
}

template <class T>
void TDualPtrList<T>::Clear() {
    clear_nodes([](T&) {});
}

template <class T>
template <class After, class OnMoved>
void TDualPtrList<T>::sort_step(After after, OnMoved on_moved) {
    const T key(this->GetCurData());
    const std::int32_t i = cur_;
    DualNode* const node = dual(curnode_);
    MoveToPre();
    if (!after(this->GetCurData(), key)) {
        this->MoveToNext();
        return;
    }
    while (!this->IsBegin() && after(this->GetCurData(), key)) MoveToPre();
    InsertAfterCur(key);
    curnode_ = node;
    cur_ = i + 1;
    on_moved(node);
    DelCur();
}

template <class T>
template <class After, class OnMoved>
void TDualPtrList<T>::sort_backward(After after, OnMoved on_moved) {
    if (length_ < 2) return;
    this->MoveToFirst();
    this->MoveToNext();
    while (!this->IsBegin()) {
        sort_step(after, on_moved);
        this->MoveToNext();
    }
}

template <class T>
void TDualPtrList<T>::Arrange(CompareFn compare) {
    sort_backward([compare](const T& item, const T& key) { return compare(item, key) > 0; },
                  [](DualNode*) {});
}

template <class T>
void TDualPtrList<T>::Arrange(bool ascending) {
    if (ascending)
        sort_backward([](const T& item, const T& key) { return nexcore::detail::is_greater(item, key); },
                      [](DualNode*) {});
    else
        sort_backward([](const T& item, const T& key) { return nexcore::detail::is_greater(key, item); },
                      [](DualNode*) {});
}

template <class T>
void TDualPtrList<T>::InsertAfterCur(const T& item) {
    std::unique_ptr<DualNode> fresh(new DualNode);
    fresh->data = item;
    DualNode* n = fresh.release();
    DualNode* c = dual(curnode_);
    DualNode* after = dual(c->next);
    n->next = after;
    n->pre = c;
    c->next = n;
    after->pre = n;
    ++length_;
    ++cur_;
    if (c == last_) last_ = n;
    curnode_ = n;
}

template <class T>
void TDualPtrList<T>::DetachAfterCur() {
    curnode_->next = head_;
    dual(head_)->pre = dual(curnode_);
    last_ = curnode_;
    length_ = cur_ + 1;
}

template <class T>
std::int32_t TDualPtrList<T>::Conbine(TList<T>& other, std::int32_t from) {
    if (&other == this || !dynamic_cast<TDualPtrList*>(&other) || !other.IsValidIndex(from)) return length_;
    other.MoveTo(from);
    DualNode* first = dual(other.GetCurPos());
    other.MoveToLast();
    DualNode* last = dual(other.GetCurPos());
    length_ += other.GetLength() - from;
    other.DetachAfter(from - 1);
    last_->next = first;
    first->pre = dual(last_);
    last_ = last;
    last->next = head_;
    dual(head_)->pre = last;
    return length_;
}

template <class T>
void TDualPtrList<T>::ReverseList() {
    if (length_ < 2) return;
    DualNode* n = dual(head_);
    do {
        DualNode* next = dual(n->next);
        TListNode<T>* pre = n->pre;
        n->pre = next;
        n->next = pre;
        n = next;
    } while (n != head_);
    last_ = dual(head_)->pre;
    if (cur_ >= 0) cur_ = length_ - 1 - cur_;
}

template <class T>
void TDualPtrList<T>::Rotate(std::int32_t from, std::int32_t to) {
    if (from == to || !this->IsValidIndex(from) || !this->IsValidIndex(to)) return;
    const std::int32_t f = (from - to + length_) % length_;
    MoveTo(f - 1);
    DualNode* const new_last = dual(curnode_);
    MoveTo(f);
    DualNode* const old_first = dual(head_->next);
    DualNode* const old_last = dual(last_);
    DualNode* const s = dual(head_);
    old_last->next = old_first;
    old_first->pre = old_last;
    s->next = curnode_;
    dual(curnode_)->pre = s;
    cur_ = 0;
    last_ = new_last;
    new_last->next = s;
    s->pre = new_last;
}

template <class T>
template <class KeyGreater, class ItemGreater>
bool TDualPtrList<T>::search_by(std::int32_t first, std::int32_t last, KeyGreater key_gt, ItemGreater item_gt) {
    if (last < 0 || last >= length_) last = length_ - 1;
    if (this->IsEmpty()) {
        MoveTo(0);
        return false;
    }
    // A `first` outside the searched range is brought back into it.
    if (first < 0) first = 0;
    if (first > last) first = last;
    MoveTo(first);
    if (item_gt(this->GetCurData())) return false;
    MoveTo(last);
    if (key_gt(this->GetCurData())) {
        this->MoveToNext();
        return false;
    }
    while (first < last) {
        const std::int32_t mid = (first + last) / 2;
        MoveTo(mid);
        if (key_gt(this->GetCurData())) first = mid + 1;
        else if (item_gt(this->GetCurData())) last = mid - 1;
        else return true;
    }
    if (first != last) return false;
    MoveTo(first);
    if (key_gt(this->GetCurData())) {
        this->MoveToNext();
        return false;
    }
    return !item_gt(this->GetCurData());
}

template <class T>
bool TDualPtrList<T>::Search(const T& key, std::int32_t first, std::int32_t last) {
    return search_by(
        first, last, [&key](const T& item) { return nexcore::detail::is_greater(key, item); },
        [&key](const T& item) { return nexcore::detail::is_greater(item, key); });
}

template <class T>
bool TDualPtrList<T>::InsertSorted(const T& value, bool allowEqual) {
    if (Search(value, 0, -1)) {
        if (!allowEqual) return false;
        this->MoveToNext();
        while (!this->IsOut() && this->GetCurData() == value) this->MoveToNext();
    }
    this->InsertCur(value);
    return true;
}
