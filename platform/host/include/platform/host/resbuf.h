#pragma once
// Result buffers: the host's linked lists of typed values, used for extended data, filters,
// command arguments and DXF group access. Strings are wide and owned by the buffer.
#include "platform/host/acstatus.h"
#include "platform/host/gegeom.h"

#include <cstdint>

typedef wchar_t ACHAR;
typedef std::intptr_t ads_name[2];

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    ACHAR* rstring;
    ads_name rlname;
    std::int32_t rlong;
    std::int64_t mnInt64;
    ads_binary rbinary;
    unsigned char ihandle[8];
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

/// The kind of value a group code (DXF or RT*) carries in a result buffer.
enum class HostValueKind { None, String, Point, Real, Short, Long, Int64, Ename, Binary };

/// Value kind of `code`: DXF group codes by their ranges, RT* codes by their meaning. Codes with no
/// value (RTLB, RTLE, RTNIL, RTT, RTDOTE, RTVOID, unknown codes) give None.
HostValueKind host_value_kind(int code);

/// A new buffer of type `type`, zeroed, with rbnext null. The caller frees it with acutRelRb.
resbuf* acutNewRb(int type);
/// Frees a whole chain, its strings and binary chunks included. Null is allowed.
int acutRelRb(resbuf* rb);
/// Builds a chain from (code, value) pairs ended by 0. Values by kind: strings `const ACHAR*`,
/// reals `double`, points `const ads_real*`, shorts `int`, longs `std::int32_t`, enames
/// `const std::intptr_t*`; RTDXF0 stands for group 0. Returns null on an unknown code.
resbuf* acutBuildList(int rtype, ...);
/// A deep copy of one buffer (not its successors).
resbuf* host_copy_rb(const resbuf* rb);
/// A deep copy of a whole chain.
resbuf* host_copy_chain(const resbuf* rb);
/// Replaces the string of a string buffer (copied).
void host_set_rb_string(resbuf* rb, const ACHAR* text);
/// Frees memory that host functions handed out with the C allocator (strings from textString...).
void acutDelBuffer(ACHAR*& buffer);
void acdbFree(void* p);
/// A heap copy of `text` that acdbFree / acutDelBuffer release.
ACHAR* host_strdup(const ACHAR* text);
