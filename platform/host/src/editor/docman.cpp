// The headless host's single document over the working drawing, its locks, its input-point
// manager and the resource-handle stack of the document manager.
#include "platform/host/docman.h"

#include "editor_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/edjig.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The one document and its input-point manager, with the drawing's path and display title; a
// single static instance serves every caller.
struct DocState {
    AcApDocument doc;
    AcEdInputPointManager points;
    std::wstring file;
    std::wstring title = L"Drawing1.dxf";
};

DocState& doc_state() {
    static DocState s;
    return s;
}

}  // namespace

namespace platform::host::editor {
/// Names the document after the drawing file (empty: a new drawing).
void set_document_file(const std::wstring& path) {
    // The title is the text after the last '/': "/tmp/a.dxf" gives "a.dxf", and "a.dxf" stays
    // whole. A backslash is not treated as a separator. An empty path brings back "Drawing1.dxf".
    doc_state().file = path;
    auto slash = path.find_last_of(L'/');
    doc_state().title = path.empty() ? L"Drawing1.dxf" : path.substr(slash == std::wstring::npos ? 0 : slash + 1);
}
const std::wstring& document_file() { return doc_state().file; }
}  // namespace platform::host::editor

AcDbDatabase* AcApDocument::database() const { return acdbHostApplicationServices()->workingDatabase(); }
const ACHAR* AcApDocument::fileName() const { return doc_state().file.c_str(); }
const ACHAR* AcApDocument::docTitle() const { return doc_state().title.c_str(); }
// While locked, this answers the mode of the outermost lock; the bool argument is ignored.
AcAp::DocLockMode AcApDocument::lockMode(bool) const { return locks_ > 0 ? mode_ : AcAp::kNone; }
AcEdInputPointManager* AcApDocument::inputPointManager() { return &doc_state().points; }

// A document exists only while there is a working database, and it is always the same object.
AcApDocument* AcApDocManager::curDocument() const {
    return acdbHostApplicationServices()->workingDatabase() ? &doc_state().doc : nullptr;
}

AcApDocument* AcApDocManager::document(const AcDbDatabase* db) const {
    return db && db == acdbHostApplicationServices()->workingDatabase() ? &doc_state().doc : nullptr;
}

int AcApDocManager::documentCount() const { return curDocument() ? 1 : 0; }

// Locks nest by count, and only the outermost lock sets the mode: kWrite then kRead keeps kWrite
// until both are unlocked. Only the single document is accepted.
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode, const ACHAR*,
                                               const ACHAR*, bool) {
    if (!doc || doc != &doc_state().doc) return Acad::eInvalidInput;
    if (doc->locks_++ == 0) doc->mode_ = mode;
    return Acad::eOk;
}

// Unlocking an unlocked document gives eNotApplicable. The mode returns to kNone when the count
// reaches zero.
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
    if (!doc || doc != &doc_state().doc) return Acad::eInvalidInput;
    if (doc->locks_ == 0) return Acad::eNotApplicable;
    if (--doc->locks_ == 0) doc->mode_ = AcAp::kNone;
    return Acad::eOk;
}

// A handle that maps to no resource module pushes the host's resources instead; each push needs a
// matching popResourceHandle.
void AcApDocManager::pushResourceHandle(HINSTANCE_tag* h) {
    ui::ResourceModule* m = ui::ResourceModule::from_handle(h);
    ui::push_resources(m ? *m : ui::host_resources());
}

void AcApDocManager::pushAcadResourceHandle() { ui::push_resources(ui::host_resources()); }

void AcApDocManager::popResourceHandle() { ui::pop_resources(); }

// The document and the three flags are ignored; the text goes to acedPostCommand.
Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument*, const ACHAR* text, bool, bool, bool) {
    return acedPostCommand(text) == RTNORM ? Acad::eOk : Acad::eInvalidInput;
}

namespace {
std::vector<AcApDocManagerReactor*>& doc_reactors() {
    static std::vector<AcApDocManagerReactor*> reactors;
    return reactors;
}

/// Calls `event` on every reactor registered when the event began and still registered when its
/// turn comes (a reactor may remove itself or another one).
template <class Event>
void tell_reactors(Event event) {
    // Iterates over a copy so that adding or removing reactors during a callback cannot disturb
    // the loop.
    const std::vector<AcApDocManagerReactor*> snapshot = doc_reactors();
    for (AcApDocManagerReactor* r : snapshot) {
        const auto& now = doc_reactors();
        if (std::find(now.begin(), now.end(), r) != now.end()) event(r);
    }
}
}  // namespace

// Null reactors and ones already registered are ignored.
void AcApDocManager::addReactor(AcApDocManagerReactor* reactor) {
    auto& reactors = doc_reactors();
    if (reactor && std::find(reactors.begin(), reactors.end(), reactor) == reactors.end()) reactors.push_back(reactor);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* reactor) {
    auto& reactors = doc_reactors();
    reactors.erase(std::remove(reactors.begin(), reactors.end(), reactor), reactors.end());
}

namespace platform::host {
// Every reactor first hears documentCreated, and then the full list hears documentActivated;
// nothing is sent when there is no document.
void notify_document_created() {
    AcApDocument* doc = curDoc();
    if (!doc) return;
    tell_reactors([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
    tell_reactors([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
}

void notify_document_to_be_destroyed() {
    AcApDocument* doc = curDoc();
    if (!doc) return;
    tell_reactors([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
}
}  // namespace platform::host

AcApDocManager* acDocManagerPtr() {
    static AcApDocManager m;
    return &m;
}

AcApDocument* curDoc() { return acDocManager->curDocument(); }

// Locks the current document; without one the status is eNotApplicable and no lock is held.
AcAxDocLock::AcAxDocLock(AcAp::DocLockMode mode) : doc_(curDoc()) {
    status_ = doc_ ? acDocManager->lockDocument(doc_, mode) : Acad::eNotApplicable;
}

// A null id gives eNullObjectId and an invalid one eUnknownHandle. An id from another database
// leaves the status eOk with no lock taken.
AcAxDocLock::AcAxDocLock(const AcDbObjectId& objectId, DocLockType) : doc_(nullptr), status_(Acad::eOk) {
    if (objectId.isNull()) {
        status_ = Acad::eNullObjectId;
        return;
    }
    if (!objectId.isValid()) {
        status_ = Acad::eUnknownHandle;
        return;
    }
    AcApDocument* doc = curDoc();
    if (!doc || doc->database() != objectId.database()) return;
    doc_ = doc;
    status_ = acDocManager->lockDocument(doc_, AcAp::kWrite);
}

// Unlocks only when the constructor took a lock, so failed or skipped locks are never released.
AcAxDocLock::~AcAxDocLock() {
    if (doc_ && status_ == Acad::eOk) acDocManager->unlockDocument(doc_);
}
