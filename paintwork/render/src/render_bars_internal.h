#pragma once
// What the render bars' files share: result-buffer ownership (resbuf_ptr.h), request texts, the
// render module's error texts on the command line and the text arguments of a LISP call.
#include "nexcore/acstring.h"
#include "resbuf_ptr.h"

#include <vector>

namespace paintwork::render {

/// A C-heap copy of an ANSI text as wide text, for request records.
ACHAR* wide_copy(const char* text);
/// Prints the render module's text for `code` on the command line.
void print_render_error(int code);
/// Prints "Detach Mat error: TEXT \n" with the render module's text for `code`.
void print_detach_error(int code);
/// The text arguments of the current LISP call, in order; a non-text argument ends them.
std::vector<TACString> text_arguments();

}  // namespace paintwork::render
