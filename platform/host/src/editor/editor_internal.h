#pragma once
// State shared by the editor's files: the answer stream (command arguments, posted text, the
// current reader), acedInitGet settings, the session's system variables and selection memory.
#include "platform/host/aced.h"
#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui { class ScriptReader; }
class AcDbDatabase;

namespace platform::host::editor {

struct Keyword {
    std::wstring local;    // as declared
    std::wstring abbrev;   // its capital letters (the whole word when it has none)
    std::wstring global;   // the global name returned (the local one when none was given)
};

struct InitGet {
    int flags = 0;
    std::vector<Keyword> keywords;
};
/// Parses an acedInitGet keyword list.
std::vector<Keyword> parse_keywords(const std::wstring& list);
/// The keyword `text` names (case-insensitive: full word or abbreviation), or null.
const Keyword* match_keyword(const std::vector<Keyword>& kws, const std::wstring& text);

/// One answer as the editor reads it.
struct Answer {
    enum Kind { Text, Move, Cancel, Failed } kind = Text;
    std::wstring text;      // for Text and Move (the point after "@MOVE")
    bool from_command = false;   // an acedCommand argument
};

struct State {
    std::optional<InitGet> init_get;          // pending for the next input call
    std::wstring last_input;                  // the keyword or text of the last RTKWORD
    std::deque<std::wstring> command_args;    // acedCommand arguments, one per prompt
    bool in_command_call = false;
    bool command_failed = false;              // an argument was refused
    std::deque<std::wstring> posted;          // acedPostCommand lines
    int escapes_posted = 0;                   // posted escapes not yet met by a prompt: each cancels one
    std::vector<AcDbObjectId> pick_first;
    std::vector<AcDbObjectId> previous;
    bool quit = false;
    // What a terminal user gets for Tab and "?": the command names at "Command:", else the
    // keywords of the waiting prompt; `takes_help` is false where "?" is an answer (string prompts).
    // A prompt the caller printed itself (an empty prompt to read_answer): shown again after an
    // answer to it was refused at a terminal.
    std::wstring open_prompt;
    bool ask_again = false;
    bool at_command_prompt = false;
    bool takes_help = false;
    std::vector<Keyword> prompt_keywords;
};
State& state();

/// Takes the acedInitGet settings of the next call (empty settings when none are pending).
InitGet take_init_get();

/// Prints `prompt` and reads one answer: acedCommand arguments first, then posted text, then
/// the current reader. Panel lines ("@ID=v", "@ID", "@CLOSE", "@WAIT") go to the open panels and
/// the prompt is asked again; a posted escape cancels. With `allow_move`, "@MOVE p" is returned.
Answer read_answer(const std::wstring& prompt, bool allow_move = false);
/// Reports invalid input. True: ask again (terminal). False: the run stopped (script) or the
/// answer was a command argument; the caller returns RTERROR.
bool reject_input(const Answer& a, const std::wstring& message);

/// Parses a point answer ("x,y", "x,y,z", "@dx,dy[,dz]", "@d<angle"); relative input is taken
/// from `base` (or LASTPOINT when null).
bool parse_point(const std::wstring& text, const AcGePoint3d* base, AcGePoint3d& out);
bool parse_real(const std::wstring& text, double& out);

/// Prints a line (UTF-8) on the command line.
void print_line(const std::wstring& text);
void print_text(const std::wstring& text);

std::wstring upper(std::wstring s);
std::wstring trim(const std::wstring& s);
std::vector<std::wstring> split_blanks(const std::wstring& s);

// System variables (sysvars.cpp).
AcGePoint3d last_point();
void set_last_point(const AcGePoint3d& p);
int int_var(const wchar_t* name, int fallback = 0);
double real_var(const wchar_t* name, double fallback = 0);
void reset_session_vars();

// Selection (selection.cpp, filter.cpp).
/// Wildcard match without regard to case: "*", "?", "#", "@", ".", "[...]", "[~...]", "`"
/// escapes, comma-separated alternatives and "~" negation.
bool wildcard_match(const std::wstring& text, const std::wstring& pattern);
/// Makes a new selection set naming `ids`.
void make_set(const std::vector<AcDbObjectId>& ids, ads_name ss);
/// The ids of a set, or null for a name that names no set.
std::vector<AcDbObjectId>* set_ids(const ads_name ss);
/// Reads a selection interactively with the given prompts; false on cancel (status in `rc`).
int select_interactive(const std::wstring& prompt, const std::wstring& remove_prompt, bool single,
                       const resbuf* filter, std::vector<AcDbObjectId>& out);
/// The entity nearest to `p` within PICKBOX, or null.
AcDbObjectId pick_entity(const AcGePoint3d& p, const resbuf* filter = nullptr);
/// Entities of model space in drawing order (not erased).
std::vector<AcDbObjectId> model_space_entities(AcDbDatabase* db);

// The session (session.cpp, docman.cpp, progress.cpp).
/// The folder of the drawing (empty for a new drawing): first on the support path.
std::string drawing_dir();
/// Replaces the session's drawing (UNDO Back); the old database is deleted.
void replace_drawing(std::unique_ptr<AcDbDatabase> db);
void set_document_file(const std::wstring& path);
/// The drawing file's absolute path (empty for a new drawing).
const std::wstring& document_file();
void install_break_handler();
/// Forgets a Ctrl-C that came while no work asked for breaks: it must not break the next command.
void clear_user_break();
/// True for a script's break line: "@BREAK" (`count` 1) or "@BREAK n" (`count` n, at least 1), the
/// n-th break test while the line is next breaks.
bool break_line(const std::wstring& text, int& count);
/// Records that the drawing as it is now was written to a file (nothing left to save at QUIT).
void note_drawing_saved();
/// QUIT: at a terminal, first offers to save changes that no save and no --out will write.
int quit_session();
/// Runs "(NAME arg ...)" through the plug-in that defined NAME.
int run_lisp_line(const std::wstring& line);

// Commands (commands.cpp).
/// Runs one command by name with the rest of the input coming from the answer stream. RTNORM,
/// RTCAN, or RTERROR (unknown command, failed run).
int run_command(const std::wstring& name);
/// Host commands (host_commands.cpp): returns RTNORM/RTCAN/RTERROR, or RTREJ when `name` is not
/// a host command.
int run_host_command(const std::wstring& name);
/// PROPERTIES (properties.cpp): lists and sets an entity's properties through its automation object.
int cmd_properties();
/// Names of the host commands, for --list-commands.
std::vector<std::wstring> host_command_names();

// Help at a terminal (help.cpp).
/// HELP (and "?" at "Command:"): every command, a line of names for each group.
int print_command_help();
/// "?" at a prompt: its keywords.
void print_prompt_keywords();
/// The words Tab completes to now: command names at "Command:", else the prompt's keywords.
std::vector<std::wstring> completion_words();

}  // namespace platform::host::editor
