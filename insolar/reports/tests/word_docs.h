#pragma once
// Reading Word documents back for the writer tests: python-docx's view of a .docx (the lines of
// platform/media/tests/data/read_docx.py), and LibreOffice's text of it through a PDF.
#include "platform/run_command.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace word_test {

namespace fs = std::filesystem;

inline std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

/// What python-docx reads: the body's paragraphs and tables in order ("P"/"T" lines), and for
/// every table its cells by (row, column), the fields after "C r c" split on blanks.
struct Docx {
    bool ok = false;
    std::string output;
    std::vector<std::string> lines;
    std::string order;   // one letter a body block: P or T
    /// Lines starting with `kind` ("P ", "T "...), in order.
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(kind, 0) == 0) out.push_back(l);
        return out;
    }
    /// Cell lines of table `t` (from 0) keyed by (row, column): "id fill valign font east size bold underline colour | text".
    std::map<std::pair<int, int>, std::string> cells(int t) const {
        std::map<std::pair<int, int>, std::string> out;
        int table = -1;
        for (const auto& l : lines) {
            if (l.rfind("T ", 0) == 0) ++table;
            if (table != t || l.rfind("C ", 0) != 0) continue;
            std::istringstream in(l.substr(2));
            int r = 0, c = 0;
            in >> r >> c;
            std::string rest;
            std::getline(in >> std::ws, rest);
            out[{r, c}] = rest;
        }
        return out;
    }
};

inline Docx read_docx(const fs::path& file) {
    auto r = platform::run_command("/usr/bin/python3 " + q(READ_DOCX) + " " + q(file) + " 2>&1");
    Docx d;
    d.ok = r.status == 0;
    d.output = r.output;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        d.lines.push_back(line);
        if (line.rfind("P ", 0) == 0) d.order += 'P';
        if (line.rfind("T ", 0) == 0) d.order += 'T';
    }
    return d;
}

/// The text LibreOffice lays out for `file`: converted to PDF headless, with a profile of its
/// own under `work`, and read back by pdftotext. Empty (with `why` set) when that fails.
inline std::string libreoffice_text(const fs::path& file, const fs::path& work, std::string& why) {
    fs::create_directories(work / "pdf");
    auto convert = platform::run_command("timeout 180 soffice --headless -env:UserInstallation=file://" + (work / "profile").string() +
                                         " --convert-to pdf --outdir " + q(work / "pdf") + " " + q(file) + " 2>&1");
    const fs::path pdf = work / "pdf" / (file.stem().string() + ".pdf");
    if (convert.status != 0 || !fs::exists(pdf)) {
        why = convert.output;
        return {};
    }
    auto text = platform::run_command("pdftotext -layout " + q(pdf) + " - 2>&1");
    if (text.status != 0) why = text.output;
    return text.status == 0 ? text.output : std::string();
}

inline bool have_libreoffice() {
    static const bool ok = std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0;
    return ok;
}

}  // namespace word_test
