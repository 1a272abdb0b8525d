// Editing the items of "_INSOLAR" extended data.
#include "insolar_items.h"

#include "nexcore/drawing.h"
#include "nexcore/resbuf_lists.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"

namespace insolar::analysis {

// The constructor splits the object's "_INSOLAR" chain into separate items. If there is no object
// or no data, the list stays empty and present() stays false. xData returns a copy that this
// constructor now owns.
InsolarItems::InsolarItems(const AcDbObject* object) {
    resbuf* chain = object ? object->xData(kInsolarApp) : nullptr;
    if (!chain) return;
    present_ = true;
    // Each buffer is cut off the chain as it is taken, so each stored item can be freed on its
    // own. For example, a chain of application, name and group gives the items {name, group}.
    for (resbuf* p = chain->rbnext; p;) {
        resbuf* next = p->rbnext;
        p->rbnext = nullptr;
        items_.push_back(p);
        p = next;
    }
    // Detaching the items first means the release frees only the application buffer and the taken
    // items stay alive.
    chain->rbnext = nullptr;
    acutRelRb(chain);
}

InsolarItems::~InsolarItems() { clear(); }

// An index outside the list gives 0, so is_string is false there and nothing past the vector is
// read.
int InsolarItems::code(int i) const { return i >= 0 && i < size() ? items_[i]->restype : 0; }

void InsolarItems::clear() {
    for (resbuf* rb : items_) acutRelRb(rb);
    items_.clear();
}

// Pads with empty text items until there are `i` of them. For example, setting item 3 of a
// two-item record first adds an empty text at index 2.
void InsolarItems::fill_to(int i) {
    while (size() < i) items_.push_back(TRBList().Append(1000, L"").Release());
}

// Takes ownership of `item`. The buffer it replaces is freed; at i == size() after padding, the
// item is appended.
void InsolarItems::replace(int i, resbuf* item) {
    fill_to(i);
    if (i < size()) {
        acutRelRb(items_[i]);
        items_[i] = item;
    } else {
        items_.push_back(item);
    }
}

void InsolarItems::set_string(int i, const wchar_t* text) { replace(i, TRBList().Append(1000, text ? text : L"").Release()); }

void InsolarItems::set_short(int i, int value) { replace(i, TRBList().Append(1070, value).Release()); }

int InsolarItems::write(AcDbObject* object) const {
    // The host refuses extended data under an application name that is not registered.
    acdbRegApp(kInsolarApp);
    TRBList head;
    head.Append(1001, kInsolarApp);
    // Link the items behind the application item for the call only: they stay this object's.
    resbuf* tail = head.get();
    for (resbuf* rb : items_) {
        tail->rbnext = rb;
        tail = rb;
    }
    Acad::ErrorStatus es = object->setXData(head.get());
    // Unlinking again keeps each item a single buffer, so clear() frees each one once and `head`
    // frees only its own buffer.
    for (resbuf* rb : items_) rb->rbnext = nullptr;
    head.get()->rbnext = nullptr;
    return es == Acad::eOk ? RTNORM : RTERROR;
}

resbuf* sun_window_filter() {
    TRBList f;
    f.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD,_SUNPT");
    return f.Release();
}

}  // namespace insolar::analysis
