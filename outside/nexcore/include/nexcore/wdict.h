#pragma once
// TWDict: nested sections of name=value settings read from an INI text file (config.ini).
// The syntax is described in outside/nexcore/CONFIG-INI.md: a section name is the path of nested
// sections joined by '/' ("[分析/高级设置/遮挡分析]"), keys are `name=value`, the file is UTF-8,
// or GBK when it is not valid UTF-8.
#include "nexcore/wcstring.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TWDict {
public:
    TWDict() = default;
    TWDict(const TWDict&) = delete;
    TWDict& operator=(const TWDict&) = delete;

    /// Replaces the contents with the file at `path`. Returns 1 when it was read; 0 when it
    /// could not be read (the dictionary is then empty). Lines that are neither a section, a
    /// key nor a comment are skipped and listed in Problems().
    int ReadFile(const wchar_t* path);
    /// Replaces the contents with INI text already in memory (`source` names it in problems).
    void ReadText(const std::wstring& text, const std::wstring& source = L"<text>");
    /// The direct subsection `name`, made when missing. A name with '/' walks several levels.
    TWDict* FindOrAddDict(const wchar_t* name);
    /// The subsection `name` ('/' walks levels), or null.
    const TWDict* FindDict(const wchar_t* name) const;

    /// Typed reads: true when the key is present and its value reads as the type; otherwise
    /// false and `value` keeps what it held. Booleans accept 1/0, true/false, yes/no, on/off
    /// and 是/否; integers and doubles must be numbers as a whole (blanks aside).
    bool GetValue(const wchar_t* key, double& value) const;
    bool GetValue(const wchar_t* key, bool& value) const;
    bool GetValue(const wchar_t* key, int& value) const;
    bool GetValue(const wchar_t* key, TWCString& value) const;
    /// The raw text of `key`, or null.
    const wchar_t* GetString(const wchar_t* key) const;
    void SetValue(const wchar_t* key, const wchar_t* value);

    /// One message per skipped line or bad value ("config.ini:12: ...").
    const std::vector<std::wstring>& Problems() const { return problems_; }
    void Clear();

private:
    TWDict* find_or_add_child(const std::wstring& name);
    const TWDict* find_child(const std::wstring& name) const;

    std::map<std::wstring, std::wstring> values_;
    // Subsections by name: a file of many sections finds each header's section without a scan.
    std::unordered_map<std::wstring, std::unique_ptr<TWDict>> children_;
    std::vector<std::wstring> problems_;
};
