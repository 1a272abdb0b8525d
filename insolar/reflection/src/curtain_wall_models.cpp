// The curtain-wall model commands: editing a model's glass type (and a wall's elevation, height and
// outer side), numbering a model with an optional label, and making curtain walls of 3D models.
#include "insolar/reflection/curtain_wall_models.h"

#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/reflection/glass_wall_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"
#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbmain.h"
#include "platform/host/dwgview.h"
#include "platform/host/resbuf.h"

#include <memory>

namespace {

constexpr short kAppName = 1001, kXString = 1000;
constexpr int kOsnapNearest = 512;
constexpr int kLabelStyle = 8;        // the kernel's text style of curtain-wall labels
constexpr double kLabelHeight = 7.0;  // paper height
constexpr int kLabelAlignment = 5;    // middle centre
constexpr int kNumberChars = 256;

constexpr const wchar_t* kPickModelPrompt = L"\n请选择幕墙模型:";
constexpr const wchar_t* kNumberPrompt = L"\n幕墙编号<清除编号>:";
constexpr const wchar_t* kPickNumberedPrompt = L"\n请选择需要编号的幕墙模型:";
constexpr const wchar_t* kLabelPrompt = L"\n标注位置<不标>: ";
constexpr const wchar_t* kPickModelsPrompt = L"\n请选择将作为幕墙的三维模型:";
constexpr const wchar_t* kEditTypes =
    L"VSK_SLAB,POLYLINE,LWPOLYLINE,CIRCLE,VSK_BALCONY,VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,"
    L"VSK_LANDFORM,3DSOLID,POLYLINE,3DFACE,VSK_WALL";
constexpr const wchar_t* kModelTypes =
    L"VSK_SLAB,POLYLINE,LWPOLYLINE,VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,VSK_LANDFORM,3DSOLID,"
    L"3DFACE";

/// An object open for one scope.
struct OpenObject {
    AcDbObject* p = nullptr;
    OpenObject(AcDbObjectId id, AcDb::OpenMode mode) {
        if (id.isNull() || acdbOpenObject(p, id, mode) != Acad::eOk) p = nullptr;
    }
    ~OpenObject() {
        if (p) p->close();
    }
    OpenObject(const OpenObject&) = delete;
    OpenObject& operator=(const OpenObject&) = delete;
};

void register_app() { TEntitySet::AssignAppName(kCurtainWallApp); }

/// Stores `number` as the third item of the curtain-wall data of `entity` (open for write).
void store_number(AcDbObject* entity, const wchar_t* number) {
    resbuf* chain = entity->xData(kCurtainWallApp);
    if (chain && chain->rbnext && chain->rbnext->restype == kXString) {
        resbuf* type = chain->rbnext;
        resbuf* fresh = acutBuildList(kXString, number, 0);
        if (resbuf* old = type->rbnext) {
            fresh->rbnext = old->rbnext;
            old->rbnext = nullptr;
            acutRelRb(old);
        }
        type->rbnext = fresh;
    } else {
        // No data, or no glass type in its place: a new chain with an empty glass type.
        acutRelRb(chain);
        chain = acutBuildList(kAppName, kCurtainWallApp, kXString, L"", kXString, number, 0);
    }
    entity->setXData(chain);
    acutRelRb(chain);
}

/// The number label at `at` (world).
void add_label(const wchar_t* number, const AcGePoint3d& at) {
    auto label = std::make_unique<TDbText>();
    label->SetStyleId(InitTextStyle(kLabelStyle));
    label->SetHeight(kLabelHeight, 1);
    label->SetAlignment(kLabelAlignment);
    label->SetText(number);
    label->SetLocation(at);
    InitLayer(LAY_CURTWALL, 1);
    label->setLayer(LAY_CURTWALL, /*doSubents=*/true, /*allowHiddenLayer=*/false);
    if (!label->AddToMSpace(/*close=*/1).isNull()) label.release();   // the drawing owns it now
}

}  // namespace

void EditCurtainWallModel() {
    TEntitySet model;
    TRBList filter;
    filter.Append(RTDXF0, kEditTypes).Append(8, LAY_CURTWALL);
    if (SelectEntity(kPickModelPrompt, model, filter) != RTNORM) return;
    TPushAcadVar<int, 0> osmode(L"OSMODE", kOsnapNearest);
    OpenObject object(model.ObjectId(), AcDb::kForRead);
    if (!object.p) return;
    if (model.Is(L"VSK_WALL")) {
        if (TDbWall* wall = TDbWall::cast(object.p)) {
            TResourceScope resources;
            CGlassWallEditDlg dialog(wall, acedGetAcadFrame());
            dialog.DoModal();
        }
        return;
    }
    if (AcDbEntity::cast(object.p)) {
        TResourceScope resources;
        CGlassWallEdit2 dialog(object.p, nullptr);
        dialog.DoModal();
    }
}

void NumberCurtainWall() {
    ACHAR number[kNumberChars] = {};
    // Enter is an answer too: it clears the number.
    const int rc = acedGetString(0, kNumberPrompt, number);
    if (rc == RTNONE) number[0] = L'\0';
    else if (rc != RTNORM) return;
    register_app();
    TEntitySet model;
    TRBList filter(BuildCurtainWallFilter());
    (void)model.FilterSelect(kPickNumberedPrompt, filter);   // nothing picked: nothing numbered
    if (!!model) {
        OpenObject object(model.ObjectId(), AcDb::kForWrite);
        if (object.p && AcDbEntity::cast(object.p)) store_number(object.p, number);
    }
    ads_point at = {0, 0, 0};
    if (acedGetPoint(nullptr, kLabelPrompt, at) != RTNORM) return;
    add_label(number, UcsToWcs(TADSGePoint3d(at[0], at[1], at[2]), 0));
}

void MakeCurtainWallFromModel() {
    InitLayer(LAY_CURTWALL, 1);
    TPickEntSet models;
    TRBList filter;
    filter.Append(RTDXF0, kModelTypes);
    if (SelectEntities(kPickModelsPrompt, models, filter) != RTNORM) return;
    CString name;
    {
        TResourceScope resources;
        CGlassWallSet dialog(nullptr);
        if (dialog.DoModal() != IDOK) return;
        dialog.GetGlassType(name);
    }
    for (int i = 0; i < models.Length(); ++i) {
        OpenObject object(models[i].ObjectId(), AcDb::kForRead);
        AcDbEntity* entity = object.p ? AcDbEntity::cast(object.p) : nullptr;
        if (!entity || entity->upgradeOpen() != Acad::eOk) continue;
        entity->setLayer(LAY_CURTWALL, /*doSubents=*/true, /*allowHiddenLayer=*/false);
        // Without a choice a model keeps the glass type it has (one without gets the empty name).
        CString type = name;
        if (type.IsEmpty()) GetCurtainWallGlassType(entity, type);
        SetCurtainWallGlassType(entity, type);
        entity->downgradeOpen();
    }
}
