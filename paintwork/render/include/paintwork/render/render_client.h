#pragma once
// The client of the render module: binds the module's entry point, turns request records into
// result-buffer lists, checks every value before anything is sent and writes answers back into the
// record. Every definition, reading, attachment, detachment and query of a render material goes
// through here. It keeps no state but the bound entry; it runs on the host's main thread.
#include "platform/host/render_api.h"

/// Results of the dispatchers besides 0 (success) and the module's own codes.
inline constexpr int kRenderBadType = 2;        // request type out of range
inline constexpr int kRenderBadFlags = 3;       // flags the request does not allow
inline constexpr int kRenderMissing = 4;        // a required field is missing
inline constexpr int kRenderBadValue = 5;       // a value out of range, an invalid colour or map
inline constexpr int kRenderBadText = 6;        // an empty name, an occupied second text, a bad switch
inline constexpr int kRenderNoLibrary = 25;     // no entry could be bound
/// What callers print when InitRenderApi fails.
inline constexpr const ACHAR* kRenderInitFailed = L"Library initialization failed.\n";

/// Binds the entry: when the service "RENDER_SERVICES" is registered, or the render module loads
/// on request, the entry is looked up in it. 0 when an entry is bound, else 25. When the service
/// is gone and cannot be loaded again, the entry is dropped rather than kept pointing into a module
/// that was unloaded.
int InitRenderApi();
/// Operation 19: begins a series of requests (once after InitRenderApi in every command).
void BeginRenderRequests();
/// Calls the bound entry: 0 or the module's error code (25 without an entry).
int CallRenderApi(int operation, resbuf* request, resbuf** answer);
/// Sends one material request by its request type (0..10); see the result constants above. The
/// flags word is overwritten with the missing or offending bits on failure and with what the
/// answer filled in on success. A request that fails its checks sends nothing.
int SendRenderRequest(AvRmatParam* param);
/// The module's text for an error code (operation 17), as a C-heap copy the caller frees; null
/// when the module has none.
ACHAR* GetRenderErrorText(int code);
/// Attaches the record's material to `layer`: the record's layer name becomes a copy of it, the
/// request type 3, and 0x8010 is added to the flags word. 1 on success, else 0.
int AttachMaterialByLayer(AvRmatParam* param, const ACHAR* layer);

namespace paintwork::render {

/// Builds a request list from (type, pointer to the value) pairs ended by 0. Texts (RTSTR) are
/// copied; reals, angles and orientations copy 8 bytes, entity and selection-set names a whole
/// ads_name, points 24 bytes, shorts 2, longs 4. RTNIL, RTVOID and RTT (value -1) and RTLE,
/// RTDOTE and RTDXF0 (no value) take no pointer. RTLB takes an already built chain (may be null): it is linked in
/// after the list begin and closed by a list end, so nested lists are built inside out. Null for a
/// type the host does not know (whatever was built, the nested chains included, is freed).
resbuf* build_request_list(int type, ...);

/// What every command and LISP function that sends requests does first: binds the entry and
/// begins a series of requests. Without an entry it prints "Library initialization failed.\n" on
/// the command line and answers false.
bool open_render_api();

/// The bound entry (null before a binding).
AvApiEntryPointFn bound_render_entry();
/// Puts `entry` in place of the bound entry (null: none) and returns the one bound before; tests
/// wrap the module's entry with it to make chosen requests fail.
AvApiEntryPointFn replace_render_entry(AvApiEntryPointFn entry);

}  // namespace paintwork::render
