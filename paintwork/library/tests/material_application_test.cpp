// The start-up, shutdown and LISP dispatch of the plug-in, with recording stand-ins for the
// handlers and the subsystems' steps: commands first at load, the command group removed before
// any unload step, function codes equal to row indexes, and codes outside the table refused.
#include "paintwork/library/material_application.h"

#include "platform/host/aced.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& record() {
    static std::vector<std::string> r;
    return r;
}

bool has_command(const wchar_t* name) { return acedRegCmds->lookupGlobalCmd(name) != nullptr; }

void handler_a() { record().push_back("a"); }
void handler_b() { record().push_back("b"); }
void load_step() { record().push_back(has_command(L"PWFIRST") && has_command(L"PWSECOND") ? "load after commands" : "load too early"); }
void close_view() { record().push_back(has_command(L"PWFIRST") || has_command(L"PWSECOND") ? "view with commands" : "view"); }
void drop_filter() { record().push_back("filter"); }

constexpr STArxCommandTable kFirst[] = {{L"PWFIRST", handler_a, ACRX_CMD_USEPICKSET}};
constexpr STArxCommandTable kSecond[] = {{L"PWSECOND", handler_b, ACRX_CMD_MODAL}};
constexpr paintwork::LispFunctionRow kLisp[] = {{L"pwPlain", handler_a}, {L"C:PWCMD", handler_b}, {L"PWLAST", handler_a}};
constexpr void (*const kLoad[])() = {load_step};
constexpr void (*const kUnload[])() = {close_view, drop_filter};

paintwork::MaterialApplication test_application() {
    return {kFirst, kSecond, kLisp, reinterpret_cast<const void*>(&handler_a), kLoad, kUnload};
}

class MaterialApplicationTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The registry file of this test, before anything reads the registry.
        const auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork" / "application";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setenv("CADHOST_REGISTRY", (dir / "registry.reg").c_str(), 1);
    }
    void SetUp() override { record().clear(); }
};

TEST_F(MaterialApplicationTest, CommandsComeFirstAndTheGroupGoesBeforeAnyUnloadStep) {
    const auto app = test_application();
    InitMaterialApplication(app);
    ASSERT_TRUE(has_command(L"PWFIRST"));
    ASSERT_TRUE(has_command(L"PWSECOND"));
    EXPECT_STREQ(acedRegCmds->lookupGlobalCmd(L"PWFIRST")->groupName(), L"PAINTWORK");
    EXPECT_STREQ(acedRegCmds->lookupGlobalCmd(L"PWSECOND")->groupName(), L"PAINTWORK");
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"PWFIRST")->commandFlags(), ACRX_CMD_USEPICKSET);
    UnloadMaterialApplication(app);
    EXPECT_FALSE(has_command(L"PWFIRST"));
    EXPECT_FALSE(has_command(L"PWSECOND"));
    EXPECT_EQ(record(), (std::vector<std::string>{"load after commands", "view", "filter"}));
}

TEST_F(MaterialApplicationTest, FunctionCodesAreRowIndexes) {
    const auto app = test_application();
    DefineLispFunctions(app);
    // acedUndef removes a function only under its own name and code.
    EXPECT_EQ(acedUndef(L"pwPlain", 1), RTERROR);
    for (int code = 0; code < 3; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(acedUndef(kLisp[code].name, code), RTNORM);
    }
}

TEST_F(MaterialApplicationTest, ACodeOutsideTheTableRunsNothing) {
    // Outside a call the host answers no function code (RTERROR), which no row has.
    EXPECT_EQ(acedGetFunCode(), RTERROR);
    EXPECT_EQ(InvokeLispFunction(test_application()), RTERROR);
    EXPECT_TRUE(record().empty());
    // Every message is answered with kRetOK, a call with no code included.
    for (AcRx::AppMsgCode msg : {AcRx::kInvkSubrMsg, AcRx::kUnloadDwgMsg, AcRx::kCfgMsg})
        EXPECT_EQ(paintwork::material_entry_point(test_application(), msg, nullptr), AcRx::kRetOK);
    EXPECT_TRUE(record().empty());
}

}  // namespace
