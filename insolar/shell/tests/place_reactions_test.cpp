// The place reactions of the place, date and time block in a host dialog driven by script: the
// place combo, the picker reached from the combo's last item or the button, and the messages for a
// missing place database and an unknown city.
#include "insolar/shell/ui/sun_data_set.h"

#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/place_dlg.h"
#include "place_test_util.h"

#include <vector>

using namespace place_test;

namespace {

constexpr UINT kHostDialog = 9201;

// A dialog that also carries the place, date and time block. The constructor creates the picker
// and looks up the current city without reporting. OnOK copies the combo items, the selection and
// the latitude text while the controls exist; selected stays -2 if OnOK never ran, a value
// GetCurSel never returns.
class PlaceHost : public CDialog, public TSunDataSet {
public:
    PlaceHost() : CDialog(kHostDialog) {
        PlaceDlg = new CPlaceDlg(nullptr);
        LookUpCurrentCity(/*report=*/false);
    }
    std::vector<std::wstring> items;
    int selected = -2;
    CString latitude;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Settings are loaded before UpdateData(FALSE), so the exchange shows them in the
        // controls.
        LoadSettings(false);
        UpdateData(FALSE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override { ExchangeSunData(dx); }
    void OnOK() override {
        for (int i = 0; i < PlaceCombo.GetCount(); ++i) {
            CString text;
            PlaceCombo.GetLBText(i, text);
            items.push_back(text.str());
        }
        selected = PlaceCombo.GetCurSel();
        GetDlgItem(kLatitude)->GetWindowText(latitude);
        CDialog::OnOK();
    }
    afx_msg void OnPlaceSelChange() { ChoosePlace(*this); }
    afx_msg void OnPickPlace() { PickPlace(*this); }
    DECLARE_MESSAGE_MAP()
};

// A selection change in the place combo goes to ChoosePlace, and a click on the pick button goes
// to PickPlace.
BEGIN_MESSAGE_MAP(PlaceHost, CDialog)
    ON_CBN_SELCHANGE(TSunDataSet::kPlaceCombo, &PlaceHost::OnPlaceSelChange)
    ON_BN_CLICKED(TSunDataSet::kPickPlace, &PlaceHost::OnPickPlace)
END_MESSAGE_MAP()

ui::ResourceModule& host_resources() {
    // The labels let scripts name controls by their text: "@当前地点=" sets combo 1007 and "@地点选择"
    // clicks button 1170. Combo 1007 holds the city list followed by the 地区数据库... item.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("place_reactions_test");
        ui::DialogTemplate t;
        t.id = kHostDialog;
        t.caption = L"日照设置";
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text, DWORD style = 0) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            c.style = style;
            t.controls.push_back(c);
        };
        using K = ui::ControlKind;
        add(1315, K::Static, L"日照标准:");
        add(1244, K::ComboBox, L"", CBS_DROPDOWNLIST);
        add(-1, K::Static, L"当前地点:");
        add(1007, K::ComboBox, L"", CBS_DROPDOWNLIST);
        add(1170, K::Button, L"地点选择");
        add(-1, K::Static, L"纬度:");
        add(1027, K::Edit, L"", ES_READONLY);
        add(-1, K::Static, L"经度:");
        add(1028, K::Edit, L"", ES_READONLY);
        add(-1, K::Static, L"时差:");
        add(1227, K::Edit, L"", ES_READONLY);
        add(1243, K::DateTime, L"");
        add(-1, K::Static, L"节气:");
        add(1009, K::ComboBox, L"", CBS_DROPDOWNLIST);
        add(1091, K::Static, L"开始:");
        add(1245, K::Edit, L"");
        add(1095, K::Static, L"结束:");
        add(1246, K::Edit, L"");
        add(1190, K::Static, L"计算精度:");
        add(1116, K::Edit, L"");
        add(1030, K::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
        add(IDOK, K::Button, L"确定");
        add(IDCANCEL, K::Button, L"退出");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

// 上海 is in the city list that SetUp builds but not in this table, so it is the unknown city in the
// tests.
const std::initializer_list<Place> kPlaces = {
    {L"北京", L"北京市", L"116.4074000000", L" 39.9042000000", L"首都"},
    {L"石家庄", L"河北省", L"114.5149000000", L" 38.0428000000"},
    {L"保定", L"河北省", L"115.4648000000", L" 38.8739000000"},
};

class PlaceReactionsTest : public ::testing::Test {
protected:
    // Every setting it touches is shared across tests, so it is reset here. The loops below call
    // SetUp again so that each case starts from the same standard, date, city list and current
    // city 北京.
    void SetUp() override {
        dir_.write_zone(kPlaces);
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"测试标准";
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::AnaDate = TSunDate(2023, 5, 5);
        set_city_list({L"北京", L"石家庄", L"上海"});
        TSunSettings::CurCity = L"北京";
    }
    // Deletes the CCity objects it removes, and then adds one new CCity per name, in order.
    static void set_city_list(std::initializer_list<const wchar_t*> names) {
        while (!TSunSettings::CityList.IsEmpty()) delete TSunSettings::CityList.RemoveHead();
        for (const wchar_t* n : names) TSunSettings::CityList.AddTail(new CCity(n));
    }
    static std::vector<std::wstring> city_list() {
        std::vector<std::wstring> out;
        for (POSITION pos = TSunSettings::CityList.GetHeadPosition(); pos;)
            out.push_back(TSunSettings::CityList.GetNext(pos)->Name.str());
        return out;
    }
    Outcome run(PlaceHost& host, const std::string& script) { return run_dialog(host, script, &host_resources()); }
    SupportDir dir_;
};

TEST_F(PlaceReactionsTest, ChoosingAKnownCityMovesThePlace) {
    PlaceHost host;
    Outcome r = run(host, "@当前地点=石家庄\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(TSunSettings::CurCity, CString(L"石家庄"));
    EXPECT_EQ(host.Zone.Longitude, CString(L"114.5149000000"));
    // 38.0428 gives 2.568 minutes, which rounds to 38度3分; 石家庄 is item 1 of the combo.
    EXPECT_EQ(host.latitude, CString(L"38度3分"));
    EXPECT_EQ(host.selected, 1);

    // The next dialog opens with that place.
    PlaceHost next;
    r = run(next, "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(next.selected, 1);
    EXPECT_EQ(next.latitude, CString(L"38度3分"));
}

TEST_F(PlaceReactionsTest, AnUnknownCityIsRefusedAndThePreviousOneStays) {
    PlaceHost host;
    Outcome r = run(host, "@当前地点=上海\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_NE(r.out.find("请在地区数据库中建立 上海 的位置数据"), std::string::npos) << r.out;
    // The refusal leaves the current city at 北京, and the combo goes back to item 0.
    EXPECT_EQ(TSunSettings::CurCity, CString(L"北京"));
    EXPECT_EQ(host.selected, 0);
    EXPECT_EQ(host.Zone.City, CString(L"北京"));
}

TEST_F(PlaceReactionsTest, APickedCityIsInsertedAboveTheDatabaseItemAndKept) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"from the combo's last item", "@当前地点=地区数据库...\n@省份=河北省\n@地区和城市=保定\n@OK\n\n"},
        {"from the button", "@地点选择\n@省份=河北省\n@地区和城市=保定\n@OK\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        {
            PlaceHost host;
            Outcome r = run(host, c.script);
            ASSERT_EQ(r.code, IDOK) << r.out;
            EXPECT_EQ(TSunSettings::CurCity, CString(L"保定"));
            EXPECT_EQ(host.Zone.Latitude, CString(L" 38.8739000000"));
            // The picked city is appended to the city list, so in the combo it lands at index 3,
            // just above the database item.
            const std::vector<std::wstring> want = {L"北京", L"石家庄", L"上海", L"保定", L"地区数据库..."};
            EXPECT_EQ(host.items, want);
            EXPECT_EQ(host.selected, 3);
        }
        // This is read after host is destroyed, which shows that the addition lives in the shared
        // city list and so reaches the next dialog, which again lists 5 items and selects 3.
        EXPECT_EQ(city_list(), (std::vector<std::wstring>{L"北京", L"石家庄", L"上海", L"保定"}));
        PlaceHost next;
        Outcome r = run(next, "\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_EQ(next.items.size(), 5u);
        EXPECT_EQ(next.selected, 3);
    }
}

TEST_F(PlaceReactionsTest, PickingAListedCityOrCancellingAddsNothing) {
    struct Case {
        const char* name;
        const char* script;
        const wchar_t* city;
        int selected;
    };
    // "#3" is the 地区数据库... item, so it opens the picker. A listed city selects its existing entry,
    // and Cancel reselects the current one; both leave 4 combo items and 3 cities.
    const Case cases[] = {
        {"a city already listed is selected", "@1007=#3\n@省份=河北省\n@地区和城市=石家庄\n@OK\n\n", L"石家庄", 1},
        {"cancel from the combo reselects the current city", "@1007=#3\n@CANCEL\n\n", L"北京", 0},
        {"cancel from the button", "@1170\n@CANCEL\n\n", L"北京", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PlaceHost host;
        Outcome r = run(host, c.script);
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_EQ(TSunSettings::CurCity, CString(c.city));
        EXPECT_EQ(host.selected, c.selected);
        EXPECT_EQ(host.items.size(), 4u);
        EXPECT_EQ(city_list().size(), 3u);
    }
}

TEST_F(PlaceReactionsTest, OpeningReportsAMissingDatabaseOrAnUnknownCurrentCity) {
    {
        TSunSettings::CurCity = L"上海";
        PlaceHost host;
        Outcome r = run(host, "\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_NE(r.out.find("请在地区数据库中建立 上海 的位置数据"), std::string::npos) << r.out;
        // The unknown current city is still shown selected at its combo index, 2, after the
        // message.
        EXPECT_EQ(host.selected, 2);
    }
    {
        fs::remove(dir_.zone());
        TSunSettings::CurCity = L"北京";
        PlaceHost host;
        Outcome r = run(host, "@当前地点=石家庄\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_NE(r.out.find("未能打开地区数据库Zone.dbf!"), std::string::npos) << r.out;
        EXPECT_EQ(host.items.size(), 4u) << "the combo is filled from the city list all the same";
        // With the database gone, the choice of 石家庄 cannot be confirmed, so the place stays 北京
        // with the default longitude 0.0.
        EXPECT_EQ(TSunSettings::CurCity, CString(L"北京")) << "without a database no city can be verified";
        EXPECT_EQ(host.Zone.Longitude, CString(L"0.0"));
    }
}

}  // namespace
