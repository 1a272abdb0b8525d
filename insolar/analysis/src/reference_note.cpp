// The reference note of the analysis results, shared by the window table and the grid analyses.
#include "insolar/analysis/reference_note.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"

namespace insolar::analysis {

const wchar_t* const kReferenceNote =
    L"注意：因某些地方标准的特殊要求在本软件中无法设置，此计算结果仅供参考！"
    L"如果日照分析结果要用于规划报批，请采用专业的砚衡日照分析软件！";

bool AddReferenceNote(const AcGePoint3d& at, int attachment, double pageWidth) {
    auto* note = new TDbMText;
    note->height = 3.5;
    note->SetPScale(DocGetPScale());
    note->InitLayer(L"PUB_TEXT");
    note->setColorIndex(1);
    note->style = TextStyleName(8);
    note->attachment = static_cast<std::int16_t>(attachment);
    note->lineSpace = 0.875;
    note->pageWidth = pageWidth;
    note->contents = kReferenceNote;
    note->location = at;
    if (!note->AddToMSpace(1).isNull()) return true;
    delete note;
    return false;
}

}  // namespace insolar::analysis
