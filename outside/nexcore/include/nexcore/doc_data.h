#pragma once
// The kernel's data kept for each open drawing, apart from what the drawing files: switches that
// commands set for their duration and values that tools remember between runs in that drawing.

/// One drawing's record. New fields come with the tools that keep them.
class VeskoPerDocData {
public:
    /// Non-zero while a query that follows the cursor runs in the drawing.
    int GetQueryInfoSwitch() const { return m_nQueryInfo; }
    void SetQueryInfoSwitch(int value) { m_nQueryInfo = value; }

private:
    int m_nQueryInfo = 0;
};

/// The record of the current drawing (VskGeLib::g_pCurrentDb, else the host's working database),
/// made on first use; null without a drawing. It lives as long as that drawing.
VeskoPerDocData* GetCurDocData();
