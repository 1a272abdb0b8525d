#pragma once
// The sunlight windows and points of a cadhost result as ezdxf reads them back (through the
// model tests' dump), taken apart into numbers and attribute texts.
#include "cadhost_run.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace insolar_test {

/// One _SUNWD or _SUNPT reference: block, insertion point, rotation (degrees), X and Z scale, the
/// texts of its attributes in order, and its extended data as the dump writes it ("" for none).
struct SunInsert {
    std::string block;
    double x = 0, y = 0, z = 0, rotation = 0, sx = 0, sz = 0;
    std::vector<std::string> texts;
    std::string xdata;
};

/// The value after `key` in a dump line, up to the next blank.
inline std::string dump_field(const std::string& line, const std::string& key) {
    auto at = line.find(" " + key);
    if (at == std::string::npos) return {};
    at += key.size() + 1;
    return line.substr(at, line.find(' ', at) - at);
}

/// Every reference in drawing order (the audit of the drawing is checked on the way).
inline std::vector<SunInsert> sun_inserts(const fs::path& dir) {
    const auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << "ezdxf's audit found errors";
    std::vector<SunInsert> out;
    for (const auto& line : starting(lines, "INSERT")) {
        SunInsert s;
        s.block = dump_field(line, "block=");
        const std::string at = dump_field(line, "at=");
        char* end = nullptr;
        s.x = std::strtod(at.c_str(), &end);
        s.y = std::strtod(end + 1, &end);
        s.z = std::strtod(end + 1, &end);
        s.rotation = std::atof(dump_field(line, "rot=").c_str());
        s.sx = std::atof(dump_field(line, "sx=").c_str());
        s.sz = std::atof(dump_field(line, "sz=").c_str());
        // "FW=1-1@layer;W=1@layer": the texts without tags and layers.
        const std::string attribs = dump_field(line, "attribs=");
        for (size_t from = 0; from < attribs.size();) {
            size_t stop = attribs.find(';', from);
            if (stop == std::string::npos) stop = attribs.size();
            const std::string item = attribs.substr(from, stop - from);
            const size_t eq = item.find('='), layer = item.rfind('@');
            if (eq != std::string::npos) s.texts.push_back(item.substr(eq + 1, (layer == std::string::npos ? item.size() : layer) - eq - 1));
            from = stop + 1;
        }
        if (auto x = line.find(" xdata="); x != std::string::npos) s.xdata = line.substr(x + 7);
        out.push_back(s);
    }
    return out;
}

}  // namespace insolar_test
