// MNG animations (and JNG pictures) through libmng: the first frame, drawn onto a canvas of the
// header's size. libmng drives everything by callbacks; display stops at the first frame's timer.
#include "image_kit_internal.h"
#include "platform/media/image_kit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <libmng.h>

namespace platform::media::kit {
namespace {

// State the libmng callbacks share through the handle's user data; header_proc creates the canvas,
// and failure keeps the first message written.
struct Session {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
    Raster canvas;
    std::string failure;
};

Session& session(mng_handle h) { return *static_cast<Session*>(mng_get_userdata(h)); }

// Hands libmng zero-filled memory.
mng_ptr MNG_DECL alloc_proc(mng_size_t size) { return std::calloc(1, size); }
void MNG_DECL free_proc(mng_ptr p, mng_size_t) { std::free(p); }
// Nothing to open or close: the data are already in memory.
mng_bool MNG_DECL open_proc(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL close_proc(mng_handle) { return MNG_TRUE; }

// Copies what remains, possibly nothing, and reports the count through read while still answering
// true.
mng_bool MNG_DECL read_proc(mng_handle h, mng_ptr buf, mng_uint32 size, mng_uint32p read) {
    Session& s = session(h);
    const std::size_t n = std::min<std::size_t>(size, s.bytes.size() - std::min(s.at, s.bytes.size()));
    std::memcpy(buf, s.bytes.data() + s.at, n);
    s.at += n;
    *read = static_cast<mng_uint32>(n);
    return MNG_TRUE;
}

// Checks the claimed size before allocating; answering false stops reading with the failure text
// already set.
mng_bool MNG_DECL header_proc(mng_handle h, mng_uint32 width, mng_uint32 height) {
    Session& s = session(h);
    if (auto ok = check_size("MNG", width, height, s.bytes.size()); !ok) {
        s.failure = ok.error().message;
        return MNG_FALSE;
    }
    s.canvas = make_raster(static_cast<int>(width), static_cast<int>(height), 3);
    // BGR8 matches the three-channel raster rows handed out by line_proc.
    return mng_set_canvasstyle(h, MNG_CANVAS_BGR8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

// Rows outside the canvas get no pointer.
mng_ptr MNG_DECL line_proc(mng_handle h, mng_uint32 line) {
    Session& s = session(h);
    if (line >= static_cast<mng_uint32>(s.canvas.height)) return nullptr;
    return s.canvas.row(static_cast<int>(line));
}

mng_bool MNG_DECL refresh_proc(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }
// The clock never advances, so display stops at the first timer wait after the first frame.
mng_uint32 MNG_DECL tick_proc(mng_handle) { return 0; }
mng_bool MNG_DECL timer_proc(mng_handle, mng_uint32) { return MNG_TRUE; }
// Keeps only the first error, with its text or else its code, and answers false.
mng_bool MNG_DECL error_proc(mng_handle h, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar text) {
    Session& s = session(h);
    if (s.failure.empty()) s.failure = std::string("MNG: ") + (text ? text : "error ") + (text ? "" : std::to_string(code));
    return MNG_FALSE;
}

}  // namespace

Result<Raster> decode_mng(std::span<const unsigned char> file) {
    Session s{file, 0, {}, {}};
    // The handle points at s, so s must stay alive until mng_cleanup.
    mng_handle h = mng_initialize(&s, alloc_proc, free_proc, MNG_NULL);
    if (!h) return fail("MNG: out of memory");
    mng_setcb_errorproc(h, error_proc);
    mng_setcb_openstream(h, open_proc);
    mng_setcb_closestream(h, close_proc);
    mng_setcb_readdata(h, read_proc);
    mng_setcb_processheader(h, header_proc);
    mng_setcb_getcanvasline(h, line_proc);
    mng_setcb_refresh(h, refresh_proc);
    mng_setcb_gettickcount(h, tick_proc);
    mng_setcb_settimer(h, timer_proc);
    mng_retcode rc = mng_read(h);
    // Display runs only when header_proc made a canvas.
    if (rc == MNG_NOERROR && s.canvas.width > 0) {
        rc = mng_display(h);
        if (rc == MNG_NEEDTIMERWAIT) rc = MNG_NOERROR;  // the first frame is on the canvas
    }
    // Cleanup comes before both returns; the canvas belongs to the Session, so it outlives the
    // handle.
    mng_cleanup(&h);
    if (rc != MNG_NOERROR || s.canvas.width == 0) {
        // Fallback message when no callback explained the failure.
        if (s.failure.empty()) s.failure = "MNG: not a readable MNG file (libmng code " + std::to_string(rc) + ")";
        return fail(s.failure);
    }
    return std::move(s.canvas);
}

}  // namespace platform::media::kit
