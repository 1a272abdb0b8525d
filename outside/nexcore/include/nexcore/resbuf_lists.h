#pragma once
// Owners of host result-buffer chains: TGroups for one value handed to a host call, TRBList for
// filter lists, extended data and group lists. Both free their chain with acutRelRb.
#include "platform/host/resbuf.h"

/// One result buffer made from a value; its type code follows the value's kind unless given.
class TGroups {
public:
    explicit TGroups(int value, short code = RTSHORT);
    explicit TGroups(double value, short code = RTREAL);
    explicit TGroups(const wchar_t* text, short code = RTSTR);
    explicit TGroups(const AcGePoint3d& point, short code = RT3DPOINT);
    ~TGroups() { acutRelRb(rb_); }
    TGroups(const TGroups&) = delete;
    TGroups& operator=(const TGroups&) = delete;

    resbuf* get() const { return rb_; }
    operator resbuf*() const { return rb_; }

private:
    resbuf* rb_;
};

/// An owned chain of result buffers.
class TRBList {
public:
    TRBList() = default;
    /// Takes over `chain` (null allowed).
    explicit TRBList(resbuf* chain) : head_(chain) {}
    ~TRBList() { acutRelRb(head_); }
    TRBList(const TRBList&) = delete;
    TRBList& operator=(const TRBList&) = delete;
    TRBList(TRBList&& other) noexcept : head_(other.head_) { other.head_ = nullptr; }
    TRBList& operator=(TRBList&& other) noexcept;

    resbuf* get() const { return head_; }
    operator resbuf*() const { return head_; }
    int operator!() const { return head_ == nullptr; }
    /// Frees the chain and takes over `chain`.
    void Reset(resbuf* chain = nullptr);
    /// Gives the chain away; the list is empty afterwards.
    resbuf* Release();

    // Appending, each returns *this so lists read as (code, value) pairs.
    TRBList& Append(short code, const wchar_t* text);
    TRBList& Append(short code, int value);   // 16-bit codes get a short, 32-bit codes a long
    TRBList& Append(short code, double value);
    TRBList& Append(short code, const AcGePoint3d& point);
    /// Appends a chain and takes it over.
    TRBList& Append(resbuf* chain);

    int Length() const;
    /// The first buffer of type `code` at or after `from` (null: the head), or null.
    resbuf* Find(short code, resbuf* from = nullptr) const;

private:
    resbuf* head_ = nullptr;
};

namespace VskExport {
/// Joins `tail` onto the end of the chain `head` and returns the joined chain (`tail` when `head`
/// is null). The chains become one; the caller frees it once.
resbuf* LinkResbufList(resbuf* head, resbuf* tail);
}  // namespace VskExport
