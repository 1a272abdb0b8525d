#pragma once
// TDPtrList<T>: a linear doubly linked list of pointers with a cached cursor (a current node and its
// index), so that walking by index in either direction costs one step per access. When its owns
// flag is set it destroys the item of every node it frees. TDPtrStack<T> is a stack on its tail.
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>

template <class T>
struct TDPtrNode {
    TDPtrNode(TDPtrNode* previous, TDPtrNode* following, T* data) : item(data), pre(previous), next(following) {}
    T* item;
    TDPtrNode* pre;
    TDPtrNode* next;
};

namespace nexcore {
/// How an owning TDPtrList destroys an item: `delete` of one object by default. Item types that
/// are allocated otherwise (arrays, kernel allocations) specialise this.
template <class T>
struct DPtrItemDeleter {
    static void destroy(T* item) { delete item; }
};
/// Heap texts (VskExport::StrNew) are arrays: an owning list of texts frees them with delete[].
template <>
struct DPtrItemDeleter<char> {
    static void destroy(char* item) { delete[] item; }
};

/// Compares two ANSI (GBK) texts: byte order, or with `no_case` ASCII letters without regard to
/// case. A double-byte character (lead byte 0x81-0xFE) compares as a whole, so its trail byte,
/// which may be an ASCII letter, is never folded. 0 when equal.
inline int compare_ansi(const char* a, const char* b, bool no_case) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    bool trail = false;   // the bytes at hand are the trail bytes of a double-byte character
    for (;; ++x, ++y) {
        unsigned cx = *x, cy = *y;
        if (no_case && !trail) {
            if (cx >= 'A' && cx <= 'Z') cx += 'a' - 'A';
            if (cy >= 'A' && cy <= 'Z') cy += 'a' - 'A';
        }
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
        trail = !trail && cx >= 0x81 && cx <= 0xFE;
    }
}
}  // namespace nexcore

template <class T>
class TDPtrList {
public:
    using Node = TDPtrNode<T>;

    /// An empty list; `owns` non-zero makes the list destroy the items of the nodes it frees.
    explicit TDPtrList(int own_items = 1) : owns(own_items) {}
    /// Lists are passed by reference; nodes move between lists only through AppendList.
    TDPtrList(const TDPtrList&) = delete;
    TDPtrList& operator=(const TDPtrList&) = delete;
    /// Frees every node, destroying non-null items when the list owns them.
    ~TDPtrList() { free_nodes(head_); }

    /// As the destructor, then empty: no current node, current index 0. The owns flag stays.
    void Reset();
    /// The item at index (0..count-1), null when that node holds none; the cursor moves to that node.
    /// An index outside the list gives null and leaves the cursor alone.
    T* operator[](int index);
    /// The item at index, read without moving the cursor; the node must hold an item.
    const T& operator[](int index) const;
    /// A new node for item before the current node, or after the tail when there is none. Count and
    /// current index grow by one, so the current node keeps its place.
    void Insert(T* item);
    /// No current node; current index = count (the past-the-end position).
    void MoveEnd() {
        cur_ = nullptr;
        cur_index_ = count_;
    }
    /// MoveEnd, then Insert: item becomes the last one.
    void Append(T* item) {
        MoveEnd();
        Insert(item);
    }
    /// Puts the cursor on the first node (past the end when the list is empty).
    void MoveToHead() {
        cur_ = head_;
        cur_index_ = 0;
    }
    /// Removes the node at index; 1 when a node was removed, 0 for an index outside the list.
    int Remove(int index);
    /// Stores item in the node at index, destroying the old item when the list owns it (unless it is
    /// item itself); the cursor moves to that node. 0 for an index outside the list, which keeps
    /// item with the caller; else 1.
    int SetAt(int index, T* item) {
        if (index < 0 || index >= count_) return 0;
        (*this)[index];
        T* old = cur_->item;
        cur_->item = item;
        if (old != item) destroy_item(old);
        return 1;
    }
    /// Removes the current node; its next node becomes current with the same index. 0 without a
    /// current node, else 1.
    int RemoveCur();
    /// Moves every node of `other` onto the end of this list and leaves `other` empty (its owns flag
    /// unchanged); this list's cursor does not move. Returns this list.
    TDPtrList& AppendList(TDPtrList& other);
    /// The first item, by index from 0, for which compare(item, key) is 0; null when none. The cursor
    /// stays on the match, or on the last node.
    template <class K>
    T* Find(K* key, int (*compare)(T* item, K* key));
    /// Stable exchange sort of the item pointers (nodes keep their places), n(n-1)/2 comparisons;
    /// compare(a, b) > 0 means that a belongs after b.
    void QuickSort(int (*compare)(const T*, const T*));
    /// Appends to target a newly allocated copy of each value, in order.
    void CopyTo(TDPtrList<double>& target)
        requires std::same_as<T, double>;
    /// For a list of texts: the index of the first item equal to `text` (null counts as empty),
    /// byte for byte, or with `no_case` non-zero without regard to the case of ASCII letters; -1
    /// when no item is. Items that are null are skipped; the cursor does not move.
    int Index(const char* text, int no_case = 0) const
        requires std::same_as<T, char>
    {
        int i = 0;
        for (const Node* n = head_; n; n = n->next, ++i)
            if (n->item && nexcore::compare_ansi(n->item, text ? text : "", no_case != 0) == 0) return i;
        return -1;
    }

    /// Calls visit(item) for each item from the head, null items included; the cursor does not
    /// move (a walk by const index would start from an end at every item).
    template <class F>
    void ForEachItem(F&& visit) const {
        for (const Node* n = head_; n; n = n->next) visit(static_cast<const T*>(n->item));
    }

    int Length() const { return count_; }
    /// The first or last item, null when the list is empty; the cursor does not move.
    T* Head() const { return head_ ? head_->item : nullptr; }
    T* Tail() const { return tail_ ? tail_->item : nullptr; }
    int operator!() const { return count_ == 0; }

    /// Non-zero: the list destroys the items of the nodes it frees. Read whenever a node is freed, so
    /// a caller may clear it around a removal to take an item out alive.
    int owns;

protected:
    /// 0 when a and b are the same pointer, else 1. No operation of the list calls it.
    virtual int Compare(const T* a, const T* b) const { return a == b ? 0 : 1; }

    Node* tail_node() const { return tail_; }

private:
    /// Frees the nodes from `chain` on, destroying their items when the list owns them.
    void free_nodes(Node* chain) const;
    void destroy_item(T* item) const {
        if (owns && item) nexcore::DPtrItemDeleter<T>::destroy(item);
    }

    int count_ = 0;
    int cur_index_ = 0;
    Node* cur_ = nullptr;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

template <class T>
void TDPtrList<T>::free_nodes(Node* chain) const {
    for (Node* n = chain; n;) {
        Node* next = n->next;
        T* item = n->item;
        delete n;
        destroy_item(item);
        n = next;
    }
}

template <class T>
void TDPtrList<T>::Reset() {
    Node* chain = head_;
    head_ = tail_ = cur_ = nullptr;
    count_ = cur_index_ = 0;
    free_nodes(chain);
}

template <class T>
T* TDPtrList<T>::operator[](int index) {
    if (index < 0 || index >= count_) return nullptr;
    if (!cur_) {
        cur_ = head_;
        cur_index_ = 0;
    }
    int d = index - cur_index_;
    if (d >= 0) {
        if (cur_index_ == 0 && index == count_ - 1) cur_ = tail_;
        else
            for (; d > 0; --d) cur_ = cur_->next;
    } else {
        if (cur_index_ == count_ - 1 && index == 0) cur_ = head_;
        else
            for (; d < 0; ++d) cur_ = cur_->pre;
    }
    cur_index_ = index;
    return cur_->item;
}

template <class T>
const T& TDPtrList<T>::operator[](int index) const {
    assert(index >= 0 && index < count_ && "TDPtrList index out of range");
    const Node* n;
    if (index < count_ / 2) {
        n = head_;
        for (int k = 0; k < index; ++k) n = n->next;
    } else {
        n = tail_;
        for (int k = count_ - 1; k > index; --k) n = n->pre;
    }
    assert(n->item && "the node holds no item");
    return *n->item;
}

template <class T>
void TDPtrList<T>::Insert(T* item) {
    Node* n = new Node(nullptr, nullptr, item);
    if (!head_) {
        head_ = tail_ = n;
    } else if (!cur_) {
        n->pre = tail_;
        tail_->next = n;
        tail_ = n;
    } else if (Node* before = cur_->pre) {
        n->pre = before;
        n->next = cur_;
        before->next = n;
        cur_->pre = n;
    } else {
        n->next = cur_;
        cur_->pre = n;
        head_ = n;
    }
    ++count_;
    ++cur_index_;
}

template <class T>
int TDPtrList<T>::Remove(int index) {
    if (index < 0 || index >= count_) return 0;
    (*this)[index];
    return RemoveCur();
}

template <class T>
int TDPtrList<T>::RemoveCur() {
    if (!cur_) return 0;
    Node* gone = cur_;
    Node* before = gone->pre;
    Node* after = gone->next;
    if (!before) {
        head_ = after;
        if (after) after->pre = nullptr;
        else tail_ = nullptr;
    } else {
        before->next = after;
        if (after) after->pre = before;
        else tail_ = before;
    }
    cur_ = after;
    --count_;
    T* item = gone->item;
    delete gone;
    destroy_item(item);
    return 1;
}

template <class T>
TDPtrList<T>& TDPtrList<T>::AppendList(TDPtrList& other) {
    if (&other == this || !other.head_) return *this;
    if (head_) {
        tail_->next = other.head_;
        other.head_->pre = tail_;
    } else {
        head_ = other.head_;
    }
    tail_ = other.tail_;
    count_ += other.count_;
    other.head_ = other.tail_ = other.cur_ = nullptr;
    other.count_ = other.cur_index_ = 0;
    return *this;
}

template <class T>
template <class K>
T* TDPtrList<T>::Find(K* key, int (*compare)(T* item, K* key)) {
    const int n = count_;
    for (int i = 0; i < n; ++i) {
        T* item = (*this)[i];
        if (compare(item, key) == 0) return item;
    }
    return nullptr;
}

template <class T>
void TDPtrList<T>::QuickSort(int (*compare)(const T*, const T*)) {
    const int n = count_;
    for (int pass = 0; pass + 1 < n; ++pass)
        for (int j = 0; j + 1 < n - pass; ++j) {
            T* a = (*this)[j];
            Node* node_a = cur_;
            T* b = (*this)[j + 1];
            Node* node_b = cur_;
            if (compare(a, b) > 0) {
                node_a->item = b;
                node_b->item = a;
            }
        }
}

template <class T>
void TDPtrList<T>::CopyTo(TDPtrList<double>& target)
    requires std::same_as<T, double>
{
    // clang 14 compiles constrained members in explicit instantiations of other element types too,
    // so the body is discarded for them.
    if constexpr (std::same_as<T, double>) {
        for (int i = 0; i < count_; ++i) {
            const double* value = (*this)[i];
            assert(value && "CopyTo needs a value in every node");
            // Held until the target has linked it, so a failed node allocation loses nothing.
            std::unique_ptr<double> copy(new double(*value));
            target.MoveEnd();
            target.Insert(copy.get());
            copy.release();
        }
    }
}

template <class T>
class TDPtrStack : public TDPtrList<T> {
public:
    explicit TDPtrStack(int owns) : TDPtrList<T>(owns) {}

    /// The item goes on top, which is the tail.
    void Push(T* item) {
        this->MoveEnd();
        this->Insert(item);
    }
    /// Takes the top item out without destroying it; the caller owns it. Null on an empty stack.
    T* Pop() {
        T* item = this->Tail();
        if (auto* top = this->tail_node()) top->item = nullptr;
        if (this->Length() != 0) this->Remove(this->Length() - 1);
        return item;
    }
    T* Top() { return this->Tail(); }
};
