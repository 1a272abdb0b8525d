#pragma once
// State shared by the kernel's source files.

namespace nexcore {
/// Non-zero while a TPushMMUnit holds the unit at millimetres.
int& force_millimetres();
}  // namespace nexcore
