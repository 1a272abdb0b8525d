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

/// Expects `got` to be `want`: block, texts and extended data exactly; position and scales within
/// 0.05 and the rotation within 0.001 degree, the six significant digits the dump writes.
inline void expect_insert(const SunInsert& got, const SunInsert& want) {
    EXPECT_EQ(got.block, want.block);
    EXPECT_NEAR(got.x, want.x, 0.05);
    EXPECT_NEAR(got.y, want.y, 0.05);
    EXPECT_NEAR(got.z, want.z, 0.05);
    EXPECT_NEAR(got.rotation, want.rotation, 1e-3);
    EXPECT_NEAR(got.sx, want.sx, 0.05);
    EXPECT_NEAR(got.sz, want.sz, 0.05);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.xdata, want.xdata);
}

/// The two texts of a reference labelled `floor`-`number`.
inline std::vector<std::string> label_texts(int floor, int number) {
    return {std::to_string(floor) + "-" + std::to_string(number), std::to_string(number)};
}

}  // namespace insolar_test
