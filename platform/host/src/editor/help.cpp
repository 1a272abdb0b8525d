// Help for a user at the command line: the commands by group (HELP, "?" at "Command:"), the
// keywords of the waiting prompt ("?" there) and the words Tab completes to.
#include "editor_internal.h"
#include "platform/host/rxentry.h"

#include <algorithm>

namespace platform::host::editor {

namespace {
// Names are listed in lines of about this many columns under their group's name.
constexpr std::size_t kHelpLineWidth = 78;
}  // namespace

int print_command_help() {
    std::vector<CommandInfo> commands = registered_commands();
    std::wstring group, line;
    auto flush = [&] {
        if (!line.empty()) print_line(L"  " + line);
        line.clear();
    };
    for (const CommandInfo& c : commands) {
        if (c.group != group) {
            flush();
            group = c.group;
            print_line(group + L":");
        }
        if (!line.empty() && line.size() + 1 + c.name.size() > kHelpLineWidth) flush();
        if (!line.empty()) line += L' ';
        line += c.name;
    }
    flush();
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
    } else {
        for (const Keyword& k : s.prompt_keywords) words.push_back(k.local);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace platform::host::editor
