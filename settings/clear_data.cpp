/*
 * Empties the settings fields in two ways. ClearData puts a set of fields, check boxes and the
 * network type back to start values, while clearForRead blanks the text fields ahead of incoming
 * answers. The second covers every text field of the first and adds the SNMP, TFTP, PSTN, SIP and
 * MGCP ones, but leaves check boxes and option groups as they are.
 */
#include "settings/settings_pages.h"

void SettingsPages::ClearData() {
    SettingsPages& m = *this;
    for (Edit* e :
         {&m.ED_Static_IP_address, &m.ED_Static_Netmask, &m.ED_Static_router, &m.ED_Static_DNS,
          &m.ED_PPPoE_ID, &m.ED_PPPoE_Password, &m.ED_PPPoE_DNS, &m.ED_H323_ID, &m.ED_Gatekeeper_IP,
          &m.ED_Gatekeeper_IP2, &m.ED_GK_password, &m.ED_service_http, &m.ED_service_telnet,
          &m.ED_service_ftp, &m.ED_service_h323, &m.ED_service_sip, &m.ED_service_zorv}) {
        e->setText("");
    }
    // The URL goes back to the bare scheme that buildPages also starts with, whereas clearForRead
    // leaves it wholly empty.
    m.ED_server_URL.setText("http://");
    m.ED_auto_upgrade_ID.setText("");
    m.ED_auto_upgrade_password.setText("");
    m.ED_NUM.setText("");
    // Index 0 is PPPoE, the first item buildPages gives the group and its preset.
    m.RG_Network_type.setItemIndex(0);
    for (CheckBox* c : {&m.CK_Cable_modem, &m.CK_service_http, &m.CK_service_telnet,
                        &m.CK_service_ftp, &m.CK_service_h323, &m.CK_service_sip,
                        &m.CK_service_zorv, &m.CK_auto_upgrade, &m.CK_upgrade_complete_restart}) {
        c->setChecked(false);
    }
    // Column 2 holds the phone numbers and row 0 the headings, so this blanks the numbers of the
    // first two ports and leaves their types.
    m.SG_VoIP_Phone_number.setCell(2, 1, "");
    m.SG_VoIP_Phone_number.setCell(2, 2, "");
}

void SettingsPages::clearForRead() {
    SettingsPages& m = *this;
    // Two rows are the heading and one port, the size buildPages starts with.
    m.SG_VoIP_Phone_number.setRowCount(2);
    for (Edit* e : {&m.ED_PPPoE_ID,
                    &m.ED_PPPoE_Password,
                    &m.ED_H323_ID,
                    &m.ED_GK_password,
                    &m.ED_service_http,
                    &m.ED_service_telnet,
                    &m.ED_service_ftp,
                    &m.ED_service_h323,
                    &m.ED_service_sip,
                    &m.ED_service_zorv,
                    &m.ED_server_URL,
                    &m.ED_auto_upgrade_ID,
                    &m.ED_auto_upgrade_password,
                    &m.ED_NUM,
                    &m.ED_service_SNMP,
                    &m.ED_Static_Netmask,
                    &m.ED_Static_router,
                    &m.ED_Static_DNS,
                    &m.ED_Static_IP_address,
                    &m.ED_Gatekeeper_IP,
                    &m.ED_Gatekeeper_IP2,
                    &m.ED_service_TFTP,
                    &m.ED_PPPoE_DNS,
                    &m.ED_PSTN_login,
                    &m.ED_PSTN_password,
                    &m.ED_PSTN_dialing,
                    &m.ED_SIP_Username,
                    &m.ED_SIP_password,
                    &m.ED_SIP_Server_1,
                    &m.ED_SIP_Server_2,
                    &m.ED_MGCP_CallAgent_1,
                    &m.ED_MGCP_CallAgent_2}) {
        e->setText("");
    }
}
