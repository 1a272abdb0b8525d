#pragma once
// The class interfaces of the MepCoreDb 1.0 type library, as C++ clients of the bridge call
// them: each extends the host's entity interface with its properties, a get before its put.
// Angles are degrees; texts are wide strings.
#include "platform/host/axobject.h"

inline constexpr IID IID_IECabletryEntity = platform::com::guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C");
inline constexpr IID IID_IEFittingEntity = platform::com::guid("8BAF4AF2-883C-406B-B5E5-99D2AAA1C6BB");
inline constexpr IID IID_IECabletrayDim = platform::com::guid("22FD9D29-B178-4634-BDCE-0544ED6AB454");
inline constexpr IID IID_IEBracketEntity = platform::com::guid("3C6E0FB3-B721-4B94-A619-25DDCBFD5717");
inline constexpr IID IID_IHvacDuctEntity = platform::com::guid("54631631-A5F3-43AF-8EF2-2AD9BCC52BDE");
inline constexpr IID IID_IHvacFittingEntity = platform::com::guid("C37DC54F-1979-494D-912C-076AA9645078");
inline constexpr IID IID_IHvacEquipmentEntity = platform::com::guid("24CBD67A-3991-4E9E-800F-C5B0B2426A29");
inline constexpr IID IID_IHvacDimensionEntity = platform::com::guid("425CED74-132B-4B31-8685-1A4055D1B8A0");

/// Print scale (DISPID 0x300) and layout rotation in degrees (0x301): the first two properties
/// of every class interface but the duct dimension's.
struct IMepScaledEntity : IAcadEntity {
    virtual HRESULT get_PScale(double* scale) = 0;
    virtual HRESULT put_PScale(double scale) = 0;
    virtual HRESULT get_LRotation(double* degrees) = 0;
    virtual HRESULT put_LRotation(double degrees) = 0;

protected:
    ~IMepScaledEntity() = default;
};

/// A cable-tray run or cable trench. Yes/no properties take and give "是" or "否"; `Style` one
/// of "槽式桥架", "盘式桥架", "梯式桥架"; elevations move the run's ends and the entities joined there.
struct IECabletryEntity : IMepScaledEntity {
    virtual HRESULT get_Width(double* v) = 0;
    virtual HRESULT put_Width(double v) = 0;
    virtual HRESULT get_Height(double* v) = 0;
    virtual HRESULT put_Height(double v) = 0;
    virtual HRESULT get_SegLen(double* v) = 0;
    virtual HRESULT put_SegLen(double v) = 0;
    virtual HRESULT get_SegShow(BSTR* v) = 0;
    virtual HRESULT put_SegShow(BSTR v) = 0;
    virtual HRESULT get_CoverOn(BSTR* v) = 0;
    virtual HRESULT put_CoverOn(BSTR v) = 0;
    virtual HRESULT get_Style(BSTR* v) = 0;
    virtual HRESULT put_Style(BSTR v) = 0;
    virtual HRESULT get_Type(BSTR* v) = 0;
    virtual HRESULT put_Type(BSTR v) = 0;
    virtual HRESULT get_StartEl(double* v) = 0;
    virtual HRESULT put_StartEl(double v) = 0;
    virtual HRESULT get_EndEl(double* v) = 0;
    virtual HRESULT put_EndEl(double v) = 0;
    virtual HRESULT get_EWeight(BSTR* v) = 0;
    virtual HRESULT put_EWeight(BSTR v) = 0;
    virtual HRESULT get_EWidth(double* v) = 0;
    virtual HRESULT put_EWidth(double v) = 0;
    virtual HRESULT get_SHELFBTW(double* v) = 0;
    virtual HRESULT put_SHELFBTW(double v) = 0;
    virtual HRESULT get_SHELFL(double* v) = 0;
    virtual HRESULT put_SHELFL(double v) = 0;
    virtual HRESULT get_CenShow(BSTR* v) = 0;
    virtual HRESULT put_CenShow(BSTR v) = 0;
    virtual HRESULT get_CWeight(BSTR* v) = 0;
    virtual HRESULT put_CWeight(BSTR v) = 0;
    virtual HRESULT get_CWidth(double* v) = 0;
    virtual HRESULT put_CWidth(double v) = 0;
    virtual HRESULT get_CnShow(BSTR* v) = 0;
    virtual HRESULT put_CnShow(BSTR v) = 0;
    virtual HRESULT get_CCableNo(BSTR* v) = 0;
    virtual HRESULT put_CCableNo(BSTR v) = 0;
    virtual HRESULT get_CnEl(double* v) = 0;
    virtual HRESULT put_CnEl(double v) = 0;

protected:
    ~IECabletryEntity() = default;
};
/// A tray fitting: elbow, reducer, tee, cross or offset bend. `Width2` and `Height2` belong to a
/// reducer; `CnEl` moves the fitting's ports and the entities joined there.
struct IEFittingEntity : IMepScaledEntity {
    virtual HRESULT get_Width(double* v) = 0;
    virtual HRESULT put_Width(double v) = 0;
    virtual HRESULT get_Width2(double* v) = 0;
    virtual HRESULT put_Width2(double v) = 0;
    virtual HRESULT get_Height(double* v) = 0;
    virtual HRESULT put_Height(double v) = 0;
    virtual HRESULT get_Height2(double* v) = 0;
    virtual HRESULT put_Height2(double v) = 0;
    virtual HRESULT get_CoverOn(BSTR* v) = 0;
    virtual HRESULT put_CoverOn(BSTR v) = 0;
    virtual HRESULT get_Style(BSTR* v) = 0;
    virtual HRESULT put_Style(BSTR v) = 0;
    virtual HRESULT get_Type(BSTR* v) = 0;
    virtual HRESULT put_Type(BSTR v) = 0;
    virtual HRESULT get_CnEl(double* v) = 0;
    virtual HRESULT put_CnEl(double v) = 0;
    virtual HRESULT get_EWeight(BSTR* v) = 0;
    virtual HRESULT put_EWeight(BSTR v) = 0;
    virtual HRESULT get_EWidth(double* v) = 0;
    virtual HRESULT put_EWidth(double v) = 0;
    virtual HRESULT get_CenShow(BSTR* v) = 0;
    virtual HRESULT put_CenShow(BSTR v) = 0;
    virtual HRESULT get_CWeight(BSTR* v) = 0;
    virtual HRESULT put_CWeight(BSTR v) = 0;
    virtual HRESULT get_CWidth(double* v) = 0;
    virtual HRESULT put_CWidth(double v) = 0;
    virtual HRESULT get_CnShow(BSTR* v) = 0;
    virtual HRESULT put_CnShow(BSTR v) = 0;

protected:
    ~IEFittingEntity() = default;
};
/// A support: hanger, wall bracket or other equipment. `Elevation` is in metres over a drawing
/// in millimetres; `SupportKind` is read only.
struct IEBracketEntity : IMepScaledEntity {
    virtual HRESULT get_SupportKind(BSTR* v) = 0;
    virtual HRESULT put_SupportKind(BSTR v) = 0;
    virtual HRESULT get_ArmType(BSTR* v) = 0;
    virtual HRESULT put_ArmType(BSTR v) = 0;
    virtual HRESULT get_ArmLength(double* v) = 0;
    virtual HRESULT put_ArmLength(double v) = 0;
    virtual HRESULT get_Elevation(double* v) = 0;
    virtual HRESULT put_Elevation(double v) = 0;
    virtual HRESULT get_DrawPedestal(BSTR* v) = 0;
    virtual HRESULT put_DrawPedestal(BSTR v) = 0;

protected:
    ~IEBracketEntity() = default;
};
// The four HVAC interfaces carry the same 106 generic properties "Hvac_<key>" (Hvac_Single,
// Hvac_R28, Hvac_Start...) over the entity's named values, reached through IDispatch by name or
// DISPID as their type information gives them: integers and object ids as long, reals as
// double, texts as BSTR, points and vectors as an array of three doubles.
struct IHvacDuctEntity : IMepScaledEntity {
protected:
    ~IHvacDuctEntity() = default;
};
struct IHvacFittingEntity : IMepScaledEntity {
protected:
    ~IHvacFittingEntity() = default;
};
struct IHvacEquipmentEntity : IMepScaledEntity {
protected:
    ~IHvacEquipmentEntity() = default;
};
struct IHvacDimensionEntity : IAcadEntity {
protected:
    ~IHvacDimensionEntity() = default;
};

/// A cable-tray label: its text height (DISPID 1, drawing units) and text style by name
/// (DISPID 2; a name the drawing lacks makes that style).
struct IECabletrayDim : IMepScaledEntity {
    virtual HRESULT get_TextHeight(double* height) = 0;
    virtual HRESULT put_TextHeight(double height) = 0;
    virtual HRESULT get_TextStyle(BSTR* style) = 0;
    virtual HRESULT put_TextStyle(BSTR style) = 0;

protected:
    ~IECabletrayDim() = default;
};
