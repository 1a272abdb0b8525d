// VSKEDIT: the kernel's edit command. It picks one entity and runs the edit handler that the
// entity names (TEntityBase::GetEditMethod), which is how a headless session edits a kernel
// entity that has a dialog of its own.
#include "nexcore/commands.h"
#include "nexcore/entity_base.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"

#include "platform/host/aced.h"
#include "platform/host/rxentry.h"
#include "platform/host/ssget.h"

namespace nexcore::entities {

namespace {

void edit_command() {
    ads_name picked;
    ads_point at;
    const int rc = acedEntSel(L"\n请选择要编辑的对象:", picked, at);
    if (rc != RTNORM) return;
    AcDbObjectId id;
    if (acdbGetObjectId(id, picked) != Acad::eOk) return;
    TEntityBase::EditMethod edit = nullptr;
    {
        TAcDbObjectPtr object(id);
        if (const auto* entity = dynamic_cast<const TEntityBase*>(object.get())) edit = entity->GetEditMethod();
    }   // the handler opens the entity itself
    if (!edit) {
        acutPrintf(L"\n该对象没有编辑方法!");
        return;
    }
    edit(id);
}

}  // namespace

void register_edit_command() {
    static const STArxCommandTable table[] = {{L"VSKEDIT", edit_command, ACRX_CMD_MODAL}};
    VskAddCommand(L"NEXCORE", table, 1);
}

}  // namespace nexcore::entities
