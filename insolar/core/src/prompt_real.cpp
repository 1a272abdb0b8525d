// Number prompts with a shown default.
#include "insolar/core/prompt_real.h"

#include "nexcore/wcstring.h"
#include "platform/host/aced.h"

int PromptRealDefault(const wchar_t* prompt, double& value, int flags) {
    VskGeLib::adsout << prompt << L"<" << value << L">:";
    acedInitGet(flags, nullptr);
    // Read into a copy: the host leaves its result alone unless a number is given, but the
    // caller's default must not depend on that.
    double typed = value;
    int status = acedGetReal(L"", &typed);
    if (status == RTNORM) value = typed;
    return status;
}
