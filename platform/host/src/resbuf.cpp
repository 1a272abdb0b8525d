// Result-buffer chains: allocation, release, building and copying.
#include "platform/host/resbuf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// Tells which resval member a code uses, and so which payload acutRelRb frees and host_copy_rb
// duplicates. The named RT codes are tested first; the DXF group ranges follow, so 62 is Short,
// 160 Int64 and 1071 Long.
HostValueKind host_value_kind(int code) {
    using K = HostValueKind;
    switch (code) {
    case RTREAL: case RTANG: case RTORINT: return K::Real;
    case RTPOINT: case RT3DPOINT: return K::Point;
    case RTSHORT: return K::Short;
    case RTSTR: case RTDXF0: return K::String;
    case RTENAME: case RTPICKS: return K::Ename;
    case RTLONG: return K::Long;
    case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT: case RTVOID: return K::None;
    default: break;
    }
    if (code == -1 || code == -2) return K::Ename;
    if (code == -3) return K::None;        // start of extended data in entget lists
    if (code == -4) return K::String;      // filter operator
    if (code >= 0 && code <= 9) return K::String;
    if (code >= 10 && code <= 37) return K::Point;
    if (code >= 38 && code <= 59) return K::Real;
    if (code >= 60 && code <= 79) return K::Short;
    if (code >= 90 && code <= 99) return K::Long;
    if (code == 100 || code == 101 || code == 102 || code == 105) return K::String;
    if (code >= 110 && code <= 119) return K::Point;
    if (code >= 140 && code <= 149) return K::Real;
    if (code >= 160 && code <= 169) return K::Int64;
    if (code >= 170 && code <= 179) return K::Short;
    if (code >= 210 && code <= 239) return K::Point;
    if (code >= 270 && code <= 299) return K::Short;
    if (code >= 300 && code <= 309) return K::String;
    if (code >= 310 && code <= 319) return K::Binary;
    if (code >= 320 && code <= 329) return K::String;
    if (code >= 330 && code <= 369) return K::Ename;
    if (code >= 370 && code <= 389) return K::Short;
    if (code >= 390 && code <= 399) return K::String;
    if (code >= 400 && code <= 409) return K::Short;
    if (code >= 410 && code <= 419) return K::String;
    if (code >= 420 && code <= 429) return K::Long;
    if (code >= 430 && code <= 439) return K::String;
    if (code >= 440 && code <= 459) return K::Long;
    if (code >= 460 && code <= 469) return K::Real;
    if (code >= 470 && code <= 481) return K::String;
    if (code == 999) return K::String;
    if (code >= 1000 && code <= 1003) return K::String;
    if (code == 1004) return K::Binary;
    if (code >= 1005 && code <= 1009) return K::String;
    if (code >= 1010 && code <= 1039) return K::Point;
    if (code >= 1040 && code <= 1059) return K::Real;
    if (code >= 1060 && code <= 1070) return K::Short;
    if (code == 1071) return K::Long;
    // Codes in no range, such as 80 to 89 or above 1071, carry no payload that is freed or copied.
    return K::None;
}

resbuf* acutNewRb(int type) {
    // calloc zeroes the value and rbnext, so string and buffer pointers start null and freeing
    // them before a value is set is harmless.
    auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
    if (rb) rb->restype = static_cast<short>(type);
    return rb;
}

// Walks the whole chain through rbnext, freeing each node's string or binary buffer as its code's
// kind says; a null chain is accepted and the result is always RTNORM.
int acutRelRb(resbuf* rb) {
    while (rb) {
        resbuf* next = rb->rbnext;
        switch (host_value_kind(rb->restype)) {
        case HostValueKind::String: std::free(rb->resval.rstring); break;
        case HostValueKind::Binary: std::free(rb->resval.rbinary.buf); break;
        default: break;
        }
        std::free(rb);
        rb = next;
    }
    return RTNORM;
}

ACHAR* host_strdup(const ACHAR* text) {
    if (!text) return nullptr;
    // The length includes the terminator, so the copy is terminated; a null text or failed
    // allocation gives null.
    size_t n = std::wcslen(text) + 1;
    auto* out = static_cast<ACHAR*>(std::malloc(n * sizeof(ACHAR)));
    if (out) std::wmemcpy(out, text, n);
    return out;
}

// The old string is freed before the copy replaces it, so rb's rstring must be null or owned by
// it.
void host_set_rb_string(resbuf* rb, const ACHAR* text) {
    std::free(rb->resval.rstring);
    rb->resval.rstring = host_strdup(text);
}

void acutDelBuffer(ACHAR*& buffer) { std::free(buffer); buffer = nullptr; }
void acdbFree(void* p) { std::free(p); }

// Takes code/value pairs ended by a 0 code: acutBuildList(RTSTR, L"A", RTSHORT, 5, 0) gives two
// nodes, the string copied.
resbuf* acutBuildList(int rtype, ...) {
    va_list ap;
    va_start(ap, rtype);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    bool ok = true;
    for (int code = rtype; code != 0; code = va_arg(ap, int)) {
        // RTDXF0 is stored as code 0 but its argument is read by RTDXF0's own kind, a string.
        resbuf* rb = acutNewRb(code == RTDXF0 ? 0 : code);
        if (!rb) { ok = false; break; }
        switch (host_value_kind(code)) {
        case HostValueKind::String: rb->resval.rstring = host_strdup(va_arg(ap, const ACHAR*)); break;
        case HostValueKind::Real: rb->resval.rreal = va_arg(ap, double); break;
        case HostValueKind::Point: {
            const ads_real* p = va_arg(ap, const ads_real*);
            // A null point argument gives the origin.
            for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p ? p[i] : 0.0;
            break;
        }
        // Shorts arrive promoted to int through the variadic call, so they are read as int and
        // narrowed.
        case HostValueKind::Short: rb->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case HostValueKind::Long: rb->resval.rlong = va_arg(ap, std::int32_t); break;
        case HostValueKind::Int64: rb->resval.mnInt64 = va_arg(ap, std::int64_t); break;
        case HostValueKind::Ename: {
            const std::intptr_t* n = va_arg(ap, const std::intptr_t*);
            rb->resval.rlname[0] = n ? n[0] : 0;
            rb->resval.rlname[1] = n ? n[1] : 0;
            break;
        }
        case HostValueKind::Binary: {
            const ads_binary* b = va_arg(ap, const ads_binary*);
            // A binary value is copied only when its length is positive; otherwise the node keeps
            // the zeroed null buffer and length 0.
            if (b && b->clen > 0) {
                rb->resval.rbinary.buf = static_cast<char*>(std::malloc(static_cast<size_t>(b->clen)));
                std::memcpy(rb->resval.rbinary.buf, b->buf, static_cast<size_t>(b->clen));
                rb->resval.rbinary.clen = b->clen;
            }
            break;
        }
        case HostValueKind::None:
            // Only these marker codes take no argument; any other code of no kind stops the build,
            // since its argument type cannot be known.
            if (code != RTLB && code != RTLE && code != RTDOTE && code != RTNIL && code != RTT &&
                code != RTVOID && code != -3) {
                std::free(rb);
                ok = false;
            }
            break;
        }
        if (!ok) break;
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    va_end(ap);
    // On any failure the nodes built so far are released and null returned, so the caller gets the
    // whole list or nothing.
    if (!ok) { acutRelRb(head); return nullptr; }
    return head;
}

resbuf* host_copy_rb(const resbuf* src) {
    if (!src) return nullptr;
    resbuf* rb = acutNewRb(src->restype);
    if (!rb) return nullptr;
    // The value is copied as it stands, then strings and binaries get their own buffers so the
    // copy owns everything it frees.
    rb->resval = src->resval;
    rb->rbnext = nullptr;
    switch (host_value_kind(src->restype)) {
    case HostValueKind::String: rb->resval.rstring = host_strdup(src->resval.rstring); break;
    case HostValueKind::Binary:
        if (src->resval.rbinary.clen > 0 && src->resval.rbinary.buf) {
            rb->resval.rbinary.buf = static_cast<char*>(std::malloc(static_cast<size_t>(src->resval.rbinary.clen)));
            std::memcpy(rb->resval.rbinary.buf, src->resval.rbinary.buf, static_cast<size_t>(src->resval.rbinary.clen));
        } else {
            // An empty or null-buffer binary becomes length 0 with a null buffer.
            rb->resval.rbinary = {0, nullptr};
        }
        break;
    default: break;
    }
    return rb;
}

// Copies each node in order with host_copy_rb and links the copies into a new chain; null in gives
// null out.
resbuf* host_copy_chain(const resbuf* src) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (; src; src = src->rbnext) {
        resbuf* rb = host_copy_rb(src);
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}
