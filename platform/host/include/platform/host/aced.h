#pragma once
// The editor's input and output: prompts for points, distances, angles, numbers, strings and
// keywords read from the current answer reader (terminal or script), messages, host command
// calls, system variables, coordinate conversion, graphics reads, the progress meter and the user
// break. Every function answers the host's status codes (RTNORM, RTNONE, RTCAN, RTERROR, RTKWORD).
#include "platform/host/resbuf.h"

#include <cstddef>

struct MSG;

// acedInitGet flags: they hold for the next input call only.
/// The host asks a modeless dialog with this message whether it keeps the keyboard focus while
/// the command line takes input; a dialog that answers TRUE keeps it.
constexpr unsigned WM_ACAD_KEEPFOCUS = 0x7101;

constexpr int RSG_NONULL = 1;     // empty input is refused
constexpr int RSG_NOZERO = 2;     // zero is refused
constexpr int RSG_NONEG = 4;      // negative values are refused
constexpr int RSG_NOLIM = 8;      // no limits checking (there are no limits here)
constexpr int RSG_GETZ = 16;      // points keep their z
constexpr int RSG_DASH = 32;      // dashed rubber band (no effect headless)
constexpr int RSG_2D = 64;        // distances measured in the XY plane
constexpr int RSG_OTHER = 128;    // any text is accepted as a keyword (RTKWORD, read by acedGetInput)
constexpr int RSG_DDISTFIRST = 256;
constexpr int RSG_TRACKUCS = 512;
constexpr int RSG_NOORTHOZ = 1024;
constexpr int RSG_NOOSNAP = 2048;
constexpr int RSG_NODDIST = 4096;

/// Sets the flags and keywords of the next input call. Keywords are separated by blanks; the
/// capital letters of a keyword are its abbreviation ("eXit" takes "x", "X", "exit"); a keyword in
/// lower case only is typed whole. Words after a lone "_" are the global names returned in place
/// of the local ones, in the same order.
int acedInitGet(int flags, const ACHAR* keywords = nullptr);

/// Points in UCS (identical to WCS in the headless host). With a base point `pt` relative input
/// "@dx,dy" and "@d<angle" is taken from it; otherwise from LASTPOINT. RTNORM, RTNONE (Enter),
/// RTKWORD (keyword: read it with acedGetInput), RTCAN, RTERROR (invalid input in a script).
int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);
/// The other corner of a rectangle whose first corner is `pt` (required).
int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result);
/// A distance: a number, or a point whose distance from `pt` is taken (without `pt`, two points).
int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result);
/// An angle in radians: a number of degrees, or a point whose direction from `pt` is taken.
int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetReal(const ACHAR* prompt, ads_real* result);
int acedGetInt(const ACHAR* prompt, int* result);
/// A text answer of at most bufLen-1 characters (a longer one is refused as invalid input).
/// With cronly 0 the answer ends at its first blank.
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen);
template <size_t N> int acedGetString(int cronly, const ACHAR* prompt, ACHAR (&result)[N]) {
    return acedGetString(cronly, prompt, result, N);
}
/// A keyword declared with acedInitGet (RTNORM with the keyword in `result`).
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen);
template <size_t N> int acedGetKword(const ACHAR* prompt, ACHAR (&result)[N]) {
    return acedGetKword(prompt, result, N);
}
/// The keyword (or, with RSG_OTHER, the text) of the last input call that returned RTKWORD.
int acedGetInput(ACHAR* result, size_t bufLen);
template <size_t N> int acedGetInput(ACHAR (&result)[N]) { return acedGetInput(result, N); }

/// Prints on the command line (standard output, UTF-8). Wide format: %s takes a wide string.
int acutPrintf(const ACHAR* format, ...);
/// Prints `message` and asks "Yes/No" style nothing: an alert is a message on the command line.
int acedAlert(const ACHAR* message);
/// Prompts are printed as they are.
int acedPrompt(const ACHAR* message);
/// Reports a failure of a database or plug-in call: `message` is printed on the command line
/// after the host's "*** failure: " mark.
void acdbFail(const ACHAR* message);

/// Runs a host command with typed arguments, ended by 0 (or RTNONE for Enter): RTSTR text,
/// RTPOINT / RT3DPOINT a point (ads_point), RTREAL a double, RTSHORT an int (16-bit value),
/// RTLONG a 32-bit integer, RTANG an angle in radians, RTENAME an entity (ads_name), RTPICKS a
/// selection set. Each argument answers one prompt of the command. RTNORM, or RTERROR when the
/// command is unknown, an argument is refused or the command fails; RTCAN when it was cancelled.
int acedCommand(int rtype, ...);
/// The same with the arguments as a result-buffer chain.
int acedCmd(const resbuf* args);
/// Posts text to the command line: it is read before the next answer line. A command name and
/// newline run that command after the current one; each escape character (\x1b, or "^C") cancels
/// one prompt: two escapes posted at once end the waiting prompt and the one asked next.
int acedPostCommand(const ACHAR* text);
/// A filter of the window messages posted to the host's windows (the main frame among them): it
/// sees each message before its window and consumes it by answering TRUE.
typedef int (*AcedFilterWinMsgFn)(MSG* msg);   // BOOL (*)(MSG*)
/// Adds a filter; false when it is registered already (or null).
bool acedRegisterFilterWinMsg(const AcedFilterWinMsgFn pfn);
/// Removes a filter; false when it was not registered.
bool acedRemoveFilterWinMsg(const AcedFilterWinMsgFn pfn);

/// Asks for a fresh command prompt once the current command ends. The session prints "Command: "
/// after every command anyway, so there is nothing more to do.
void acedPostCommandPrompt();

/// System variables of the session. Integer variables come back as RTSHORT; reals as RTREAL;
/// texts as RTSTR (freed by the caller with acdbFree); points as RT3DPOINT. RTERROR for an unknown
/// name or, in acedSetVar, a read-only variable or a value of the wrong kind.
int acedGetVar(const ACHAR* name, resbuf* result);
int acedSetVar(const ACHAR* name, const resbuf* value);

/// Converts a point (disp 0) or a displacement (disp 1) between coordinate systems: RTSHORT 0 WCS,
/// 1 UCS, 2 DCS, 3 PSDCS; RT3DPOINT an extrusion direction (the object system of that normal);
/// RTENAME the object system of an entity. The headless host's UCS and view are the world's.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result);

/// Graphics read: the next input as a user event. type 3 point picked, 5 cursor moved ("@MOVE
/// x,y"), 2 keyboard (RTSHORT character; Enter is 13), 25 right button (an empty line). RTCAN for
/// @ESC, @BREAK or the end of the input.
int acedGrRead(int track, int* type, resbuf* result);

/// True once when the user asked for a break: Ctrl-C at a terminal, or the next script line is
/// "@BREAK" (which is consumed); "@BREAK n" breaks at the n-th test while it is next.
int acedUsrBrk();

/// The status-bar progress meter, drawn on standard error when it is a terminal.
int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();

/// Redraws the screen (nothing to draw headless).
int acedRedraw(const ads_name ent, int mode);
int acedUpdateDisplay();
