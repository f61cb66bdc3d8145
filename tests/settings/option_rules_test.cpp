/*
 * Checks how choosing one option shows, hides, locks or fills other controls of the main window.
 * The parameterized tests make the same choice once by a click and once by assignment, because
 * both must run the same rules. The remaining tests cover the state at start, the Local PC and
 * PSTN rules that reach over to the WAN page, and the notifications of radio buttons. Since the
 * rules run on a change, the order of the steps in a test matters.
 */
#include "tests/support/window_test.h"

namespace {

// Expected state of the three PC modes; the rows below fill it by position, first the selected
// flags and then the enabled flags, both in the order DHCP, PPPoE, IP.
struct PcPage {
    bool dhcp, pppoe, ip;                       // selected
    bool dhcpEnabled, pppoeEnabled, ipEnabled;  // enabled
};

void expectPc(TF_zorv_config_main& m, const PcPage& p) {
    EXPECT_EQ(m.RB_DHCP.checked(), p.dhcp);
    EXPECT_EQ(m.RB_PPPoE.checked(), p.pppoe);
    EXPECT_EQ(m.RB_IP.checked(), p.ip);
    EXPECT_EQ(m.RB_DHCP.enabled(), p.dhcpEnabled);
    EXPECT_EQ(m.RB_PPPoE.enabled(), p.pppoeEnabled);
    EXPECT_EQ(m.RB_IP.enabled(), p.ipEnabled);
}

// How a choice is made: by the operator's click or by the program's assignment.
enum class How { Click, Assign };

void chooseNetworkType(TF_zorv_config_main& m, int item, How how) {
    if (how == How::Click) {
        m.RG_Network_type.click(item);
    } else {
        m.RG_Network_type.setItemIndex(item);
    }
}

// Runs each test body once for a click and once for an assignment.
class OptionRulesTest : public WindowTest, public ::testing::WithParamInterface<How> {};

}  // namespace

TEST_P(OptionRulesTest, NetworkTypeShowsItsGroupAndPutsThePcPageOnDhcp) {
    struct Row {
        int item;
        bool staticShown, dhcpShown, pppoeShown;
        PcPage pc;
    };
    // Taking the first row as an example: item 2 shows only the static address group, selects DHCP
    // on the PC page, locks PPPoE and leaves DHCP and IP open.
    const Row rows[] = {
        {2, true, false, false, {true, false, false, true, false, true}},
        {1, false, true, false, {true, false, false, true, false, false}},
        {0, false, false, true, {true, false, false, true, true, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        // Moves the PC page off DHCP first, so that finding DHCP selected afterwards proves the
        // rule ran. After the row for item 1 this button is disabled, but an assignment still
        // selects it.
        main().RB_IP.setChecked(true);
        chooseNetworkType(main(), r.item, GetParam());
        EXPECT_EQ(main().GB_Static_IP_address.visible(), r.staticShown);
        EXPECT_EQ(main().GB_DHCP.visible(), r.dhcpShown);
        EXPECT_EQ(main().GB_PPPoE.visible(), r.pppoeShown);
        expectPc(main(), r.pc);
    }
}

TEST_P(OptionRulesTest, TheSameNetworkTypeAgainRunsNothing) {
    chooseNetworkType(main(), 2, GetParam());
    // Marks the page: were the rule to run again on the repeated choice, it would put the
    // selection back on DHCP.
    main().RB_IP.click();
    chooseNetworkType(main(), 2, GetParam());
    expectPc(main(), {false, false, true, true, false, true});
}

TEST_P(OptionRulesTest, ProtocolShowsItsGroupAndLocksTheGridUnderMgcp) {
    struct Row {
        int item;
        bool gk, sip, mgcp, gridEnabled;
        ColorHint::Role gridColor;
        bool area;
    };
    // Item 0 is selected at start and repeating a choice may run nothing, so it comes last; in
    // this order each row is a real change.
    const Row rows[] = {
        {2, false, false, true, false, ColorHint::ButtonFace, false},
        {1, false, true, false, true, ColorHint::Window, false},
        {0, true, false, false, true, ColorHint::Window, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        if (GetParam() == How::Click) {
            main().RG_Protocol.click(r.item);
        } else {
            main().RG_Protocol.setItemIndex(r.item);
        }
        EXPECT_EQ(main().GB_Gatekeeper.visible(), r.gk);
        EXPECT_EQ(main().GB_SIP.visible(), r.sip);
        EXPECT_EQ(main().GB_MGCP.visible(), r.mgcp);
        EXPECT_EQ(main().SG_VoIP_Phone_number.enabled(), r.gridEnabled);
        EXPECT_EQ(main().SG_VoIP_Phone_number.color().role, r.gridColor);
        EXPECT_EQ(main().GB_Area_Number.visible(), r.area);
    }
}

TEST_P(OptionRulesTest, AutoUpgradeUnlocksItsBoxesAndKeepsTheirTexts) {
    TF_zorv_config_main& m = main();
    m.ED_auto_upgrade_ID.setText("id");
    const QList<Control*> locked{
        &m.ED_server_URL, &m.ED_auto_upgrade_ID, &m.ED_auto_upgrade_password,
        &m.L_server_url,  &m.L_auto_ID,          &m.L_auto_password};
    // The box starts unticked, so clicking three times passes through the same on, off, on as the
    // assignments do.
    for (bool on : {true, false, true}) {
        if (GetParam() == How::Click) {
            m.CK_auto_upgrade.click();
        } else {
            m.CK_auto_upgrade.setChecked(on);
        }
        for (Control* c : locked) {
            EXPECT_EQ(c->enabled(), on) << c->name().constData();
        }
        // This label is outside the locked set and stays enabled in both states.
        EXPECT_TRUE(m.L_Option_1.enabled());
    }
    EXPECT_EQ(m.ED_auto_upgrade_ID.text(), QByteArray("id"));
    // The address box keeps its starting text through all the locking and unlocking.
    EXPECT_EQ(m.ED_server_URL.text(), QByteArray("http://"));
}

INSTANTIATE_TEST_SUITE_P(ClickAndAssign, OptionRulesTest,
                         ::testing::Values(How::Click, How::Assign), [](const auto& info) {
                             return info.param == How::Click ? "Click" : "Assign";
                         });

TEST_F(WindowTest, BeforeTheFirstNetworkTypeChangeEveryPcModeIsSelectable) {
    // No mode is selected yet and none is locked, because the network type rule has not run.
    expectPc(main(), {false, false, false, true, true, true});
    main().RB_PPPoE.click();
    expectPc(main(), {false, true, false, true, true, true});
    main().RB_IP.click();
    expectPc(main(), {false, false, true, true, true, true});
}

TEST_F(WindowTest, AtStartTheGatekeeperGroupLiesOverTheOtherTwo) {
    EXPECT_TRUE(main().GB_Gatekeeper.visible());
    // Item 0 is already selected without a change having taken place, so the protocol rule has not
    // hidden the other two groups.
    EXPECT_TRUE(main().GB_SIP.visible());
    EXPECT_TRUE(main().GB_MGCP.visible());
    EXPECT_TRUE(main().GB_Area_Number.visible());
    EXPECT_TRUE(main().SG_VoIP_Phone_number.enabled());
    EXPECT_EQ(main().RG_Protocol.itemIndex(), 0);
}

TEST_F(WindowTest, TickingLocalPcOnDialUpCopiesThePstnLoginTwiceAndLocksTheWanPage) {
    TF_zorv_config_main& m = main();
    m.ED_PSTN_login.setText("pl");
    m.ED_PSTN_password.setText("pp");
    int pppoeRuns = 0;
    // Replaces the handler with one that counts and then calls the original method, so the rules
    // still run in full.
    m.RB_PSTN_PPPoE.OnClick = [&] {
        ++pppoeRuns;
        m.RB_PSTN_PPPoEClick();
    };
    m.CB_Local_PC.setChecked(true);
    EXPECT_EQ(pppoeRuns, 1);  // the notification; the direct call of step 4 bypasses it
    EXPECT_FALSE(m.RG_Network_type.enabled());
    EXPECT_FALSE(m.GB_Common.enabled());
    EXPECT_FALSE(m.GB_PPPoE.enabled());
    EXPECT_TRUE(m.RB_PSTN_PPPoE.checked());
    EXPECT_FALSE(m.RB_PSTN_DHCP.checked());
    // With dial-up only PPPoE remains possible, so the DHCP option is both cleared and locked.
    EXPECT_FALSE(m.RB_PSTN_DHCP.enabled());
    EXPECT_TRUE(m.RB_PSTN_PPPoE.enabled());
    // The PSTN login and password arrive in the WAN page's PPPoE boxes, and the network type
    // follows to item 0.
    EXPECT_EQ(m.ED_PPPoE_ID.text(), QByteArray("pl"));
    EXPECT_EQ(m.ED_PPPoE_Password.text(), QByteArray("pp"));
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
}

TEST_F(WindowTest, TickingLocalPcOnAllUpWithDhcpSelectsTheDhcpNetworkType) {
    TF_zorv_config_main& m = main();
    m.RB_All_up.setChecked(true);
    m.CB_Local_PC.setChecked(true);
    // With all-up both PSTN options are open; DHCP is in force, and it carries over to network
    // type 1 and to the PC page.
    EXPECT_TRUE(m.RB_PSTN_DHCP.enabled());
    EXPECT_TRUE(m.RB_PSTN_PPPoE.enabled());
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 1);
    EXPECT_TRUE(m.GB_DHCP.visible());
    EXPECT_TRUE(m.RB_DHCP.checked());
}

TEST_F(WindowTest, UntickingLocalPcUnlocksTheWanPageAndKeepsWhatThePstnRulesSet) {
    TF_zorv_config_main& m = main();
    m.ED_PSTN_login.setText("pl");
    // Starts from the static type so that the change made by ticking shows: ticking moves it to 0,
    // and unticking does not bring 2 back.
    m.RG_Network_type.setItemIndex(2);
    m.CB_Local_PC.setChecked(true);
    m.CB_Local_PC.setChecked(false);
    // The list type is spelled out because the pointers are of different control types and a bare
    // braced list could not be deduced.
    for (Control* c : std::initializer_list<Control*>{
             &m.RG_Network_type, &m.GB_Common, &m.GB_Static_IP_address, &m.GB_PPPoE, &m.GB_DHCP}) {
        EXPECT_TRUE(c->enabled()) << c->name().constData();
    }
    EXPECT_FALSE(m.RB_PSTN_DHCP.enabled());
    EXPECT_FALSE(m.RB_PSTN_PPPoE.enabled());
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
    EXPECT_EQ(m.ED_PPPoE_ID.text(), QByteArray("pl"));
}

TEST_F(WindowTest, DialUpAfterAllUpCopiesThePstnLoginAndSelectsPppoe) {
    TF_zorv_config_main& m = main();
    m.RB_All_up.setChecked(true);
    // An empty login is copied like any other, so \"old\" must be replaced by nothing rather than
    // kept.
    m.ED_PSTN_login.setText("");
    m.ED_PPPoE_ID.setText("old");
    m.RG_Network_type.setItemIndex(2);
    m.RB_Dial_up.setChecked(true);
    EXPECT_TRUE(m.RB_PSTN_PPPoE.checked());
    EXPECT_FALSE(m.RB_PSTN_DHCP.enabled());
    EXPECT_EQ(m.ED_PPPoE_ID.text(), QByteArray(""));
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
}

TEST_F(WindowTest, AllUpWithoutLocalPcLeavesTheDhcpOptionAsItWas) {
    TF_zorv_config_main& m = main();
    m.RB_All_up.setChecked(true);
    // Dial-up locks the DHCP option; going back to all-up does not unlock it while Local PC is
    // unticked.
    m.RB_Dial_up.setChecked(true);
    EXPECT_FALSE(m.RB_PSTN_DHCP.enabled());
    m.RB_All_up.setChecked(true);
    EXPECT_FALSE(m.RB_PSTN_DHCP.enabled());
}

TEST_F(WindowTest, RadioButtonsClearTheirSiblingsQuietlyAndNeverNotifyOnClearing) {
    TF_zorv_config_main& m = main();
    int dhcpRuns = 0;
    // Takes the place of the normal handler, so only the button's own behaviour is under test.
    m.RB_DHCP.OnClick = [&] { ++dhcpRuns; };
    m.RB_DHCP.setChecked(true);
    // Assigning the value it already has raises no notification.
    m.RB_DHCP.setChecked(true);
    m.RB_IP.setChecked(true);
    EXPECT_FALSE(m.RB_DHCP.checked());
    m.RB_IP.setChecked(false);
    // Of the steps so far only the first assignment counts: the repeat changed nothing, and being
    // cleared by the sibling is silent.
    EXPECT_EQ(dhcpRuns, 1);
    // A disabled button takes no click but still takes an assignment.
    m.RB_DHCP.setEnabled(false);
    m.RB_DHCP.click();
    EXPECT_FALSE(m.RB_DHCP.checked());
    m.RB_DHCP.setChecked(true);
    // The ignored click added nothing; the assignment to the disabled button brings the count from
    // 1 to 2.
    EXPECT_EQ(dhcpRuns, 2);
}
