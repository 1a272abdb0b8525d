// Help for a user at the command line: the commands by group (HELP, "?" at "Command:"), the
// keywords of the waiting prompt ("?" there) and the words Tab completes to.
#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/rxentry.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <set>

namespace platform::host::editor {

namespace {
// Names are listed in lines of about this many columns under their group's name.
constexpr std::size_t kHelpLineWidth = 78;
}  // namespace

int print_command_help() {
    const std::set<std::wstring> unbuilt = unbuilt_command_names();
    bool marked = false;
    std::wstring line;
    auto flush = [&] {
        if (!line.empty()) print_line(L"  " + line);
        line.clear();
    };
    auto add = [&](const std::wstring& name) {
        std::wstring shown = name;
        if (unbuilt.count(upper(name))) {
            shown += L'*';
            marked = true;
        }
        if (!line.empty() && line.size() + 1 + shown.size() > kHelpLineWidth) flush();
        if (!line.empty()) line += L' ';
        line += shown;
    };
    std::wstring group;
    bool first = true;
    for (const CommandInfo& c : registered_commands()) {
        if (first || c.group != group) {
            flush();
            group = c.group;
            first = false;
            print_line(group + L":");
        }
        add(c.name);
    }
    flush();
    for (const DemandPlugin& p : demand_loadable_plugins()) {
        print_line(L"Plug-in " + platform::win::widen(p.name) + L" (loaded when one of its commands is typed):");
        for (const std::wstring& name : p.commands) add(name);
        flush();
    }
    if (marked) print_line(L"* not built yet: the command says so and changes nothing.");
    print_line(L"Type a command's name to run it; Tab completes names, Esc cancels, Enter repeats the last command.");
    return RTNORM;
}

void print_prompt_keywords() {
    const auto& kws = state().prompt_keywords;
    if (kws.empty()) {
        print_line(L"This prompt takes no keywords.");
        return;
    }
    std::wstring list;
    for (const Keyword& k : kws) list += (list.empty() ? L"" : L"/") + k.local;
    print_line(L"Keywords: " + list);
}

std::vector<std::wstring> completion_words() {
    const State& s = state();
    std::vector<std::wstring> words;
    if (s.at_command_prompt) {
        for (const CommandInfo& c : registered_commands()) words.push_back(c.name);
        // Commands of plug-ins not loaded yet: typing one loads its plug-in.
        for (const DemandPlugin& p : demand_loadable_plugins()) words.insert(words.end(), p.commands.begin(), p.commands.end());
    } else {
        for (const Keyword& k : s.prompt_keywords) words.push_back(k.local);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace platform::host::editor
