// The plug-in the command-line answer target loads: a command FZASK that asks every kind of
// question a command asks (points, corners, distances, angles, numbers, keywords, texts), and
// LISP functions that a call line reaches: FZECHO hands its arguments back, FZASK asks the same
// questions from inside a function call.
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"

namespace {

void ask() {
    ads_point base = {1, 2, 0}, p = {0, 0, 0};
    ads_real r = 0;
    int n = 0;
    ACHAR text[512] = L"";
    acedInitGet(0, L"Left Right _Left Right");
    if (acedGetPoint(nullptr, L"Point or [Left/Right]: ", p) == RTCAN) return;
    if (acedGetPoint(base, L"Second point: ", p) == RTCAN) return;
    if (acedGetCorner(base, L"Other corner: ", p) == RTCAN) return;
    acedInitGet(RSG_NONEG | RSG_NOZERO, nullptr);
    if (acedGetDist(base, L"Distance: ", &r) == RTCAN) return;
    acedInitGet(0, L"Flip");
    if (acedGetAngle(base, L"Angle or [Flip]: ", &r) == RTCAN) return;
    if (acedGetOrient(nullptr, L"Orientation: ", &r) == RTCAN) return;
    acedInitGet(RSG_NONULL, L"Auto");
    if (acedGetReal(L"Factor or [Auto]: ", &r) == RTCAN) return;
    acedInitGet(RSG_NONEG, nullptr);
    if (acedGetInt(L"Count: ", &n) == RTCAN) return;
    acedInitGet(0, L"Yes No 第三 _Yes No Third");
    if (acedGetKword(L"[Yes/No/第三]: ", text, 512) == RTCAN) return;
    if (acedGetString(1, L"Text: ", text, 512) == RTCAN) return;
    (void)acedGetString(0, L"Word: ", text, 32);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(appId);
        acedRegCmds->addCommand(L"FZTEST", L"FZASK", L"FZASK", ACRX_CMD_MODAL, ask);
        acedDefun(L"FZECHO", 1);
        acedDefun(L"FZASK", 2);
        break;
    case AcRx::kInvkSubrMsg:
        if (acedGetFunCode() == 1) {
            resbuf* args = acedGetArgs();
            acedRetVal(args);
            acutRelRb(args);
        } else if (acedGetFunCode() == 2) {
            ask();
            acedRetT();
        }
        break;
    case AcRx::kUnloadAppMsg:
        acedRegCmds->removeGroup(L"FZTEST");
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}
