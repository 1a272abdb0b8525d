// LISP strings and call lines for the expressions the render bars post.
#include "paintwork/render/lisp_text.h"

namespace paintwork::render {

std::wstring lisp_string(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    out += L'"';
    return out;
}

std::wstring lisp_call(std::wstring_view name, std::initializer_list<std::wstring_view> texts) {
    std::wstring out = L"(";
    out += name;
    for (std::wstring_view t : texts) {
        out += L' ';
        out += lisp_string(t);
    }
    out += L")\n";
    return out;
}

}  // namespace paintwork::render
