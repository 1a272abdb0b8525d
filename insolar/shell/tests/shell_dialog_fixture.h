#pragma once
// A fixture for the shell's dialogs driven by script lines in this process: the settings of a
// fresh start with two standards, sunSet.dat kept in a folder of the test's own, and a runner that
// feeds a script to one modal dialog and collects what the driver printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/ui_resources.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

namespace shell_test {

inline std::string utf8(const CString& s) { return platform::win::narrow(s.str()); }

struct Outcome {
    INT_PTR code;
    bool stopped;  // the script stopped at an invalid line or ran out while the dialog waited
    std::string out;
};

class ShellDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("shell_dialog_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "support");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (root_ / "support").c_str(), 1);
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet national;
        national.Name = L"国家标准";
        national.Date = TSunDate(2023, 1, 20);  // 大寒
        national.StartHour = 8;
        national.EndHour = 16;
        national.Interval = 5;
        national.EffectiveRule = 1;
        national.StatMethod = 0;
        AddSunStd(&national);
        TSunStdSet shanghai;
        shanghai.Name = L"上海标准";
        shanghai.Date = TSunDate(2023, 12, 22);  // 冬至
        shanghai.StartHour = 9;
        shanghai.EndHour = 15;
        shanghai.Interval = 10;
        shanghai.EffectiveRule = 0;
        AddSunStd(&shanghai);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::CurCity = L"北京";
        TSunSettings::StartHour = 9;
        TSunSettings::StartMinute = 0;
        TSunSettings::EndHour = 15;
        TSunSettings::EndMinute = 0;
        TSunSettings::Interval = 10;
        TSunSettings::AnaDate = TSunDate(2023, 5, 5);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    template <class Dialog>
    Outcome run(Dialog& d, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope res(insolar::shell::shell_resources());
        const INT_PTR code = d.DoModal();
        return Outcome{code, reader.stopped(), out.str()};
    }

    static std::vector<std::string> std_names() {
        std::vector<std::string> names;
        for (POSITION p = TSunSettings::StdList.GetHeadPosition(); p;)
            names.push_back(utf8(TSunSettings::StdList.GetNext(p)->Name));
        return names;
    }
    std::filesystem::path root_;
};

}  // namespace shell_test
