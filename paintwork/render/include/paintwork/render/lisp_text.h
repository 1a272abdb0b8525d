#pragma once
// LISP expressions that the render bars post to the command line. Every text they carry (a filter
// pattern, a layer, group or material name, a library path) is written as a LISP string, so that
// the called function receives exactly that text and nothing else on the line runs.
#include <initializer_list>
#include <string>
#include <string_view>

namespace paintwork::render {

/// `text` as a LISP string: in double quotes, each backslash and double quote preceded by a
/// backslash. Every other character, line ends included, is kept as it is.
std::wstring lisp_string(std::wstring_view text);

/// The call line "(NAME \"text\" ...)\n" of function `name` with `texts` as its string arguments.
std::wstring lisp_call(std::wstring_view name, std::initializer_list<std::wstring_view> texts = {});

}  // namespace paintwork::render
