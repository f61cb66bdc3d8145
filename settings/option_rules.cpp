/*
 * Keeps dependent controls in step with the options the user picks. Network type and protocol each
 * decide which group boxes show and what stays enabled, by item index. The PSTN choices feed into
 * the network type when the PC is attached locally, so one click there can change the LAN page as
 * well.
 */
#include "settings/settings_pages.h"

void SettingsPages::RG_Network_typeClick() {
    struct TypeRow {
        bool staticShown, dhcpShown, pppoeShown, dhcpOn, pppoeOn, ipOn;
    };
    // The rows follow the item order of RG_Network_type: PPPoE, DHCP, fixed address. The first
    // three columns pick the one visible box, the last three the PC modes on offer.
    static const TypeRow rows[] = {
        {false, false, true, true, true, false},
        {false, true, false, true, false, false},
        {true, false, false, true, false, true},
    };
    const int item = RG_Network_type.itemIndex();
    // With no valid item selected, the boxes and PC modes stay as they were.
    if (item < 0 || item > 2) {
        return;
    }
    const TypeRow& r = rows[item];
    GB_Static_IP_address.setVisible(r.staticShown);
    GB_DHCP.setVisible(r.dhcpShown);
    GB_PPPoE.setVisible(r.pppoeShown);
    RB_DHCP.setEnabled(r.dhcpOn);
    RB_PPPoE.setEnabled(r.pppoeOn);
    RB_IP.setEnabled(r.ipOn);
    // DHCP is the one PC mode enabled in all three rows, so going back to it never leaves a
    // disabled mode checked.
    selectPcMode(true, false, false);
}

void SettingsPages::selectPcMode(bool dhcp, bool pppoe, bool ip) {
    RB_DHCP.setChecked(dhcp);
    RB_PPPoE.setChecked(pppoe);
    RB_IP.setChecked(ip);
}

void SettingsPages::RB_DHCPClick() {
    selectPcMode(true, false, false);
}

void SettingsPages::RB_PPPoEClick() {
    selectPcMode(false, true, false);
}

void SettingsPages::RB_IPClick() {
    selectPcMode(false, false, true);
}

void SettingsPages::CK_auto_upgradeClick() {
    const bool on = CK_auto_upgrade.checked();
    for (Control* c : std::initializer_list<Control*>{&ED_server_URL, &ED_auto_upgrade_ID,
                                                      &ED_auto_upgrade_password, &L_server_url,
                                                      &L_auto_ID, &L_auto_password}) {
        c->setEnabled(on);
    }
}

void SettingsPages::RG_ProtocolClick() {
    const int item = RG_Protocol.itemIndex();
    if (item < 0 || item > 2) {
        return;
    }
    GB_Gatekeeper.setVisible(item == 0);
    GB_SIP.setVisible(item == 1);
    GB_MGCP.setVisible(item == 2);
    SG_VoIP_Phone_number.setEnabled(item != 2);
    // Under MGCP the grid is disabled, and the button face colour makes that visible.
    SG_VoIP_Phone_number.setColor({item == 2 ? ColorHint::ButtonFace : ColorHint::Window, 0});
    GB_Area_Number.setVisible(item == 0);
}

void SettingsPages::CB_Local_PCClick() {
    const bool local = CB_Local_PC.checked();
    for (Control* c : std::initializer_list<Control*>{&RG_Network_type, &GB_Common,
                                                      &GB_Static_IP_address, &GB_PPPoE, &GB_DHCP}) {
        c->setEnabled(!local);
    }
    RB_PSTN_DHCP.setEnabled(local);
    RB_PSTN_PPPoE.setEnabled(local);
    // Unticking only enables the network groups again; the type and the login copied meanwhile are
    // kept.
    if (!local) {
        return;
    }
    // The dial-up rule must come after DHCP was enabled above, since it disables it again, and
    // before the test below, since it checks PPPoE.
    if (RB_Dial_up.checked()) {
        RB_Dial_upClick();
    }
    if (RB_PSTN_DHCP.checked()) {
        RB_PSTN_DHCPClick();
    } else {
        RB_PSTN_PPPoEClick();
    }
}

void SettingsPages::RB_Dial_upClick() {
    RB_PSTN_PPPoE.setChecked(true);
    RB_PSTN_DHCP.setEnabled(false);
}

void SettingsPages::RB_All_upClick() {
    // Without a local PC the DHCP choice stays disabled, as CB_Local_PCClick left it.
    if (CB_Local_PC.checked()) {
        RB_PSTN_DHCP.setEnabled(true);
    }
}

void SettingsPages::RB_PSTN_DHCPClick() {
    RG_Network_type.setItemIndex(1);
}

void SettingsPages::RB_PSTN_PPPoEClick() {
    // The login and password are copied as they stand at this moment, before the switch to PPPoE,
    // which is item 0.
    ED_PPPoE_ID.setText(ED_PSTN_login.text());
    ED_PPPoE_Password.setText(ED_PSTN_password.text());
    RG_Network_type.setItemIndex(0);
}
