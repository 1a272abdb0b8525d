#pragma once
// The command THardGL: whether previews use OpenGL hardware acceleration. The answer goes into the
// registry value "OptimizeOpenGL" under "Settings" (read by every preview made afterwards: 1 renders
// in the window, 0 off screen) and into the process-wide software switch of the preview's window
// pixel format (paintwork::render::software_opengl). Every offscreen format here is a software one,
// so the switch changes only which format a preview window asks for.

/// Asks "\n是否使用OpenGL硬件加速" (default: the stored value, else the switch's), then stores the
/// answer; a cancelled question writes back the value read.
void THardGL();
