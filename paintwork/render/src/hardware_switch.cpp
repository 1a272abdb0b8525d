/*
 * Asks whether to use OpenGL hardware acceleration, offering the stored OptimizeOpenGL setting as
 * the default, and keeps the answer both in software_opengl and in that setting.
 */
#include "paintwork/render/hardware_switch.h"

#include "nexcore/input.h"
#include "nexcore/settings.h"
#include "paintwork/render/material_preview.h"

void THardGL() {
    TRegProperty settings(GetRegLocation(), L"Settings");
    int value = paintwork::render::software_opengl ? 0 : 1;
    settings.GetValue(L"OptimizeOpenGL", value);
    const int answer = VskExport::YesNoQuestion(L"\n是否使用OpenGL硬件加速", value != 0 ? 1 : 0);
    // An answer other than 1 or 0 leaves software_opengl alone, and the earlier value is written
    // back.
    if (answer == 1) {
        paintwork::render::software_opengl = 0;
        value = 1;
    } else if (answer == 0) {
        paintwork::render::software_opengl = 1;
        value = 0;
    }
    settings.SetValue(L"OptimizeOpenGL", value);
}
