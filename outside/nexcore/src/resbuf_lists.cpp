// Result-buffer owners.
#include "nexcore/resbuf_lists.h"

namespace {
// A fresh single buffer of type `code` from the host allocator.
resbuf* make(short code) { return acutNewRb(code); }

void set_point(resbuf* rb, const AcGePoint3d& p) {
    rb->resval.rpoint[0] = p.x;
    rb->resval.rpoint[1] = p.y;
    rb->resval.rpoint[2] = p.z;
}

// Writes into the union member matching the code's value kind, and into a short otherwise. A short
// truncates values beyond its range: 70000 is stored as 4464.
void set_int(resbuf* rb, int value) {
    if (host_value_kind(rb->restype) == HostValueKind::Long) rb->resval.rlong = value;
    else if (host_value_kind(rb->restype) == HostValueKind::Int64) rb->resval.mnInt64 = value;
    else rb->resval.rint = static_cast<short>(value);
}
}  // namespace

// Each TGroups owns one buffer of the given code, filled by the overload's value type.
TGroups::TGroups(int value, short code) : rb_(make(code)) { set_int(rb_, value); }
TGroups::TGroups(double value, short code) : rb_(make(code)) { rb_->resval.rreal = value; }
// Null text is stored as an empty string.
TGroups::TGroups(const wchar_t* text, short code) : rb_(make(code)) { host_set_rb_string(rb_, text ? text : L""); }
TGroups::TGroups(const AcGePoint3d& point, short code) : rb_(make(code)) { set_point(rb_, point); }

// Takes over the other chain and releases the current one through Reset. Self-assignment changes
// nothing.
TRBList& TRBList::operator=(TRBList&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

void TRBList::Reset(resbuf* chain) {
    // Passing the chain already held is skipped, since releasing it would leave head_ pointing at
    // freed buffers.
    if (chain == head_) return;
    acutRelRb(head_);
    head_ = chain;
}

// Ownership passes to the caller, who must release the chain.
resbuf* TRBList::Release() {
    resbuf* chain = head_;
    head_ = nullptr;
    return chain;
}

// The whole chain is linked after the last buffer and becomes owned by this list. Every call walks
// to the tail, so n appends cost O(n²).
TRBList& TRBList::Append(resbuf* chain) {
    if (!chain) return *this;
    if (!head_) { head_ = chain; return *this; }
    resbuf* tail = head_;
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = chain;
    return *this;
}

TRBList& TRBList::Append(short code, const wchar_t* text) {
    resbuf* rb = make(code);
    host_set_rb_string(rb, text ? text : L"");
    return Append(rb);
}

TRBList& TRBList::Append(short code, int value) {
    resbuf* rb = make(code);
    set_int(rb, value);
    return Append(rb);
}

TRBList& TRBList::Append(short code, double value) {
    resbuf* rb = make(code);
    rb->resval.rreal = value;
    return Append(rb);
}

TRBList& TRBList::Append(short code, const AcGePoint3d& point) {
    resbuf* rb = make(code);
    set_point(rb, point);
    return Append(rb);
}

int TRBList::Length() const {
    int n = 0;
    for (resbuf* rb = head_; rb; rb = rb->rbnext) ++n;
    return n;
}

resbuf* TRBList::Find(short code, resbuf* from) const {
    // Starts at `from` when given. Passing a found buffer's rbnext continues the search after it.
    for (resbuf* rb = from ? from : head_; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

// The same join as Append, without any ownership. A null head returns `tail` as the list.
resbuf* VskExport::LinkResbufList(resbuf* head, resbuf* tail) {
    if (!head) return tail;
    resbuf* last = head;
    while (last->rbnext) last = last->rbnext;
    last->rbnext = tail;
    return head;
}
