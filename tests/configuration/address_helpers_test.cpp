/*
 * Tests how the main window reads dotted addresses whose slots are padded with blanks to three
 * characters. The first two tests call the helpers directly; the others fill the static address
 * field, leave it with exit() and read what was proposed for netmask and router.
 */
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"

TEST_F(WindowTest, IpAddCheckTestsTheDottedForm) {
    struct Case {
        QByteArray text;
        bool result;
        bool traced;
    };
    // A blank slot among the first three is refused with one trace line, however many are blank; a
    // missing last slot is refused silently. Neither range nor digits are tested here, so 999 and
    // x pass.
    const Case cases[] = {
        {"   .   .   .   ", false, true},
        {"192.168.  1.  1", true, false},
        {"192.168.1  .   ", false, false},
        {"192.   .1  .1  ", false, true},
        {"192.168.   .1  ", false, true},
        {"1.2.3", false, false},
        {"", false, false},
        {"1.2.3.4.5", true, false},
        {"1.2.3.x", true, false},
        {"999.999.999.999", true, false},
        {".1.2.3", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        debug().Display.clear();
        EXPECT_EQ(main().IP_Add_Check(c.text), c.result);
        EXPECT_EQ(debug().Display.lines(),
                  c.traced ? QList<QByteArray>{cp949("중간 IP 없음")} : QList<QByteArray>{});
    }
}

TEST_F(WindowTest, GetGwIpKeepsTheLeadingSlots) {
    const QByteArray address = "172.16 .5  .9  ";
    // The number is the index of the last slot kept. The dot after it is cut off, but the slot's
    // own padding stays.
    EXPECT_EQ(main().Get_GW_IP(address, 0), QByteArray("172"));
    EXPECT_EQ(main().Get_GW_IP(address, 1), QByteArray("172.16 "));
    EXPECT_EQ(main().Get_GW_IP(address, 2), QByteArray("172.16 .5  "));
    EXPECT_EQ(main().Get_GW_IP(address, 3), address);
}

TEST_F(WindowTest, LeavingTheAddressFieldProposesNetmaskAndRouter) {
    struct Case {
        QByteArray address, netmaskBefore, routerBefore;
        QByteArray netmask, router;  // as held afterwards
    };
    const QByteArray empty = Edit::kEmptyAddress;
    const Case cases[] = {
        {"10", "", "", "255.0  .0  .0  ", "10 .   .   .   "},
        {"172.16", "", "", "255.255.0  .0  ", "172.16 .   .   "},
        {"192.168.1", "", "", "255.255.255.0  ", "192.168.1  .   "},
        {"224.1.2.3", "", "", "255.255.255.255", "224.1  .2  .3  "},
        {"240.1.2.3", "", "", empty, empty},
        {"", "", "", "255.0  .0  .0  ", empty},
        {"10.1.1.1", "", "1", empty, "1  .   .   .   "},
        {"10.1.1.1", "1", "", "1  .   .   .   ", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.constData());
        main().ED_Static_IP_address.setText(c.address);
        main().ED_Static_Netmask.setText(c.netmaskBefore);
        main().ED_Static_router.setText(c.routerBefore);
        main().ED_Static_IP_address.exit();
        EXPECT_EQ(main().ED_Static_Netmask.text(), c.netmask);
        EXPECT_EQ(main().ED_Static_router.text(), c.router);
    }
}

TEST_F(WindowTest, AFirstSlotWithABlankAfterItsDigitsReadsAsZero) {
    main().ED_Static_IP_address.setText("200.1.1.1");
    // Typed into the slots by hand: "20" followed by a blank.
    main().ED_Static_IP_address.setText("20 .1  .1  .1  ");
    // The proposal comes from the text held on leaving, so nothing of the earlier 200 remains.
    main().ED_Static_IP_address.exit();
    EXPECT_EQ(main().ED_Static_Netmask.text(), QByteArray("255.0  .0  .0  "));
    EXPECT_EQ(main().ED_Static_router.text(), QByteArray("20 .   .   .   "));
}
