#pragma once
// The 106 generic properties of the four HVAC classes, once, as data: DISPID, named-value key,
// value kind, palette name, category and help string, in interface order. The interfaces' type
// information, the property maps and the key and name lookups are all made from this table.
#include "platform/com/property_browsing.h"

#include <array>
#include <string>

namespace mepbridge {

/// What a DISPID stands for: the kind of its named value, `None` for a DISPID up to 240 that is
/// no HVAC property, `Other` for any other DISPID above 240 (a host property the entity may
/// still answer for under the key "0x%x").
enum class HvacValueKind : int { Other = -1, None = 0, Integer = 1, Real = 2, Text = 3, ObjectId = 4, Point = 5, Vector = 6 };

/// One generic property; its COM name is "Hvac_" and its key.
struct HvacProperty {
    DISPID dispid;
    const char* key;
    HvacValueKind kind;
    const wchar_t* palette_name;
    bool shared;  // in the shared category "暖通", else in the class's own
    const wchar_t* description;
};

inline constexpr bool kShared = true;
inline constexpr bool kOwn = false;
/// The category of the shared properties, "暖通".
inline constexpr PROPCAT kHvacSharedCategory = 2;

/// Interface order: the named properties, the integers (I21 before I20), the reals (R28 third),
/// the texts, the object ids, the points and the vectors.
inline constexpr std::array<HvacProperty, 106> kHvacProperties{{
    {0xf1, "Single", HvacValueKind::Integer, L"单双线", kShared, L"单双线显隐状态"},
    {0xf2, "HideDraw", HvacValueKind::Integer, L"遮挡线", kShared, L"遮挡线显隐状态"},
    {0xf3, "HasCenLine", HvacValueKind::Integer, L"中心线", kShared, L"中心线显隐状态"},
    {0xf4, "EdageWeight", HvacValueKind::Integer, L"边线加粗", kShared, L"是否边线的加粗"},
    {0xf5, "CenWeight", HvacValueKind::Integer, L"中线加粗", kShared, L"是否中线的加粗"},
    {0xf6, "ShowWidth", HvacValueKind::Integer, L"显示线宽", kShared, L"是否显示线宽"},
    {0xf7, "EndWeight", HvacValueKind::Integer, L"端部加粗", kShared, L"是否端部线加粗"},
    {0xf8, "IdCNT1", HvacValueKind::ObjectId, L"连接构件1", kShared, L"接口1连接的构件"},
    {0xf9, "IdCNT2", HvacValueKind::ObjectId, L"连接构件2", kShared, L"接口2连接的构件"},
    {0xfa, "IdCNT3", HvacValueKind::ObjectId, L"连接构件3", kShared, L"接口3连接的构件"},
    {0xfb, "IdCNT4", HvacValueKind::ObjectId, L"连接构件4", kShared, L"接口4连接的构件"},
    {0xfc, "El", HvacValueKind::Real, L"标高", kShared, L"构件的标高值"},
    {0xfd, "MinDiffAng", HvacValueKind::Real, L"分化角度", kShared, L"曲线面分化角度"},
    {0xfe, "HideWidth", HvacValueKind::Real, L"打断宽度", kShared, L"遮挡打断宽度"},
    {0xff, "Normal", HvacValueKind::Vector, L"法向", kShared, L"法向量的分量值"},
    {0x100, "Runtime", HvacValueKind::Integer, L"类型", kOwn, L"构件类型名称"},
    {0x101, "Start", HvacValueKind::Point, L"始端", kOwn, L"起点的位置坐标"},
    {0x102, "End", HvacValueKind::Point, L"末端", kOwn, L"末点的位置坐标"},
    {0x103, "Mid", HvacValueKind::Point, L"中点", kOwn, L"中点的位置坐标"},
    {0x1, "I0", HvacValueKind::Integer, L"截面类型", kShared, L"截面的样式类型"},
    {0x2, "I1", HvacValueKind::Integer, L"绘制类型", kShared, L"构件的绘制类型"},
    {0x3, "I2", HvacValueKind::Integer, L"基线显隐", kShared, L"基线的显隐状态"},
    {0x4, "I3", HvacValueKind::Integer, L"流动方向", kShared, L"介质的流动方向"},
    {0x5, "I4", HvacValueKind::Integer, L"样式", kOwn, L"构件的样式类型"},
    {0x6, "I5", HvacValueKind::Integer, L"节数", kOwn, L"分段的节数"},
    {0x7, "I6", HvacValueKind::Integer, L"始端截面", kShared, L"始端的截面类型"},
    {0x8, "I7", HvacValueKind::Integer, L"末端截面", kShared, L"末端的截面类型"},
    {0x9, "I8", HvacValueKind::Integer, L"有无阀门", kOwn, L"是否绘制阀门"},
    {0xa, "I9", HvacValueKind::Integer, L"箭头样式", kOwn, L"箭头的样式类型"},
    {0xb, "I10", HvacValueKind::Integer, L"标高类型", kOwn, L"标注标高基准类型"},
    {0xc, "I11", HvacValueKind::Integer, L"是否镜像", kOwn, L"构件是否镜像绘制"},
    {0xd, "I12", HvacValueKind::Integer, L"绘制边线", kOwn, L"构件是否绘制边线"},
    {0xe, "I13", HvacValueKind::Integer, L"接口个数", kOwn, L"构件接口个数"},
    {0xf, "I21", HvacValueKind::Integer, L"计算方式", kOwn, L"构件尺寸计算方式"},
    {0x10, "I20", HvacValueKind::Integer, L"最大室内机数", kOwn, L"VRV最大室内机数"},
    {0x31, "R0", HvacValueKind::Real, L"翻边余量", kShared, L"两端的翻边余量值"},
    {0x32, "R1", HvacValueKind::Real, L"端部加粗", kShared, L"两端端线的加粗宽度"},
    {0x4d, "R28", HvacValueKind::Real, L"长度", kOwn, L"构件的长度值"},
    {0x33, "R2", HvacValueKind::Real, L"宽度", kOwn, L"构件的宽度值"},
    {0x34, "R3", HvacValueKind::Real, L"厚度", kOwn, L"构件的厚度值"},
    {0x35, "R4", HvacValueKind::Real, L"直径", kOwn, L"构件的直径"},
    {0x36, "R5", HvacValueKind::Real, L"始端宽度", kOwn, L"始端的宽度值"},
    {0x37, "R6", HvacValueKind::Real, L"始端厚度", kOwn, L"始端的厚度值"},
    {0x38, "R7", HvacValueKind::Real, L"末端宽度", kOwn, L"末端的宽度值"},
    {0x39, "R8", HvacValueKind::Real, L"末端厚度", kOwn, L"末端的厚度值"},
    {0x3a, "R9", HvacValueKind::Real, L"支管宽度", kOwn, L"支管的宽度值"},
    {0x3b, "R10", HvacValueKind::Real, L"支管厚度", kOwn, L"支管的厚度值"},
    {0x3c, "R11", HvacValueKind::Real, L"支管1宽度", kOwn, L"支管1的宽度值"},
    {0x3d, "R12", HvacValueKind::Real, L"支管1厚度", kOwn, L"支管1的厚度值"},
    {0x3e, "R13", HvacValueKind::Real, L"支管2宽度", kOwn, L"支管2的宽度值"},
    {0x3f, "R14", HvacValueKind::Real, L"支管2厚度", kOwn, L"支管2的厚度值"},
    {0x40, "R15", HvacValueKind::Real, L"始端直径", kOwn, L"构件的始端直径"},
    {0x41, "R16", HvacValueKind::Real, L"末端直径", kOwn, L"构件的末端直径"},
    {0x42, "R17", HvacValueKind::Real, L"支管直径", kOwn, L"构件的分支直径"},
    {0x43, "R18", HvacValueKind::Real, L"支管1直径", kOwn, L"构件的分支1直径"},
    {0x44, "R19", HvacValueKind::Real, L"支管2直径", kOwn, L"构件的分支2直径"},
    {0x45, "R20", HvacValueKind::Real, L"偏心距离", kOwn, L"构件的偏心距离"},
    {0x46, "R21", HvacValueKind::Real, L"曲率半径", kOwn, L"构件的曲率半径"},
    {0x47, "R22", HvacValueKind::Real, L"出头量", kOwn, L"构件的外围宽度"},
    {0x48, "R23", HvacValueKind::Real, L"曲率系数", kOwn, L"构件的曲率系数"},
    {0x49, "R24", HvacValueKind::Real, L"文本高度", kOwn, L"构件的文本高度"},
    {0x4a, "R25", HvacValueKind::Real, L"文本角度", kOwn, L"构件的文本角度"},
    {0x4b, "R26", HvacValueKind::Real, L"箭头长度", kOwn, L"构件的箭头长度"},
    {0x4c, "R27", HvacValueKind::Real, L"风量", kOwn, L"构件接口风量值"},
    {0x4e, "R29", HvacValueKind::Real, L"冷量(kW)", kOwn, L"设备冷量"},
    {0x4f, "R30", HvacValueKind::Real, L"热量(kW)", kOwn, L"设备热量"},
    {0x50, "R31", HvacValueKind::Real, L"制冷功率(kW)", kOwn, L"设备制冷功率"},
    {0x51, "R32", HvacValueKind::Real, L"制热功率(kW)", kOwn, L"设备制热功率"},
    {0x52, "R33", HvacValueKind::Real, L"冷凝管管径", kOwn, L"冷凝管管径"},
    {0x53, "R34", HvacValueKind::Real, L"角度", kOwn, L"构件相关角度"},
    {0x54, "R35", HvacValueKind::Real, L"价格", kOwn, L"设备的价格"},
    {0x61, "S0", HvacValueKind::Text, L"格式", kOwn, L"格式化文本"},
    {0x62, "S1", HvacValueKind::Text, L"文本", kOwn, L"文本的内容"},
    {0x63, "S2", HvacValueKind::Text, L"材料", kOwn, L"构件的材料名称"},
    {0x64, "S3", HvacValueKind::Text, L"标准", kOwn, L"构件的标准名称"},
    {0x65, "S4", HvacValueKind::Text, L"名称", kOwn, L"构件的名称"},
    {0x66, "S5", HvacValueKind::Text, L"型号", kOwn, L"构件的型号"},
    {0x67, "S6", HvacValueKind::Text, L"标签文字", kOwn, L"构件的标签文字"},
    {0x68, "S7", HvacValueKind::Text, L"标注文字", kOwn, L"构件的标注文字"},
    {0x69, "S10", HvacValueKind::Text, L"厂家", kOwn, L"设备厂家名字"},
    {0x6a, "S12", HvacValueKind::Text, L"冷媒管管径", kOwn, L"冷媒管管径"},
    {0x91, "Id0", HvacValueKind::ObjectId, L"端部图层", kShared, L"两端端线的图层"},
    {0x92, "Id1", HvacValueKind::ObjectId, L"文字样式", kOwn, L"文本所用的文字样式"},
    {0x93, "Id2", HvacValueKind::ObjectId, L"文字图层", kOwn, L"文本所用的图层"},
    {0x94, "Id3", HvacValueKind::ObjectId, L"2D图块", kOwn, L"构件的2D图块"},
    {0x95, "Id4", HvacValueKind::ObjectId, L"3D图块", kOwn, L"构件的3D图块"},
    {0x96, "Id5", HvacValueKind::ObjectId, L"Sys图块", kOwn, L"构件的Sys图块"},
    {0x97, "Id6", HvacValueKind::ObjectId, L"边线图层", kOwn, L"构件的边线图层"},
    {0xb1, "Pt0", HvacValueKind::Point, L"起点", kOwn, L"起点的位置坐标"},
    {0xb2, "Pt1", HvacValueKind::Point, L"拐点", kOwn, L"拐点的位置坐标"},
    {0xb3, "Pt2", HvacValueKind::Point, L"终点", kOwn, L"终点的位置坐标"},
    {0xb4, "Pt3", HvacValueKind::Point, L"支管位置", kOwn, L"支管的位置坐标"},
    {0xb5, "Pt4", HvacValueKind::Point, L"支管1位置", kOwn, L"支管1的位置坐标"},
    {0xb6, "Pt5", HvacValueKind::Point, L"支管2位置", kOwn, L"支管2的位置坐标"},
    {0xb7, "Pt6", HvacValueKind::Point, L"基点", kOwn, L"基点的位置坐标"},
    {0xb8, "Pt7", HvacValueKind::Point, L"引线点", kOwn, L"引线点的位置坐标"},
    {0xb9, "Pt8", HvacValueKind::Point, L"标签点", kOwn, L"构件的标签位置坐标"},
    {0xba, "Pt9", HvacValueKind::Point, L"标注点", kOwn, L"构件的标注位置坐标"},
    {0xd1, "Vt0", HvacValueKind::Vector, L"起点方向", kOwn, L"起点方向的分量值"},
    {0xd2, "Vt1", HvacValueKind::Vector, L"终点方向", kOwn, L"终点方向的分量值"},
    {0xd3, "Vt2", HvacValueKind::Vector, L"支管方向", kOwn, L"支管方向的分量值"},
    {0xd4, "Vt3", HvacValueKind::Vector, L"支管1方向", kOwn, L"支管1方向的分量值"},
    {0xd5, "Vt4", HvacValueKind::Vector, L"支管2方向", kOwn, L"支管2方向的分量值"},
    {0xd6, "Vt5", HvacValueKind::Vector, L"主矢量方向", kOwn, L"主矢量方向的分量值"},
    {0xd7, "Vt6", HvacValueKind::Vector, L"朝向", kOwn, L"朝向的分量值"},
    {0xd8, "Vt7", HvacValueKind::Vector, L"3D比例", kOwn, L"3D比例的分量值"},
}};

/// The row of `id`, null for a DISPID that is no generic property.
const HvacProperty* hvac_property(DISPID id);
/// The kind of `id`, with its key in `key`: the row's key, "0x%x" (lower-case hexadecimal) for
/// kind `Other`; `key` is left as it was for kind `None`.
HvacValueKind HvacKeyOf(DISPID id, std::string& key);
/// The palette name of a generic property in `name`; false (name untouched) for any other DISPID.
bool HvacDisplayNameOf(DISPID id, std::wstring& name);

}  // namespace mepbridge
