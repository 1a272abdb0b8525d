#pragma once
// Number prompts with a shown default, shared by the table commands and the building commands.

/// Prints `prompt`, then "<", the current `value` (as the kernel's output stream writes a double)
/// and ">:", arms the next input with `flags` (acedInitGet bits: 6 refuses zero and negative
/// values, 0 none) and reads a real into `value`. Returns the host's status unchanged: RTNORM
/// when a number was typed (`value` replaced), RTNONE for Enter (the default stands), RTCAN when
/// cancelled; in every case but RTNORM `value` keeps what it held.
int PromptRealDefault(const wchar_t* prompt, double& value, int flags);
