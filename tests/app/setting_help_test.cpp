#include "app/setting_search.h"
#include "app/setting_titles.h"
#include "configuration/setting_names.h"
#include "tests/support/scripted_search.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"

namespace {

// The window in each of its languages: the default Korean file, and English.
class SettingHelpTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        directory = std::make_unique<TestDirectory>(GetParam());
        main().show();
        main().P_main.hide();
        // Two voice ports, as a read fills them.
        StringGrid& grid = main().SG_VoIP_Phone_number;
        grid.setRowCount(3);
        grid.setCell(0, 1, "0/0");
        grid.setCell(0, 2, "0/1");
    }
    void TearDown() override {
        directory.reset();
        WindowTest::TearDown();
    }

    bool english() const { return GetParam(); }

    // Every setting the window holds now, phone numbers by their ports.
    QList<QByteArray> settings() {
        QList<QByteArray> names;
        for (const auto& [name, value] : currentSettings(main(), false)) {
            names << name;
        }
        return names;
    }

    std::unique_ptr<TestDirectory> directory;
};

QString describe(const QList<QByteArray>& names) {
    return QString::fromLatin1(names.join(", "));
}

}  // namespace

// Every field of a setting, and the caption beside it, tells what the setting is in the
// window's language.
TEST_P(SettingHelpTest, EveryFieldCarriesItsDescriptionAsItsTip) {
    for (const SettingInfo& s : settingNames()) {
        const QByteArray wanted = cp949(english() ? s.english.constData() : s.korean.constData());
        for (Control* field : settingControls(main(), s.name)) {
            EXPECT_EQ(field->hint(), wanted)
                << s.name.constData() << " " << field->name().constData();
        }
    }
    EXPECT_EQ(main().L_IP_address.hint(), main().ED_Static_IP_address.hint());
    EXPECT_EQ(main().CK_service_ftp.hint(), settingDescription("service.ftp"));
}

// A setting is found by zorv-cli's name, and by its name on the pages in either language,
// whole or without its page: always among the first three, so that at most two arrows and
// Enter reach it.
TEST_P(SettingHelpTest, EverySettingIsFoundByEachOfItsNamesAmongTheFirstThree) {
    const QList<QByteArray> all = settings();
    ASSERT_TRUE(all.contains("phone.0/1"));
    for (const QByteArray& name : all) {
        EXPECT_EQ(findSettings(main(), name).value(0), name);
        QList<QByteArray> titles = settingNamesInBothLanguages(main(), name);
        titles << shownSettingName(main(), name);
        ASSERT_EQ(titles.size(), 3) << name.constData();
        for (const QByteArray& title : titles) {
            const QByteArray withoutPage = title.mid(title.indexOf(" - ") + 3);
            for (const QByteArray& typed : {title, withoutPage}) {
                const QList<QByteArray> found = findSettings(main(), typed);
                EXPECT_GE(found.indexOf(name), 0) << fromCp949(typed).toStdString();
                EXPECT_LT(found.indexOf(name), 3)
                    << fromCp949(typed).toStdString() << ": " << describe(found).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingHelpTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "English" : "Korean");
                         });

struct PartCase {
    const char* typed;  // UTF-8
    const char* first;
};

// Part of a name finds it too, in any case and with or without blanks; the list shows the
// name on the pages, zorv-cli's name and the description.
TEST_F(WindowTest, PartOfANameListsTheMatchesWithTheirDescriptions) {
    main().show();
    main().P_main.hide();
    const PartCase cases[] = {
        {"h323.id", "h323.id"},
        {"H323 ID", "h323.id"},
        {"netm", "wan.netmask"},
        {"sip.", "sip.username"},
        {"secondary sip", "sip.server2"},
        {"secondarysip", "sip.server2"},
        {"telnet port", "service.telnet.port"},
    };
    for (const PartCase& c : cases) {
        EXPECT_EQ(findSettings(main(), cp949(c.typed)).value(0), QByteArray(c.first)) << c.typed;
    }
    EXPECT_TRUE(findSettings(main(), "").isEmpty());
    EXPECT_TRUE(findSettings(main(), "no such thing").isEmpty());

    ScriptedSearch search;
    search.typed = "gatekeeper";
    main().shortcut(TF_zorv_config_main::kSearchShortcut);
    ASSERT_EQ(search.asked, 1);
    EXPECT_EQ(search.headings,
              (QList<QByteArray>{main().Msg_Setting, main().Msg_Cli_Name, main().Msg_Description}));
    ASSERT_GE(search.rows.size(), 2);
    EXPECT_EQ(search.rows[0].cells,
              (QList<QByteArray>{shownSettingName(main(), search.rows[0].key), search.rows[0].key,
                                 settingDescription(search.rows[0].key)}));
}

struct OpenCase {
    const char* name;
    int protocol;  // RG_Protocol's item before the search
    bool autoUpgrade;
    const char* page;
    const char* focus;  // what takes the keyboard
};

// Opening a found setting brings its page forward and gives its field the keyboard; a field
// that the current choices hide or grey out gives it to the choice that brings it.
TEST_F(WindowTest, OpeningAFoundSettingFocusesItsFieldOrTheChoiceThatShowsIt) {
    main().show();
    main().P_main.hide();
    const OpenCase cases[] = {
        {"h323.id", 0, false, "Tab_VoIP", "ED_H323_ID"},
        {"sip.server1", 1, false, "Tab_VoIP", "ED_SIP_Server_1"},
        {"sip.server1", 0, false, "Tab_VoIP", "RG_Protocol"},
        {"wan.ip", 0, false, "Tab_LAN", "RG_Network_type"},
        {"pppoe.id", 0, false, "Tab_LAN", "ED_PPPoE_ID"},
        {"upgrade.url", 0, false, "Tab_Auto_upgrade", "CK_auto_upgrade"},
        {"upgrade.url", 0, true, "Tab_Auto_upgrade", "ED_server_URL"},
        {"service.telnet.port", 0, false, "Tab_Service", "ED_service_telnet"},
        {"pc.mode", 0, false, "Tab_PC", "RB_DHCP"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        main().RG_Network_type.setItemIndex(1);
        main().RG_Network_type.setItemIndex(0);
        main().RG_Protocol.setItemIndex(2);
        main().RG_Protocol.setItemIndex(c.protocol);
        main().CK_auto_upgrade.setChecked(!c.autoUpgrade);
        main().CK_auto_upgrade.setChecked(c.autoUpgrade);
        main().PageControl1.setActivePage(&main().Tab_About);
        Control* focused = nullptr;
        QObject context;
        for (Control* control : main().descendants()) {
            QObject::connect(control->events(), &ControlEvents::focusRequested, &context,
                             [&focused, control] { focused = control; });
        }
        ScriptedSearch search;
        search.typed = c.name;
        main().shortcut(TF_zorv_config_main::kSearchShortcut);
        EXPECT_EQ(main().PageControl1.activePage()->name(), QByteArray(c.page));
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->name(), QByteArray(c.focus));
    }
}

// Under the cover there is nothing to find: the search says to read first.
TEST_F(WindowTest, TheSearchWaitsForTheCoverToLift) {
    main().show();
    ScriptedSearch search;
    main().shortcut(TF_zorv_config_main::kSearchShortcut);
    EXPECT_EQ(search.asked, 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Read_First);
}
