#pragma once
// COleDispatchDriver: the base of automation wrappers. It holds one reference to an object's
// IDispatch, releases it when destroyed, and copies or assignments share (rebind to) the other
// wrapper's object. Wrappers call their object's members; the calls themselves are the
// wrapper's concern.
#include "platform/com/com.h"

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    /// Takes over `dispatch` (the reference a getter returned); `auto_release` false borrows it.
    explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL auto_release = TRUE)
        : m_lpDispatch(dispatch), m_bAutoRelease(auto_release) {}
    COleDispatchDriver(const COleDispatchDriver& other) : m_lpDispatch(other.m_lpDispatch) {
        if (m_lpDispatch) m_lpDispatch->AddRef();
    }
    COleDispatchDriver& operator=(const COleDispatchDriver& other) {
        if (this != &other) {
            if (other.m_lpDispatch) other.m_lpDispatch->AddRef();
            ReleaseDispatch();
            m_lpDispatch = other.m_lpDispatch;
            m_bAutoRelease = TRUE;
        }
        return *this;
    }
    virtual ~COleDispatchDriver() { ReleaseDispatch(); }

    void AttachDispatch(LPDISPATCH dispatch, BOOL auto_release = TRUE) {
        ReleaseDispatch();
        m_lpDispatch = dispatch;
        m_bAutoRelease = auto_release;
    }
    /// Hands the reference over; the wrapper is then empty.
    LPDISPATCH DetachDispatch() {
        LPDISPATCH d = m_lpDispatch;
        m_lpDispatch = nullptr;
        return d;
    }
    void ReleaseDispatch() {
        if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
        m_lpDispatch = nullptr;
    }

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};
