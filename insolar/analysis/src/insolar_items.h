#pragma once
// The items of one object's "_INSOLAR" extended data, taken apart for editing: building name,
// building group, attached window number and attached floor follow the application item in that
// order. The commands change single items and write the whole record back.
#include "platform/host/resbuf.h"

#include <vector>

class AcDbObject;

namespace insolar::analysis {

/// The application name under which building data are kept.
inline constexpr const wchar_t* kInsolarApp = L"_INSOLAR";

class InsolarItems {
public:
    /// The items of `object`'s "_INSOLAR" data after the application item; none when it has none.
    explicit InsolarItems(const AcDbObject* object);
    InsolarItems(const InsolarItems&) = delete;
    InsolarItems& operator=(const InsolarItems&) = delete;
    ~InsolarItems();

    /// True when the object had "_INSOLAR" data.
    bool present() const { return present_; }
    int size() const { return static_cast<int>(items_.size()); }
    /// The group code of item `i` (0-based: 0 is the building name), 0 past the end.
    int code(int i) const;
    bool is_string(int i) const { return code(i) == 1000; }

    /// Drops every item: the record becomes the application item alone.
    void clear();
    /// Item `i` becomes the text or 16-bit integer; past the end it is appended (after empty
    /// texts for the positions between).
    void set_string(int i, const wchar_t* text);
    void set_short(int i, int value);
    /// Writes the application item and the items as the object's "_INSOLAR" data (the object is
    /// open for write); registers the application first. The host's status.
    int write(AcDbObject* object) const;

private:
    void fill_to(int i);
    void replace(int i, resbuf* item);
    bool present_ = false;
    std::vector<resbuf*> items_;   // single buffers (rbnext null between calls), owned
};

/// A new selection filter of sunlight windows and analysis points: "_SUNWD" and "_SUNPT"
/// references on the window layer. The caller frees it (TRBList).
resbuf* sun_window_filter();

}  // namespace insolar::analysis
