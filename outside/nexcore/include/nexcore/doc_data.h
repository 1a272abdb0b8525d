#pragma once
// The kernel's data kept for each open drawing, apart from what the drawing files: switches that
// commands set for their duration and values that tools remember between runs in that drawing.

/// One drawing's record. New fields come with the tools that keep them.
class VeskoPerDocData {
public:
    /// The drawing's flag byte (0 unless set). The render bars precede the text they post to the
    /// command line with an escape while it is set.
    unsigned char GetFlagByte() const { return m_cFlag; }
    void SetFlagByte(unsigned char value) { m_cFlag = value; }

    /// Non-zero while a query that follows the cursor runs in the drawing.
    int GetQueryInfoSwitch() const { return m_nQueryInfo; }
    void SetQueryInfoSwitch(int value) { m_nQueryInfo = value; }

    /// The shortest wall that drawing tools make: 20 drawing units of a millimetre drawing (0.02 in a
    /// metre drawing) until set. Values not above 0 bring the default back.
    double GetMinWallLength() const;
    void SetMinWallLength(double length) { m_dMinWallLength = length; }
    /// The side widths of new walls: side 0 right of the base line, 1 left of it (100 each until
    /// set); other sides give 0 and set nothing.
    double GetNewWallWidth(int side) const { return side == 0 || side == 1 ? m_dNewWallWidth[side] : 0.0; }
    void SetNewWallWidth(int side, double width) {
        if (side == 0 || side == 1) m_dNewWallWidth[side] = width;
    }

private:
    int m_nQueryInfo = 0;
    unsigned char m_cFlag = 0;
    double m_dMinWallLength = 0;   // 0: the default of the drawing's unit
    double m_dNewWallWidth[2] = {100, 100};
};

/// The record of the current drawing (VskGeLib::g_pCurrentDb, else the host's working database),
/// made on first use; null without a drawing. It lives as long as that drawing.
VeskoPerDocData* GetCurDocData();
