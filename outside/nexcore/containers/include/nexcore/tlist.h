#pragma once
// TList<T>: the singly linked table. Items sit one per node in a ring that starts and ends at a
// sentinel head node, whose element slot is constructed but never holds an item; the cursor at -1
// stands on the sentinel. Stepping forward, going to the last item and appending need no walk.
#include "nexcore/ttable.h"
#include "nexcore/order.h"

#include <memory>

/// One node: the item first, so that an item's address is its node's address.
template <class T>
struct TListNode {
    T data{};
    TListNode* next = nullptr;
};

template <class T>
class TList : public TTable<T> {
    using Base = TTable<T>;

public:
    using typename Base::CompareFn;
    using Node = TListNode<T>;

    /// A list of n default items (none when n <= 0) with no current item.
    explicit TList(std::int32_t n = 0);
    /// Lists are not copied as lists: nodes belong to one list. TDualPtrList has a copy constructor.
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    // Virtual operations, in the order of TTable.
    ~TList() override;
    /// Makes the length n (a negative n counts as 0): grows through Realloc, shrinks by DelTail.
    /// The flag is not read: the first items always remain.
    void SetLength(std::int32_t n, bool keep) override;
    /// The current item; with no current item, the sentinel's slot.
    T& GetCurData() override { return curnode_->data; }
    void SetCurData(const T& x) override { curnode_->data = x; }
    void MoveTo(std::int32_t n) override;
    void MoveToFirst() override;
    void MoveToLast() override;
    void MoveToNext() override;
    void MoveToPre() override;
    const T& GetAt(std::int32_t n) const override;
    const T* GetFirst() const override;
    const T* GetLast() const override;
    const T* GetNext(const T* p) const override;
    const T* GetPre(const T* p) const override;
    /// Inserts before the current item, at its index; appends when there is no current item.
    void InsertCur(const T& x) override;
    /// Inserts at index i when 0 < i <= length, at the front for any other index.
    void Insert(std::int32_t i, const T& x) override;
    void InsertHead(const T& x) override;
    std::int32_t AddTail(const T& x) override;
    /// Removes the current item; does nothing without one.
    void DelCur() override;
    void Clear() override;
    /// Stable insertion sorts; the cursor ends at -1 when the length is 2 or more.
    void Arrange(CompareFn compare) override;
    void Arrange(bool ascending) override;

protected:
    /// Appends default items up to n; never shrinks. The cursor keeps its index and node.
    void Realloc(std::int32_t n) override;

public:
    // The five operations the linked lists add, in this order.
    /// Inserts right after the current node (at the front at -1); the cursor moves onto the new item.
    virtual void InsertAfterCur(const T& x);
    /// Ends the list at the current node; the nodes cut off are neither destroyed nor freed.
    virtual void DetachAfterCur();
    /// Moves the items from..end of `other` onto the end of this list without copying them and
    /// returns this list's length. Nothing changes when `from` is not a valid index of `other`,
    /// `other` is this list, or its nodes are of the other kind (one-way and two-way lists free
    /// their nodes as different types). This list's cursor does not move.
    virtual std::int32_t Conbine(TList& other, std::int32_t from);
    /// Reverses the items by relinking; the same node stays current, its index now its new position.
    virtual void ReverseList();
    /// Turns the ring so that the item at `from` ends at `to`; the cursor goes to the new first item.
    /// Nothing changes when the indexes are equal or either is not valid.
    virtual void Rotate(std::int32_t from, std::int32_t to);

    /// The current node; the sentinel when there is no current item.
    Node* GetCurPos() const { return curnode_; }
    /// MoveTo(n), then DetachAfterCur().
    void DetachAfter(std::int32_t n) {
        MoveTo(n);
        DetachAfterCur();
    }
    /// Makes this list a copy of the source's items, in order; no current item afterwards.
    void AssignFrom(const TTable<T>& source);

protected:
    using Base::cur_;
    using Base::length_;

    static Node* node_of(const T* p) { return reinterpret_cast<Node*>(const_cast<T*>(p)); }
    /// Frees every item node, leaving the sentinel linked to itself.
    void free_items();

    Node* head_ = nullptr;
    Node* last_ = nullptr;
    Node* curnode_ = nullptr;
    /// Set by TDualPtrList, whose nodes carry a backward link.
    bool two_way_ = false;

private:
    template <class After>
    void sort_forward(After after);
};

template <class T>
TList<T>::TList(std::int32_t n) {
    head_ = new Node;
    head_->next = head_;
    last_ = curnode_ = head_;
    try {
        TList::Realloc(n);
    } catch (...) {
        free_items();
        delete head_;
        throw;
    }
}

template <class T>
TList<T>::~TList() {
    if (head_) {
        TList::Clear();
        delete head_;
    }
}

template <class T>
void TList<T>::SetLength(std::int32_t n, bool) {
    if (n < 0) n = 0;
    if (n > length_) {
        Realloc(n);
        return;
    }
    while (n < length_) this->DelTail();
}

template <class T>
void TList<T>::MoveTo(std::int32_t n) {
    if (!this->IsValidIndex(n)) {
        cur_ = -1;
        curnode_ = head_;
        return;
    }
    if (n == length_ - 1) {
        MoveToLast();
        return;
    }
    if (n < cur_) MoveToFirst();
    while (cur_ != n) MoveToNext();
}

template <class T>
void TList<T>::MoveToFirst() {
    if (this->IsEmpty()) {
        cur_ = -1;
        curnode_ = head_;
    } else {
        cur_ = 0;
        curnode_ = head_->next;
    }
}

template <class T>
void TList<T>::MoveToLast() {
    curnode_ = last_;
    cur_ = length_ - 1;
}

template <class T>
void TList<T>::MoveToNext() {
    curnode_ = curnode_->next;
    ++cur_;
    if (curnode_ == head_) cur_ = -1;
}

template <class T>
void TList<T>::MoveToPre() {
    if (cur_ == -1) MoveToLast();
    else MoveTo(cur_ - 1);
}

template <class T>
const T& TList<T>::GetAt(std::int32_t n) const {
    const Node* p;
    if (n > cur_) {
        p = curnode_;
        for (std::int32_t k = cur_; k < n; ++k) p = p->next;
    } else if (n < cur_) {
        p = head_;
        for (std::int32_t k = -1; k < n; ++k) p = p->next;
    } else {
        p = curnode_;
    }
    return p->data;
}

template <class T>
const T* TList<T>::GetFirst() const {
    return this->IsEmpty() ? nullptr : &head_->next->data;
}

template <class T>
const T* TList<T>::GetLast() const {
    return this->IsEmpty() ? nullptr : &last_->data;
}

template <class T>
const T* TList<T>::GetNext(const T* p) const {
    if (!p || node_of(p) == last_) return nullptr;
    return &node_of(p)->next->data;
}

template <class T>
const T* TList<T>::GetPre(const T* p) const {
    if (!p) return nullptr;
    const Node* target = node_of(p);
    if (target == head_->next) return nullptr;
    if (curnode_->next == target) return &curnode_->data;
    const Node* n = head_;
    for (std::int32_t k = 0; k < length_; ++k, n = n->next)
        if (n->next == target) return &n->data;
    return nullptr;
}

template <class T>
void TList<T>::InsertCur(const T& x) {
    MoveToPre();
    InsertAfterCur(x);
}

template <class T>
void TList<T>::Insert(std::int32_t i, const T& x) {
    MoveTo(i - 1);
    InsertAfterCur(x);
}

template <class T>
void TList<T>::InsertHead(const T& x) {
    MoveTo(-1);
    InsertAfterCur(x);
}

template <class T>
std::int32_t TList<T>::AddTail(const T& x) {
    MoveToLast();
    InsertAfterCur(x);
    return this->GetLastIndex();
}

template <class T>
void TList<T>::DelCur() {
    if (this->IsOut()) return;
    Node* gone = curnode_;
    MoveToPre();
    curnode_->next = gone->next;
    if (gone == last_) last_ = curnode_;
    delete gone;
    --length_;
}

template <class T>
void TList<T>::free_items() {
    last_->next = nullptr;
    for (Node* n = head_->next; n && n != head_;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    head_->next = head_;
    last_ = curnode_ = head_;
    length_ = 0;
    cur_ = -1;
}

template <class T>
void TList<T>::Clear() {
    free_items();
}

template <class T>
template <class After>
void TList<T>::sort_forward(After after) {
    if (length_ < 2) return;
    MoveToFirst();
    MoveToNext();
    while (!this->IsBegin()) {
        const T key(GetCurData());
        const std::int32_t i = cur_;
        Node* const node = curnode_;
        MoveToFirst();
        Node* before = head_;
        std::int32_t before_index = -1;
        while (cur_ < i) {
            if (after(GetCurData(), key)) {
                curnode_ = before;
                cur_ = before_index;
                InsertAfterCur(key);
                curnode_ = node;
                cur_ = i + 1;
                DelCur();
                break;
            }
            before = curnode_;
            before_index = cur_;
            MoveToNext();
        }
        MoveToNext();
    }
}

template <class T>
void TList<T>::Arrange(CompareFn compare) {
    sort_forward([compare](const T& item, const T& key) { return compare(item, key) > 0; });
}

template <class T>
void TList<T>::Arrange(bool ascending) {
    if (ascending) sort_forward([](const T& item, const T& key) { return nexcore::detail::is_greater(item, key); });
    else sort_forward([](const T& item, const T& key) { return nexcore::detail::is_greater(key, item); });
}

template <class T>
void TList<T>::Realloc(std::int32_t n) {
    if (n <= length_) return;
    const std::int32_t index = cur_;
    Node* const node = curnode_;
    const T def = T();
    while (length_ < n) AddTail(def);
    cur_ = index;
    curnode_ = node;
}

template <class T>
void TList<T>::InsertAfterCur(const T& x) {
    std::unique_ptr<Node> fresh(new Node);
    fresh->data = x;
    Node* n = fresh.release();
    n->next = curnode_->next;
    curnode_->next = n;
    ++length_;
    ++cur_;
    if (curnode_ == last_) last_ = n;
    curnode_ = n;
}

template <class T>
void TList<T>::DetachAfterCur() {
    curnode_->next = head_;
    last_ = curnode_;
    length_ = cur_ + 1;
}

template <class T>
std::int32_t TList<T>::Conbine(TList& other, std::int32_t from) {
    if (&other == this || other.two_way_ != two_way_ || !other.IsValidIndex(from)) return length_;
    const std::int32_t index = cur_;
    Node* const node = curnode_;
    other.MoveTo(from);
    last_->next = other.GetCurPos();
    other.MoveToLast();
    last_ = other.GetCurPos();
    length_ += other.GetLength() - from;
    other.DetachAfter(from - 1);
    last_->next = head_;
    cur_ = index;
    curnode_ = node;
    return length_;
}

template <class T>
void TList<T>::ReverseList() {
    if (length_ < 2) return;
    Node* first = head_->next;
    Node* before = head_;
    Node* n = first;
    for (std::int32_t k = 0; k < length_; ++k) {
        Node* next = n->next;
        n->next = before;
        before = n;
        n = next;
    }
    head_->next = before;
    last_ = first;
    if (cur_ >= 0) cur_ = length_ - 1 - cur_;
}

template <class T>
void TList<T>::Rotate(std::int32_t from, std::int32_t to) {
    if (from == to || !this->IsValidIndex(from) || !this->IsValidIndex(to)) return;
    const std::int32_t f = (from - to + length_) % length_;
    MoveTo(f - 1);
    Node* const new_last = curnode_;
    MoveTo(f);
    last_->next = head_->next;
    head_->next = curnode_;
    cur_ = 0;
    last_ = new_last;
    last_->next = head_;
}

template <class T>
void TList<T>::AssignFrom(const TTable<T>& source) {
    SetLength(source.GetLength(), false);
    MoveToFirst();
    const T* p = source.GetFirst();
    while (!this->IsOut() && p) {
        SetCurData(*p);
        MoveToNext();
        p = source.GetNext(p);
    }
}
