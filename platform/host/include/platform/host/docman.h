#pragma once
// The document manager of the headless host: one document, the working drawing. Document locks
// are counted (the host runs one command at a time, so a lock never waits); resource handles
// pushed here make a module's dialogs and strings current (see ui::ResourceScope).
#include "platform/host/acstatus.h"
#include "platform/host/resbuf.h"

class AcDbDatabase;
class AcDbObjectId;
class AcEdInputPointManager;
struct HINSTANCE_tag;

namespace AcAp {
enum DocLockMode {
    kNone = 0x00,
    kAutoWrite = 0x01,
    kNotLocked = 0x02,
    kWrite = 0x04,
    kProtectedAutoWrite = 0x14,
    kRead = 0x20,
    kXWrite = 0x40,
};
}  // namespace AcAp

class AcApDocument {
public:
    AcDbDatabase* database() const;
    /// The drawing's file name (empty for a new drawing).
    const ACHAR* fileName() const;
    const ACHAR* docTitle() const;
    AcAp::DocLockMode lockMode(bool bIncludeMyLocks = false) const;
    AcEdInputPointManager* inputPointManager();
    /// Our own: the number of locks held.
    int host_lock_count() const { return locks_; }

private:
    friend class AcApDocManager;
    int locks_ = 0;
    AcAp::DocLockMode mode_ = AcAp::kNone;
};

/// Told of the document manager's events. The headless host has one document: it is created
/// (and then activated) when cadhost has opened its drawing and the plug-ins got it, and it is to be
/// destroyed when cadhost closes that drawing at the end of the session, before plug-ins unload.
class AcApDocManagerReactor {
public:
    virtual ~AcApDocManagerReactor() = default;
    virtual void documentCreated(AcApDocument* doc) { (void)doc; }
    virtual void documentToBeDestroyed(AcApDocument* doc) { (void)doc; }
    virtual void documentActivated(AcApDocument* doc) { (void)doc; }
};

class AcApDocManager {
public:
    /// Adds a reactor (once); the caller keeps it and removes it before deleting it.
    void addReactor(AcApDocManagerReactor* reactor);
    void removeReactor(AcApDocManagerReactor* reactor);
    AcApDocument* curDocument() const;
    AcApDocument* mdiActiveDocument() const { return curDocument(); }
    AcApDocument* document(const AcDbDatabase* db) const;
    int documentCount() const;
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                   const ACHAR* globalCmdName = nullptr,
                                   const ACHAR* localCmdName = nullptr, bool prompt = true);
    /// eNotApplicable when the document holds no lock.
    Acad::ErrorStatus unlockDocument(AcApDocument* doc);
    /// Makes the resources of module `h` current; pops restore the previous module.
    void pushResourceHandle(HINSTANCE_tag* h);
    void pushAcadResourceHandle();
    void popResourceHandle();
    /// Runs text as typed at the command line after the current command (as acedPostCommand).
    Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate = true,
                                          bool bWrapUpInactiveDoc = false, bool bEchoString = true);
};
AcApDocManager* acDocManagerPtr();
#define acDocManager (acDocManagerPtr())

/// The document of the working drawing.
AcApDocument* curDoc();

namespace platform::host {
/// Tells the reactors that the working drawing's document was created, then that it is active.
void notify_document_created();
/// Tells the reactors that the working drawing's document is about to close (it still counts).
void notify_document_to_be_destroyed();
}  // namespace platform::host

/// A document lock for one scope.
class AcAxDocLock {
public:
    enum DocLockType { kNormal = 0, kCurDocSwitch = 1 };
    explicit AcAxDocLock(AcAp::DocLockMode mode = AcAp::kWrite);
    /// Locks the document of the object's drawing for writing. eNullObjectId for the null id,
    /// eUnknownHandle for an id whose object is gone; a drawing without a document (one opened
    /// beside the working drawing) needs no lock, and the status is eOk.
    explicit AcAxDocLock(const AcDbObjectId& objectId, DocLockType type = kNormal);
    ~AcAxDocLock();
    AcAxDocLock(const AcAxDocLock&) = delete;
    AcAxDocLock& operator=(const AcAxDocLock&) = delete;
    Acad::ErrorStatus lockStatus() const { return status_; }

private:
    AcApDocument* doc_;
    Acad::ErrorStatus status_;
};
