#pragma once
// Keys held down for GetKeyState by code of our own: controls whose driver actions take modifiers
// ("click=Ctrl+3") hold them around the mouse messages they send.
#include "platform/mfc/win_types.h"

namespace ui {
/// Holds key `vk` (VK_CONTROL, VK_SHIFT...) down, or lets it go.
void hold_key(UINT vk, bool held);
}  // namespace ui
