#pragma once
// The settings runs of the analysis commands: show a settings dialog, read its numbers, and echo
// what is about to be computed on the command line ("北京：2024年12月21日", then the time range and
// step). Each returns true when the user confirmed and the outputs were written; a cancelled
// dialog returns false, prints nothing and leaves the outputs alone. Units: degrees for longitude,
// latitude and declination, hours for the time equation, minutes of the day for start and end,
// minutes for the step. `caption` becomes the dialog's window text.

/// "日照设置" (template 1000).
bool RunSunSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                       int* startMinute, int* endMinute, int* stepMinutes, const wchar_t* caption);
/// "日照设置" with "标准时间" (template 1055); also the orientation flag (1 when the current standard
/// uses the facing-dependent time windows).
bool RunWindowSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                          int* startMinute, int* endMinute, int* stepMinutes, int* orientationFlag,
                          const wchar_t* caption);
/// The single-point dialog; also the analysis height in drawing units, echoed with the drawing's
/// LUPREC decimals.
bool RunPointSetupDialog(double* longitude, double* latitude, double* declination, double* timeEquation,
                         int* startMinute, int* endMinute, int* stepMinutes, double* height, const wchar_t* caption);
