// TSunReport and TSunReportJin. Both run the same analysis (the report sheet builders over the
// three building selections) and fill a Word document made from a template at its bookmarks;
// they differ in the template, the building tables and the table writer. Everything is computed
// before Word is started, so that a cancel or a break leaves no document behind.
#include "insolar/reports/sun_report.h"

#include "insolar/reports/report_sheets.h"
#include "insolar/reports/sheet_to_word.h"
#include "insolar/reports/window_sheet.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/model_shadow.h"
#include "insolar/core/result_table.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/table_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/settings.h"
#include "nexcore/sheet.h"
#include "nexcore/text_utils.h"
#include "nexkit/word.h"

#include "platform/host/aced.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/variant.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

using Models = TDPtrList<TSunBuildingEx>;
using Sheets = std::vector<std::unique_ptr<TDbSheet>>;

enum class Variant { General, Jin };

constexpr int kRelationStep = 10;   // minutes: the shading relation is always decided at this step
constexpr int kReportOrder = 2;     // household, window position, floor
constexpr int kShadingColumn = 4;   // of the shading sheet
constexpr const wchar_t* kWindowTitle = L"楼窗分析表";

/// Everything the analysis made, for the document.
struct Report {
    TSunAnaParam params;
    double minimum = 0;   // minutes
    Models objects{/*own_items=*/1}, existing{/*own_items=*/1}, proposed{/*own_items=*/1};
    std::unique_ptr<TDbSheet> shading;
    Sheets tables;
};

/// The report's template path. False when the user ends here. The general report looks for the
/// current place's template, then (on Yes) the generic one; the regional one for its own, going
/// on without it on Yes.
bool find_template(Variant variant, std::wstring& path) {
    if (variant == Variant::Jin) {
        if (VskExport::FindFile(L"天津日照分析报告模板.dotx", path)) return true;
        if (AfxMessageBox(L"没有发现天津日照分析报告模板.dotx 文件！", MB_YESNO) != IDYES) return false;
        path.clear();
        acutPrintf(L"\n未使用报告模板：报告写入空白文档。");
        return true;
    }
    CString name;
    name.Format(L"%ls日照分析报告模板.dotx", TSunSettings::CurCity.GetString());
    if (VskExport::FindFile(name, path)) return true;
    CString question;
    question.Format(L"没有发现 %ls日照分析报告模板.dotx 文件！\n是否以通用日照报告样式输出?",
                    TSunSettings::CurCity.GetString());
    if (AfxMessageBox(question, MB_YESNO) != IDYES) return false;
    if (VskExport::FindFile(L"通用日照分析报告模板.dotx", path)) return true;
    AfxMessageBox(L"对不起，没有发现 通用日照分析报告模板.dotx 文件！", MB_OK);
    return false;
}

/// The name of the report a template makes, which its document is named after: the template's
/// name without "模板" and without the generic template's "通用" ("通用日照分析报告模板.dotx" makes
/// "日照分析报告", "北京日照分析报告模板.dotx" "北京日照分析报告"). Without a template, the
/// regional report's name.
std::wstring report_name(Variant variant, const std::wstring& template_path) {
    if (template_path.empty()) return variant == Variant::Jin ? L"天津日照分析报告" : L"日照分析报告";
    std::wstring name = template_path.substr(template_path.find_last_of(L"/\\") + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
    const std::wstring suffix = L"模板", generic = L"通用";
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    if (name.size() > generic.size() && name.starts_with(generic)) name.erase(0, generic.size());
    return name;
}

/// The three selections, each sorted by label. False when the objects or the proposed buildings
/// were not selected; the existing ones may be none.
bool select_buildings(Report& r) {
    TSunModelSelector selector(0);
    if (selector.SelectBuildingGroups(r.objects, L"\n选择待分析的客体建筑:") != RTNORM) return false;
    r.objects.QuickSort(TSunBuildingEx::CompareName);
    selector.SelectBuildingGroups(r.existing, L"\n选择可能对客体造成遮挡的已建主体建筑:");
    r.existing.QuickSort(TSunBuildingEx::CompareName);
    if (selector.SelectBuildingGroups(r.proposed, L"\n选择可能对客体造成遮挡的拟建主体建筑:") != RTNORM) return false;
    r.proposed.QuickSort(TSunBuildingEx::CompareName);
    return true;
}

/// An existing building named exactly like an object building is that object: it leaves the
/// existing list. A proposed building that is also an object marks it; one that is also
/// existing stops the report (false, the message printed).
bool resolve_overlaps(Report& r) {
    for (int i = 0; i < r.objects.Length(); ++i) {
        const std::wstring name = r.objects[i]->Name.c_str();
        for (int k = 0; k < r.existing.Length(); ++k) {
            if (name != r.existing[k]->Name.c_str()) continue;
            r.existing.Remove(k);
            break;
        }
    }
    for (int i = 0; i < r.proposed.Length(); ++i) {
        const wchar_t* name = r.proposed[i]->Name.c_str();
        if (TSunBuildingEx* object = r.objects.Find(name, TSunBuildingEx::CompareLabel)) object->Mark = 1;
        if (r.existing.Find(name, TSunBuildingEx::CompareLabel)) {
            acutPrintf(L"\n选择的已建建筑与拟建主体建筑重复，命令不能继续执行！");
            return false;
        }
    }
    return true;
}

/// Copies of the window sheets the user picks, in label order of their titles. False when the
/// pick is cancelled; nothing picked gives no sheets.
bool pick_window_sheets(Sheets& out) {
    TRBList filter;
    filter.Append(RTDXF0, L"VSK_SHEET");
    TPickEntSet set(TPickEntSet::kAutoFree);
    if (SelectEntities(L"\n选择图中已有楼窗分析表<取消>:", set, filter) == RTCAN) return false;
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].ObjectId());
        const TDbSheet* sheet = !object ? nullptr : TDbSheet::cast(object.get());
        if (!sheet) continue;
        AcRxObject* copy = sheet->clone();
        if (TDbSheet* table = TDbSheet::cast(copy)) out.emplace_back(table);
        else delete copy;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return CompareWindowSheetTitles(a.get(), b.get()) < 0; });
    return true;
}

/// The first model of `models` named `name` in label order, or null.
TSunBuildingEx* find_model(Models& models, const wchar_t* name) {
    return models.Find(name, TSunBuildingEx::CompareLabel);
}

/// One window sheet per object building with windows, obstructed by the buildings its row of the
/// shading sheet names. False after a break (or unusable steps).
bool compute_window_sheets(Report& r) {
    for (int i = 0; i < r.objects.Length(); ++i) {
        TSunBuildingEx& b = *r.objects[i];
        TObjectSubjectRel rel;
        rel.ObjectName = b.Name.c_str();
        const wchar_t* shading = (*r.shading)(i + 1, kShadingColumn).GetText();
        wchar_t item[VskExport::kListItemSize];
        for (int k = 1; VskExport::GetStringAtIndex(shading, k, item); ++k) rel.Subjects.AddString(item);
        if (b.Name.c_str()[0] == 0 || !TSunBuildingEx::CollectWindows(b, &rel)) continue;
        b.Windows.QuickSort(TWinSunlightInfo::CompareHouseholdWindowFloor);
        Models standing(/*own_items=*/0), added(/*own_items=*/0);
        standing.Append(&b);
        for (int k = 0; k < rel.Subjects.Length(); ++k) {
            const wchar_t* name = rel.Subjects[k];
            TSunBuildingEx* found = find_model(r.proposed, name);
            const bool is_proposed = found != nullptr;
            if (!found) found = find_model(r.objects, name);
            if (!found) found = find_model(r.existing, name);
            if (!found) continue;
            if (is_proposed && b.Mark == 0) added.Append(found);
            else standing.Append(found);
        }
        std::unique_ptr<TDbSheet> sheet(
            BuildReportWindowSheet(r.params, b, standing, added, kReportOrder, r.minimum));
        if (!sheet) return false;
        r.tables.push_back(std::move(sheet));
    }
    return true;
}

/// The dialog, the template, the selections and the whole analysis. False when the report ends
/// before Word (a cancel, a refused selection, a break: the message, if any, printed).
bool analyse(Variant variant, Report& r, std::wstring& template_path) {
    {
        CSunReportDlg dialog(AfxGetMainWnd());
        if (dialog.DoModal() != IDOK) return false;
        int start = 0, end = 0, step = 0, orientation = 0, order = 0;
        double hours = 0;
        dialog.GetSunParams(r.params.Longitude, r.params.Latitude, r.params.Declination, r.params.TimeEquation, start,
                            end, step, orientation, order, hours);
        r.params.StartMinute = start;
        r.params.EndMinute = end;
        r.params.Step = step;
        r.minimum = hours * 60.0;
    }
    if (!find_template(variant, template_path)) return false;
    if (!select_buildings(r) || !resolve_overlaps(r)) return false;

    TSunAnaParam relation = r.params;
    relation.Step = kRelationStep;
    r.shading.reset(BuildShadingRelationSheet(relation, r.objects, r.existing, r.proposed));
    if (!r.shading) return false;
    return CSunReportDlg::UseExisting ? pick_window_sheets(r.tables) : compute_window_sheets(r);
}

/// The regional report's building tables: header texts and widths per column, the name in
/// column 0, the height in `height_column`, and (object table) the shading names in column 5.
struct JinColumn {
    const wchar_t* header;
    double width;
};
constexpr JinColumn kJinProposed[] = {{L"日照分析编号", 21}, {L"使用性质", 25}, {L"层数", 22}, {L"高度(米)", 22}};
constexpr JinColumn kJinExisting[] = {
    {L"日照分析编号", 16}, {L"原建筑名", 25}, {L"使用性质", 16}, {L"层数", 16}, {L"高度(米)", 15}};
constexpr JinColumn kJinObjects[] = {{L"日照分析编号", 16}, {L"原建筑名", 16}, {L"使用性质", 11},
                                     {L"层数", 7},          {L"高度(米)", 12}, {L"对其产生遮挡的建筑编号", 27}};
constexpr int kJinShadingColumn = 5;

template <size_t N>
std::unique_ptr<TDbSheet> jin_table(Models& models, const wchar_t* title, const JinColumn (&columns)[N],
                                    int height_column, const TDbSheet* shading) {
    const double f = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    auto sheet = std::make_unique<TDbSheet>();
    sheet->SetPScale(DocGetPScale());
    sheet->SetGridStyle(insolar::core::ResultCellStyle(AcDb::kTextLeft));
    sheet->SetRowHeight(7, 1);
    insolar::core::SetResultTitle(*sheet, title);
    sheet->InitSheet(models.Length() + 1, static_cast<int>(N), 7, 25);
    for (int c = 0; c < static_cast<int>(N); ++c) {
        (*sheet)(0, c).SetText(columns[c].header);
        sheet->GetColumn(c)->SetWidth(columns[c].width);
    }
    for (int k = 0; k < models.Length(); ++k) {
        TSunBuildingEx& b = *models[k];
        CString height;
        height.Format(L"%.2f", (TSunBuildingEx::GetTopElevation(b) - b.GetBaseElevation()) / (1000 * f));
        (*sheet)(k + 1, 0).SetText(b.Name.c_str());
        (*sheet)(k + 1, height_column).SetText(height);
        if (shading)
            (*sheet)(k + 1, kJinShadingColumn).SetText((*shading)(k + 1, shading->GetColumnNum() - 1).GetText());
        sheet->GetRow(k + 1)->SetRowHeightStyle(3);
        sheet->CalculateRowHeight(k + 1);
    }
    return sheet;
}

/// The open document of a report and its bookmarks.
class ReportDocument {
public:
    /// False (the document layer's message printed) when no document could be made.
    bool open(const std::wstring& template_path, const std::wstring& name) {
        word_.InitWordApplication(0);
        COleVariant path(CString(template_path.c_str())), new_template(short(0));
        _Document added(word_.m_Documents.Add(&path, &new_template));
        if (!added.m_lpDispatch) return false;
        word_.m_Document = _Document(word_.m_Application.GetActiveDocument());
        word_.m_Document.SetFileStem(name.c_str());
        marks_ = Bookmarks(word_.m_Document.GetBookmarks());
        return true;
    }
    /// Moves the cursor to bookmark `name`; false when the document has none.
    bool select(const wchar_t* name) {
        if (!marks_.Exists(name)) return false;
        COleVariant index(name);
        Bookmark mark(marks_.Item(&index));
        mark.Select();
        return true;
    }
    CWordApplication& word() { return word_; }
    /// Discards the document: nothing is written.
    void discard() {
        Window window(word_.m_Application.GetActiveWindow());
        COleVariant no(short(0)), omitted(int(DISP_E_PARAMNOTFOUND), VT_ERROR);
        window.Close(&no, &omitted);
    }
    /// Writes the document where Word's Show puts it, and prints its path.
    void show() { word_.Show(TRUE); }

private:
    CWordApplication word_;
    Bookmarks marks_;
};

using Writer = int (*)(const TDbSheet*, CWordApplication*, int);

/// ANALYSE_TABLE: every window sheet with its title, its count line on request, and two empty
/// lines. False after a break.
bool write_analysis(ReportDocument& doc, Report& r, Writer write, int title_flag) {
    if (!doc.select(L"ANALYSE_TABLE")) return true;
    for (const auto& sheet : r.tables) {
        if (!write(sheet.get(), &doc.word(), title_flag)) return false;
        CString line;
        if (CSunReportDlg::CountFailing && insolar::reports::ReportCountLine(*sheet, line))
            doc.word().AddText(line, L"宋体", 12, 0, 15, 1, 0, 0);
        doc.word().InsertEmptyLines(2);
    }
    return true;
}

/// TSunReport's bookmarks. False after a break.
bool fill_general(ReportDocument& doc, Report& r) {
    if (doc.select(L"CLIENT_NAME")) {
        std::wstring names;
        for (int i = 0; i < r.objects.Length(); ++i) names += (i ? L"、" : L"") + std::wstring(r.objects[i]->Name.c_str());
        doc.word().AddText(names.c_str(), L"宋体", 12, 0, 10, 0, 0, 0);
    }
    struct List {
        const wchar_t* mark;
        Models* models;
        const wchar_t* title;
    };
    for (const List& l : {List{L"NEW_TABLE", &r.proposed, L"基地内拟建建筑表"},
                          List{L"OLD_TABLE", &r.existing, L"基地外参与叠加分析的主体建筑表"}}) {
        if (l.models->Length() == 0 || !doc.select(l.mark)) continue;
        std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(*l.models, l.title));
        if (!WriteSheetToWord(sheet.get(), &doc.word(), 1)) return false;
    }
    if (doc.select(L"CLIENT_TABLE") && !WriteSheetToWord(r.shading.get(), &doc.word(), 1)) return false;
    return write_analysis(doc, r, WriteSheetToWord, 0);
}

/// TSunReportJin's bookmarks. False after a break.
bool fill_jin(ReportDocument& doc, Report& r) {
    if (r.proposed.Length() > 0 && doc.select(L"NEW_TABLE")) {
        auto sheet = jin_table(r.proposed, L"基地内拟建建筑表", kJinProposed, 3, nullptr);
        if (!WriteSheetToWordJin(sheet.get(), &doc.word(), 0)) return false;
    }
    if (doc.select(L"OLD_TABLE")) {
        if (r.existing.Length() == 0) {
            acutPrintf(L"\n无可输出的已建建筑！");
        } else {
            auto sheet = jin_table(r.existing, L"基地外参与叠加分析的主体建筑表", kJinExisting, 4, nullptr);
            if (!WriteSheetToWordJin(sheet.get(), &doc.word(), 0)) return false;
        }
    }
    if (r.objects.Length() > 0 && doc.select(L"CLIENT_TABLE")) {
        auto sheet = jin_table(r.objects, L"基地外客体分析范围内的客体建筑表", kJinObjects, 4, r.shading.get());
        if (!WriteSheetToWordJin(sheet.get(), &doc.word(), 0)) return false;
    }
    return write_analysis(doc, r, WriteSheetToWordJin, 1);
}

void run_report(Variant variant) {
    const double f = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TPushPrec precision(SunDistPrec * f, SunAngPrec);
    TResourceScope resources;

    Report r;
    std::wstring template_path;
    if (!analyse(variant, r, template_path)) return;

    ReportDocument doc;
    if (!doc.open(template_path, report_name(variant, template_path))) return;
    const bool written = variant == Variant::Jin ? fill_jin(doc, r) : fill_general(doc, r);
    if (!written) {
        doc.discard();
        return;
    }
    doc.show();
}

}  // namespace

int CompareWindowSheetTitles(const TDbSheet* a, const TDbSheet* b) {
    auto rest = [](const TDbSheet* s) {
        std::wstring t = s->GetTitleText();
        const std::wstring cut = kWindowTitle;
        for (size_t at; (at = t.find(cut)) != std::wstring::npos;) t.erase(at, cut.size());
        return t;
    };
    return VskExport::UCmpLabel(rest(a).c_str(), rest(b).c_str());
}

namespace insolar::reports {

bool ReportCountLine(TDbSheet& sheet, CString& line) {
    if (sheet.GetColumnNum() <= 6 || !std::wcsstr(sheet.GetTitleText(), kWindowTitle)) return false;
    const SheetCounts counts = CountWindows(sheet, /*floor_column=*/2);
    line = CountNoteText(counts, sheet.GetColumnNum() == 9, /*approval_wording=*/true);
    return true;
}

}  // namespace insolar::reports

void TSunReport() { run_report(Variant::General); }

void TSunReportJin() { run_report(Variant::Jin); }
