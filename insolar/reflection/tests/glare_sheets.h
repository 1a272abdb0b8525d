#pragma once
// What the glare tests read back from a written drawing through tests/data/glare_sheets.py (its
// tables with their cells and colours, its texts and the ezdxf audit), and the glare periods they
// expect and read from table cells.
#include "cadhost_run.h"

#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace glare_test {

struct Cell {
    int colour = 0;
    std::string text;
};

struct Table {
    std::string title;
    double x = 0, y = 0;
    int rows = 0, columns = 0;
    std::vector<double> widths;
    std::vector<std::vector<Cell>> cells;

    /// The texts of row `row`.
    std::vector<std::string> row_texts(int row) const {
        std::vector<std::string> out;
        for (const Cell& c : cells[static_cast<std::size_t>(row)]) out.push_back(c.text);
        return out;
    }
};

struct Sheets {
    std::vector<Table> tables;      // in drawing order
    std::vector<std::string> texts;  // the texts' contents
    std::vector<std::string> audit;
    std::string output;
};

/// Runs glare_sheets.py on `dxf` in `dir`; tables titled `skip` are left out.
inline Sheets read_sheets(const std::filesystem::path& dir, const std::string& dxf, const std::string& skip = "") {
    using insolar_test::quoted;
    Sheets out;
    auto r = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 " +
                                   quoted(std::filesystem::path(SUITE_TEST_DATA_DIR) / "glare_sheets.py") + " " + dxf + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    out.output = r.output;
    std::istringstream in(r.output);
    bool keep = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("AUDIT", 0) == 0) out.audit.push_back(line);
        if (line.rfind("TEXT ", 0) == 0) {
            int used = 0;
            double x, y, h;
            std::sscanf(line.c_str(), "TEXT %lf %lf %lf %n", &x, &y, &h, &used);
            out.texts.push_back(line.substr(static_cast<size_t>(used)));
        }
        if (line.rfind("TABLE ", 0) == 0) {
            Table t;
            int used = 0;
            std::sscanf(line.c_str(), "TABLE %lf %lf %n", &t.x, &t.y, &used);
            t.title = line.substr(static_cast<size_t>(used));
            keep = skip.empty() || t.title != skip;
            if (keep) out.tables.push_back(t);
        } else if (!keep) {
            continue;
        } else if (line.rfind("SIZE ", 0) == 0) {
            Table& t = out.tables.back();
            std::sscanf(line.c_str(), "SIZE %d %d", &t.rows, &t.columns);
            t.cells.assign(static_cast<size_t>(t.rows), std::vector<Cell>(static_cast<size_t>(t.columns)));
        } else if (line.rfind("WIDTHS ", 0) == 0) {
            std::istringstream w(line.substr(7));
            for (double v; w >> v;) out.tables.back().widths.push_back(v);
        } else if (line.rfind("CELL ", 0) == 0) {
            int row = 0, col = 0, colour = 0, used = 0;
            if (std::sscanf(line.c_str(), "CELL %d,%d %d %n", &row, &col, &colour, &used) < 3) continue;
            Table& t = out.tables.back();
            if (row < t.rows && col < t.columns)
                t.cells[row][col] = {colour, line.size() > static_cast<size_t>(used) ? line.substr(static_cast<size_t>(used)) : ""};
        }
    }
    return out;
}

using Periods = std::vector<std::pair<double, double>>;

/// The periods of the steps from `start` to `end` that `reached(minute)` accepts, each standing
/// for half a step either side (within start..end); touching periods join.
template <class Reached>
Periods reached_periods(int start, int end, int step, Reached reached) {
    Periods out;
    for (int t = start; t <= end; t += step) {
        if (!reached(t)) continue;
        const double from = std::max<double>(start, t - step / 2.0), to = std::min<double>(end, t + step / 2.0);
        if (!out.empty() && std::abs(out.back().second - from) < 1e-9) out.back().second = to;
        else out.emplace_back(from, to);
    }
    return out;
}

/// "hh:mm～hh:mm" items joined by `separator`.
inline Periods parse_periods(const std::string& text, char separator) {
    Periods out;
    int h1, m1, h2, m2, used = 0;
    for (const char* p = text.c_str(); std::sscanf(p, "%d:%d～%d:%d%n", &h1, &m1, &h2, &m2, &used) == 4;) {
        out.emplace_back(h1 * 60 + m1, h2 * 60 + m2);
        p += used;
        if (*p != separator) break;
        ++p;
    }
    return out;
}

inline double total_of(const Periods& p) {
    double t = 0;
    for (auto [a, b] : p) t += b - a;
    return t;
}

/// Minutes as "hh:mm".
inline std::string clock_text(double minutes) {
    char text[16];
    const int m = static_cast<int>(std::lround(minutes));
    std::snprintf(text, sizeof text, "%02d:%02d", m / 60, m % 60);
    return text;
}

}  // namespace glare_test
