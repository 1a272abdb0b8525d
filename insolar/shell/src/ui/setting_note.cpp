// TSettingDim: the note that documents the analysis settings in the drawing.
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ucs_angle.h"
#include "insolar/shell/ui/settings_commands.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/selection.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/resbuf.h"

#include <string>

namespace {

constexpr double kNoteHeight = 7.0;
// The gap between lines is 0.4 times the text height; TDbMText measures its line pitch in units
// of 5/3 of the height, so the pitch of 1.4 heights is this factor.
constexpr double kNoteLineSpace = 1.4 / (5.0 / 3.0);


// The id of the text style named by TEXTSTYLE in the current drawing; null when there is none.
AcDbObjectId current_text_style(std::wstring& name) {
    resbuf value{};
    if (acedGetVar(L"TEXTSTYLE", &value) != RTNORM || value.restype != RTSTR || !value.resval.rstring) return {};
    name = value.resval.rstring;
    acdbFree(value.resval.rstring);
    AcDbDatabase* db = nexcore::current_database();
    AcDbTextStyleTable* styles = nullptr;
    if (!db || db->getTextStyleTable(styles, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    const bool found = styles->getAt(name.c_str(), id) == Acad::eOk;
    styles->close();
    return found ? id : AcDbObjectId();
}

}  // namespace

void insolar::shell::append_analysis_time(CString& text, const TSunStdSet& standard) {
    text += L"分析时间: ";
    bool exact = false;
    const std::int32_t term = standard.Date.FindSTerm(exact);
    text += exact ? standard.Date.GetSTerm(term)->Name : standard.Date.Format();
    // Minutes always take two digits, hours as they are: " 9:05～15:00".
    text.AppendFormat(L" %d:%02d～%d:%02d", standard.StartHour, standard.StartMinute, standard.EndHour,
                      standard.EndMinute);
    text += standard.TimeBasis == 1 ? L"(北京时间)\n" : L"(真太阳时)\n";
}

CString insolar::shell::setting_note_text() {
    const TSunStdSet* standard = GetCurSunStd();
    CString text;
    text += L"分析标准: ";
    text += standard->Name;
    text += L"\n城市名称: ";
    text += TSunSettings::CurCity;
    text += L"\n";
    insolar::shell::append_analysis_time(text, *standard);
    text.AppendFormat(L"计算精度: %d分钟\n", standard->Interval);
    if (standard->StatMethod == 1) text += L"统计方式: 最长有效连照分析\n";
    else if (standard->AccumRule == 0) text += L"统计方式: 总有效日照分析，全部累计\n";
    else if (standard->AccumRule == 1) text += L"统计方式: 总有效日照分析，累计最长两段\n";
    else text += L"统计方式: 总有效日照分析，累计最长三段\n";
    text += standard->WinMethod == 1 ? L"窗户日照: 满窗日照\n" : L"窗户日照: 窗台中点日照\n";
    return text;
}

void insolar::shell::place_note(const CString& text, double height, const std::wstring& style) {
    auto* note = new TDbMText;
    note->location = AcGePoint3d(0, 0, 0);
    if (!style.empty()) note->style = style.c_str();
    note->SetPScale(DocGetPScale());
    note->height = height;
    note->rotation += AngleOfUnitVector(0.0);
    note->contents = static_cast<const wchar_t*>(text);
    note->lineSpace = kNoteLineSpace;
    note->pageWidth = 0;

    TPickEntSet set;
    set.IncludeBegin();
    const AcDbObjectId id = note->AddToCSpace();
    set.IncludeEnd();
    if (id.isNull()) {
        delete note;
        return;
    }
    if (VskExport::DragMovePickSet(L"\n请点取插入位置<取消>: ", set, AcGePoint3d(0, 0, 0)) != RTNORM) set.Delete();
}

void TSettingDim() {
    std::wstring style;
    if (current_text_style(style).isNull()) return;
    insolar::shell::place_note(insolar::shell::setting_note_text(), kNoteHeight, style);
}
