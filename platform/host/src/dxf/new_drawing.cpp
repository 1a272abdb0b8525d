// The stored new-drawing template.
#include "../database_internal.h"

std::string_view host_new_drawing_template() {
    // The included file supplies constant text, so the returned view never dangles.
    static constexpr std::string_view kTemplate =
#include "new_drawing.inc"
        ;
    return kTemplate;
}
