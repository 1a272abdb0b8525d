#pragma once
// The building-services entities of mepcore: cable-tray runs and fittings, supports, tray labels,
// and the HVAC ducts, fittings, equipment and duct dimensions. Each keeps its data as named values
// (named_value.h) besides its print scale and layout rotation, files them to DXF and draws a
// simple plan of itself.
#include "mepcore/named_value.h"
#include "nexcore/entity_base.h"

#include <string>
#include <vector>

/// Base of the building-services entities: the named values and the layout rotation.
class TDbMepEntity : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbMepEntity);

    /// See TNamedValueStore::Get; the entity must be open (for read at least).
    int GetNamedValue(const char* key, TNamedValue& rec) const;
    /// See TNamedValueStore::Set; refused (0) unless the entity is open for write.
    int SetNamedValue(const char* key, const TNamedValue& rec);

    // Typed shorthands over the store, for drawing and for callers of our own.
    int GetInt(const char* key, int fallback = 0) const;
    double GetReal(const char* key, double fallback = 0) const;
    /// Point or vector; false (and `out` untouched) when the key holds neither.
    bool GetPoint(const char* key, AcGePoint3d& out) const;
    std::wstring GetText(const char* key) const;
    int SetInt(const char* key, int v);
    int SetReal(const char* key, double v);
    int SetPoint(const char* key, const AcGePoint3d& p, bool vector = false);
    int SetText(const char* key, const char* ansi);
    int SetId(const char* key, AcDbObjectId id);

    /// Layout rotation in radians.
    double GetLRotation() const { return lrotation_; }
    void SetLRotation(double radians);
    void SetPScale(double scale);

    const TNamedValueStore& Store() const { return store_; }

    /// The named values holding the entity's connection points (ports); the entity joined at
    /// port KEY is the object id under "Link:KEY".
    virtual std::vector<std::string> PortKeys() const { return {}; }
    /// Moves the port lying at `from` (within 1e-6) to `to`, keeping its kind; true when one did.
    bool MovePortAt(const AcGePoint3d& from, const AcGePoint3d& to);
    /// The entity joined at port `key` (null when none).
    AcDbObjectId JoinedAt(const std::string& key) const;
    /// Queues a move from `oldPt` to `newPt` for the entity joined at the port that lies at
    /// `oldPt`; the port's key in `port` when one lies there. 1 when a port lies there, else 0.
    int QueueJoinedMove(const AcGePoint3d& oldPt, const AcGePoint3d& newPt, std::string* port = nullptr);

protected:
    void FileFields(TFieldStream& s) override;
    /// Fields of a derived class after the named values.
    virtual void FileOwnFields(TFieldStream&) {}
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
    /// A small cross where nothing else can be drawn, so that the entity is never invisible.
    static void DrawMarker(QVGiDrawStreamBase& s, const AcGePoint3d& at, double size);
    /// A run from "Start" to "End", as wide as the real under `widthKey`, with its centre line
    /// when "HasCenLine" is set; false (nothing drawn) without both ends.
    bool DrawRun(QVGiDrawStreamBase& s, const char* widthKey, double defaultWidth) const;
    /// The first of `keys` that holds a point, else the origin.
    AcGePoint3d AnchorOf(std::initializer_list<const char*> keys) const;

private:
    TNamedValueStore store_;
    double lrotation_ = 0;
};

/// A cable-tray run (or cable trench when "EAppType" is 3) from "Start" to "End", "B" wide.
/// Its ports are "Start" and "End"; the entity joined at a port is the object id under
/// "Link:Start" or "Link:End".
class TDbECabletry : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbECabletry);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    /// Queues a move from `oldPt` to `newPt` for the entity joined at the port that lies at
    /// `oldPt` (the caller writes the port itself). 1 when a port lies there, else 0.
    int MoveInterface(const AcGePoint3d& oldPt, const AcGePoint3d& newPt);
    /// Brings what the entity shows up to date with its named values.
    void Recompute();
    std::vector<std::string> PortKeys() const override { return {"Start", "End"}; }

protected:
    const wchar_t* SubclassName() const override { return L"TDbECabletry"; }
};

/// Read-only view of a fitting's shape values ("Runtime", "L", "L1", "L2", "B", "MajBr",
/// "MinBr", "Mndir", "Normal"), over its named values.
class TDbXDataMap {
public:
    explicit TDbXDataMap(const TDbMepEntity& owner) : owner_(&owner) {}
    /// Non-zero when `key` holds a number (an integer, or a real cut toward zero); `out` is left
    /// as it was otherwise. Likewise for the other two forms.
    int GetAt(const char* key, int& out) const;
    int GetAt(const char* key, double& out) const;
    /// A vector or a point taken as one.
    int GetAt(const char* key, AcGeVector3d& out) const;

private:
    const TDbMepEntity* owner_;
};

/// A tray fitting about "Mid"; "Runtime" gives its kind: 2 elbow, 4 reducer, 5 tee, 7 cross,
/// 10 offset bend. A reducer's ports are "Start" and "End"; an elbow's, tee's or cross's are
/// "Port1" to "Port4" (as many as it has branches), the entity joined there under "Link:Port1"
/// and so on.
class TDbEFitting : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbEFitting);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    std::vector<std::string> PortKeys() const override;
    /// Moves the port lying at `oldPt` to `newPt` and queues the move for the entity joined
    /// there. 1 when a port lies there, else 0 (nothing changes).
    int MoveInterface(const AcGePoint3d& oldPt, const AcGePoint3d& newPt);
    /// Brings what the fitting shows up to date with its named values.
    void Recompute();
    /// Before an elbow's ports move: an elbow that holds no ports yet gets them where its centre,
    /// branches and lengths put them ("Mid" ∓ (L − B/2)·branch), so that the moves find them.
    void PrepareElbowMove();
    TDbXDataMap GetDataMap() const { return TDbXDataMap(*this); }

protected:
    const wchar_t* SubclassName() const override { return L"TDbEFitting"; }
};

/// A support: hanger, wall bracket or equipment, its arm from "Start" to "End".
class TDbEEquipment : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbEEquipment);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;

protected:
    const wchar_t* SubclassName() const override { return L"TDbEEquipment"; }
};

/// A tray label: the text of "No" (else "Type") at "Start", in its own height and text style.
class TDbCableDim : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbCableDim);
    double GetTextHeight() const { return textHeight_; }
    /// Heights that are not positive and finite are refused (eInvalidInput, nothing changed).
    Acad::ErrorStatus SetTextHeight(double height);
    /// The text style record of the label's database (the working database when it has none);
    /// null when the style is not there.
    AcDbObjectId GetTextStyle() const;
    /// Takes the style's name; Acad::eInvalidInput when `style` is no text style record.
    Acad::ErrorStatus SetTextStyle(AcDbObjectId style);
    /// Updates the shown text after named values, height or style changed.
    void Recompute();
    const std::wstring& ShownText() const { return shown_; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;

protected:
    const wchar_t* SubclassName() const override { return L"TDbCableDim"; }
    void FileFields(TFieldStream& s) override;
    void FileOwnFields(TFieldStream& s) override;

private:
    /// "No", else "Type".
    std::wstring LabelText() const;

    double textHeight_ = 3.5;
    std::wstring styleName_ = L"Standard";
    std::wstring shown_;
};

/// Base of the HVAC duct, fitting and equipment entities: a generic HVAC object with ports.
class TDbInterfacesObj : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbInterfacesObj);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;

    /// How the entity presents `key` to a property palette (see TNamedValueInfo): 1 with the
    /// flags, list and value filled for a key it describes, 0 (info untouched) for any other.
    /// Every HVAC object describes "Single" (list 双线 0, 单线 1), "HasCenLine" (否 0, 是 1) and
    /// "El", editable, and "Runtime" and "Normal", read only. A write of "El" is taken over: the
    /// entity keeps the elevation and brings every point it holds to that height.
    /// The duct, fitting and equipment describe more keys (below). Open for read at least;
    /// a value is taken over only while the entity is open for write.
    virtual int GetNamedValueInfo(const char* key, TNamedValueInfo& info);

protected:
    const wchar_t* SubclassName() const override { return L"TDbInterfacesObj"; }
};

/// A duct from "Start" to "End", "R2" wide. Besides the shared keys it describes "Start" and
/// "End", "I0" (矩形 0, 圆形 1), "R2", "R3" and "S2" (镀锌钢板 0, 不锈钢板 1, 玻璃钢 2), editable,
/// and "R28", "IdCNT1" and "IdCNT2", read only. It supplies "R28" as the distance from "Start" to
/// "End" when it holds both, and takes over a write of "S2" that is a list cookie in decimal
/// ("1"), keeping that material's name instead.
class TDbHvacDuct : public TDbInterfacesObj {
public:
    ACRX_DECLARE_MEMBERS(TDbHvacDuct);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    int GetNamedValueInfo(const char* key, TNamedValueInfo& info) override;

protected:
    const wchar_t* SubclassName() const override { return L"TDbHvacDuct"; }
};

/// A duct fitting about "Mid". Besides the shared keys it describes "Mid", "R2", "R21" and "I4"
/// (圆弧 0, 直角 1), editable, and the host's colour "0x500", shown but read only: a fitting
/// takes the colour of the ducts it joins.
class TDbHvacFitting : public TDbInterfacesObj {
public:
    ACRX_DECLARE_MEMBERS(TDbHvacFitting);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    int GetNamedValueInfo(const char* key, TNamedValueInfo& info) override;

protected:
    const wchar_t* SubclassName() const override { return L"TDbHvacFitting"; }
};

/// A piece of HVAC equipment at "Pt6" (its base point), "R2" wide and "R28" long. Besides the
/// shared keys it describes "Pt6", "Vt6", "R2", "R28", "R29", "R30", "S4", "S5" and "S10",
/// all editable.
class TDbHvacEquipment : public TDbInterfacesObj {
public:
    ACRX_DECLARE_MEMBERS(TDbHvacEquipment);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    int GetNamedValueInfo(const char* key, TNamedValueInfo& info) override;

protected:
    const wchar_t* SubclassName() const override { return L"TDbHvacEquipment"; }
};

/// A duct dimension: the text "S7" (else "S1") at "Pt9", "R24" high. For a property palette
/// (as TDbInterfacesObj::GetNamedValueInfo) it describes "Pt9", "Pt7", "S7", "R24", "R25" and
/// "I9" (无 0, 圆点 1, 斜线 2), editable, and "Id1", read only.
class TDbHvacDimension : public TDbMepEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbHvacDimension);
    int OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const override;
    virtual int GetNamedValueInfo(const char* key, TNamedValueInfo& info);

protected:
    const wchar_t* SubclassName() const override { return L"TDbHvacDimension"; }
};

/// A scope around the port moves of an elbow, tee or cross. The moves are queued and handed on
/// by PickInterfaceModifyMsgs whether or not one lives; it keeps no state.
class TInterface {
public:
    TInterface() = default;
    TInterface(const TInterface&) = delete;
    TInterface& operator=(const TInterface&) = delete;
};

/// The port moves queued by MoveInterface since the last PickInterfaceModifyMsgs.
class TInterfaceModifyMsgs {
public:
    TInterfaceModifyMsgs() = default;
    /// How many joined entities the last pick moved.
    int MovedCount() const { return moved_; }

private:
    friend int PickInterfaceModifyMsgs(TInterfaceModifyMsgs& msgs, AcDbDatabase* db);
    int moved_ = 0;
};

/// Applies the queued port moves to the joined entities of `db` (null: the current drawing):
/// each joined entity's port at the old point goes to the new one. A joined entity that is
/// erased, missing, of another drawing or open elsewhere is skipped. Empties the queue; returns
/// the number of entities moved.
int PickInterfaceModifyMsgs(TInterfaceModifyMsgs& msgs, AcDbDatabase* db);

namespace mepcore {
/// Registers the entity classes with the host; repeated calls do nothing more. Returns 1.
int RegisterEntityClasses();
}  // namespace mepcore
