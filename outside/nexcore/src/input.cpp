// Input wrappers over the host's editor.
#include "nexcore/input.h"

#include "platform/host/aced.h"

#include <cwchar>

// Both arguments go straight to acedInitGet, so they apply only to the next get call. The host's
// status is returned unchanged.
int VskExport::InitGetBegin(int flags, const wchar_t* keywords) { return acedInitGet(flags, keywords); }

// The argument is ignored. The call sets no flags and no keywords for the next get call.
int VskExport::InitLocalMsg(int) { return acedInitGet(0, nullptr); }

int VskExport::YesNoQuestion(const wchar_t* prompt, int def) {
    // Any non-zero default becomes 1, so a normal answer or Enter always yields 1 or 0.
    def = def ? 1 : 0;
    TWCString full;
    full.Format(L"%s [是(Y)/否(N)]<%s>:", prompt ? prompt : L"", def ? L"Y" : L"N");
    acedInitGet(0, L"Yes No");
    wchar_t answer[32] = {};
    int status = acedGetKword(full.c_str(), answer);
    // Enter alone gives the default. Cancel and every other failure come back as the host's own
    // status.
    if (status == RTNONE) return def;
    if (status != RTNORM) return status == RTCAN ? RTCAN : status;
    // Only the keyword "Yes" counts as yes; "No" gives 0.
    return std::wcscmp(answer, L"Yes") == 0 ? 1 : 0;
}

int VskExport::GetPickPoint(const wchar_t* prompt, AcGePoint3d& point, const AcGePoint3d* base) {
    ads_point result = {0, 0, 0};
    ads_point from = {0, 0, 0};
    // With no base the host gets null and draws no rubber band from a base point.
    if (base) { from[0] = base->x; from[1] = base->y; from[2] = base->z; }
    int status = acedGetPoint(base ? from : nullptr, prompt, result);
    // `point` keeps its old value unless the pick succeeds.
    if (status == RTNORM) point = AcGePoint3d(result[0], result[1], result[2]);
    return status;
}

TWCString FormatLinearValue(double value) {
    // LUPREC of the host: a count of decimals (0 to 8); unreadable, the host's default of 4.
    int precision = 4;
    resbuf rb{};
    if (acedGetVar(L"LUPREC", &rb) == RTNORM) {
        if (rb.restype == RTSHORT) precision = rb.resval.rint;
        else if (rb.restype == RTSTR) acdbFree(rb.resval.rstring);
    }
    // Clamped to 0..16. For example, precision 3 builds the format "%.3f", and 2.5 shows as
    // "2.500".
    if (precision < 0) precision = 0;
    if (precision > 16) precision = 16;
    TWCString format(256);
    format.Format(L"%%.%df", precision);
    return TWCString().Format(format.c_str(), value);
}

int GetDistWithDefault(const wchar_t* prompt, double& value, int flags) {
    TWCString shown = FormatLinearValue(value);
    // The current value is printed as the default in angle brackets. The host then gets an empty
    // prompt, because the prompt is already on screen.
    VskGeLib::adsout << (prompt ? prompt : L"") << L"<" << shown << L">:";
    acedInitGet(flags, nullptr);
    double entered = value;
    int status = acedGetDist(nullptr, L"", &entered);
    // Enter or cancel leaves `value` as it was, since only RTNORM writes it back.
    if (status == RTNORM) value = entered;
    return status;
}
