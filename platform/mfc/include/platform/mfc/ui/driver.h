#pragma once
// The dialog driver: runs dialogs from the lines of the current script reader. A modal dialog prints
// its title and controls, then takes lines until it ends:
//   @ID=value  @label=value   set a control as a user would (edits get typed characters)
//   @ID  @label               click a button or radio button, toggle a check box
//   @ID:ACTION=args           drag=from,to  drop=from,partnerID,row  dropout=from  key=Name
//                             dblclick=row  menu=COMMANDID  cell=row,col,text  button=row,col  expand=path
//                             select=r1,r2,... (grid rows from 0; the others unselected)
//                             ldrag=x0,y0,x1,y1[,escape|,rbutton] (left button down, one move, up; through
//                             the input queue that GetMessage reads)  dropdown=BUTTON,COMMANDID (toolbars)
//   Controls of our own (CWnd::ui_set_value, ui_action) get values and actions first.
//   @OK or an empty line      Enter (IDOK);   @CANCEL  Escape / close box (WM_CLOSE, then IDCANCEL
//                             without a button), told apart from @2, a click of a button with id 2;
//                             @ESC (the Esc key at a terminal) is @CANCEL;  "?" at a terminal shows it again
//   @CLOSE                    closes a modeless panel;   @WAIT ms  advances the clock, timers fire
//   @0:sysmenu=COMMANDID      chooses an item of the dialog's system menu (WM_SYSCOMMAND); the listing
//                             shows the menu once the dialog has changed it (CWnd::GetSystemMenu)
// Trees: `@ID=a/b` selects by path, `@ID:expand=a/b`, `@ID:drag=a/b,c` drags an item onto another;
// `@ID:key=F2` edits the selected label (when the tree allows it), then `@ID=text` ends the edit
// with that text and `@ID:key=Escape` cancels it; list controls that allow label editing take the
// same three lines for their first selected row. Grids answer cell=, button=, dblclick= and select=.
// Controls of our own may end drags over another control at an item it names (CWnd::ui_locate).
// Invalid lines are reported: a terminal asks again, a script stops at that line.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/mfc/ui/script_reader.h"
#include "platform/mfc/win_types.h"
#include "platform/result.h"

class CBitmap;
struct MSG;
class CDialog;
class CWnd;

namespace ui {

/// Prints the dialog's title and every visible control with id, kind, label and value.
void print_dialog(CWnd& dialog, std::ostream& out);

/// Applies one driver line to a dialog. Fails with the message to show for invalid input (unknown
/// id or label, ambiguous label, value of the wrong kind, disabled control, malformed line).
[[nodiscard]] Result<void> apply_line(CWnd& dialog, const ScriptLine& line);

/// Runs a created modal dialog until it ends: reads lines from the current reader and applies them.
/// At the end of input the dialog is closed as by @CANCEL and a script run is stopped.
void run_modal(CDialog& dialog);

/// Records a modeless dialog (or a dock bar) as an open panel and prints it. A panel takes lines
/// while it is alive and visible; a hidden one waits until it is shown again.
void register_panel(CWnd& panel);
/// The modeless panels that are open (alive and visible), oldest first.
std::vector<CWnd*> open_panels();
/// For a command prompt: when `line` addresses an open panel (@ID..., @label..., @CLOSE, @WAIT),
/// applies it and returns true; false when the line is not for a panel (the prompt handles it).
/// Fails for a panel line that is invalid input.
[[nodiscard]] Result<bool> offer_panel_line(const ScriptLine& line);
/// For programs without a command prompt: reads lines for the open panels until none is open.
void run_panels();

/// Advances the driver's clock by `ms` and delivers the timers that fall due, in time order.
void advance_clock(unsigned ms);
/// Milliseconds since start on the driver's clock.
unsigned long long clock_ms();
/// Delivers posted messages.
void pump_messages();

/// A filter of the messages taken from the posted queue: it sees each message before its window
/// does and consumes it by answering TRUE (as the host's window-message filters do).
using MessageFilter = BOOL (*)(MSG* msg);
/// Adds `filter` (once); false when it is there already or null.
bool add_message_filter(MessageFilter filter);
/// Removes `filter`; false when it was not there.
bool remove_message_filter(MessageFilter filter);

/// The tooltip text of toolbar button `command` as the toolbar's owner answers the tooltip's
/// TTN_NEEDTEXT request (shown in the driver's listing); empty when nobody answers.
std::wstring toolbar_tip(CWnd& toolbar, UINT command);

/// Size of the host's main frame (its client area): it never changes.
inline constexpr int kMainFrameWidth = 1640, kMainFrameHeight = 1080;
/// The host's main frame window: the parent of dialogs opened without one.
CWnd* main_frame();
/// The picture of `window` with its visible children, after posted messages and pending paints;
/// a 1 x 1 white picture for a window that is gone.
void window_snapshot(CWnd& window, CBitmap& out);

}  // namespace ui

/// The main window of the application (the host's main frame).
CWnd* AfxGetMainWnd();
