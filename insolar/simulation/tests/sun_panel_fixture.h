#pragma once
// What the tests of the two animated sun panels (the 3D shadow simulation and the sun scene) share:
// a known sun standard and day, panel lines offered as the command prompt offers them, and reading
// back what the panel shows and what was printed.
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace sun_panel_test {

/// "测试标准" (the winter solstice of 2026, solar time) as the only and current standard, Beijing
/// as the city and that day as the analysis day.
inline void use_test_standard() {
    if (g_STermTable.IsEmpty()) BuildSTermTables();
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    TSunStdSet standard;
    standard.Name = L"测试标准";
    standard.Date = TSunDate(2026, 12, 22);
    standard.TimeBasis = 0;
    AddSunStd(&standard);
    TSunSettings::CurStdIndex = 0;
    TSunSettings::CurCity = L"北京";
    TSunSettings::AnaDate = TSunDate(2026, 12, 22);
}

/// Offers the lines of `reader` one by one to the open panel, as the command prompt does; fails
/// the test on a line the panel refuses or does not take.
inline void offer_lines(ui::ScriptReader& reader) {
    while (auto line = reader.next_line()) {
        auto taken = ui::offer_panel_line(*line);
        ASSERT_TRUE(taken.has_value()) << line->text << ": " << taken.error().message;
        ASSERT_TRUE(*taken) << line->text << " is not for the panel";
    }
}

/// A window's text in the ANSI code page.
inline std::string text_of(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return platform::win::narrow(static_cast<const wchar_t*>(t));
}

/// How often `what` stands in `text`.
inline int count_in(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace sun_panel_test
