#pragma once
// Message boxes of the library under test, answered by an empty script: what they print is kept.
#include "platform/mfc/ui/script_reader.h"

#include <sstream>
#include <string>
#include <vector>

struct Boxes {
    std::istringstream in{""};
    std::ostringstream out;
    ui::ScriptReader reader{in, /*terminal=*/false, "boxes.scr", &out};
    ui::ReaderScope scope{reader};
    /// The texts of the boxes shown, in order.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        std::string all = out.str();
        for (std::size_t at = all.find("** "); at != std::string::npos; at = all.find("** ", at + 3)) {
            std::size_t end = all.find(" [@OK", at);
            texts.push_back(all.substr(at + 3, end - at - 3));
        }
        return texts;
    }
    int count() const { return static_cast<int>(shown().size()); }
};
