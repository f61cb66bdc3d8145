#include "app/import_choice.h"

#include "app/U_zorv_config_main.h"
#include "configuration/setting_names.h"
#include "toolkit/message_box.h"
#include "toolkit/row_choice.h"
#include "toolkit/text_codec.h"

namespace {

using M = TF_zorv_config_main;

// Where the pages show a setting: its page and the caption beside it.
struct ShownAt {
    const char* name;
    const Control* page;
    const Control* caption;
    const char* prefix;  // a product name where the caption alone is ambiguous
};

QList<ShownAt> shownAt(const M& m) {
    return {
        {"wan.type", &m.Tab_LAN, &m.RG_Network_type, ""},
        {"wan.ip", &m.Tab_LAN, &m.L_IP_address, ""},
        {"wan.netmask", &m.Tab_LAN, &m.L_Netmask, ""},
        {"wan.router", &m.Tab_LAN, &m.L_Default_router, ""},
        {"wan.dns", &m.Tab_LAN, &m.L_Primary_DNS_server, ""},
        {"wan.cable_modem", &m.Tab_LAN, &m.CK_Cable_modem, ""},
        {"pppoe.id", &m.Tab_LAN, &m.L_Login_ID, "PPPoE "},
        {"pppoe.password", &m.Tab_LAN, &m.L_Password, "PPPoE "},
        {"pppoe.dns", &m.Tab_LAN, &m.L_Primary_DNS_Server2, "PPPoE "},
        {"pc.mode", &m.Tab_PC, &m.RG_PC_Network, ""},
        {"voip.protocol", &m.Tab_VoIP, &m.RG_Protocol, ""},
        {"h323.id", &m.Tab_VoIP, &m.L_H323_ID, ""},
        {"h323.password", &m.Tab_VoIP, &m.L_H323_Password, "GK "},
        {"h323.gatekeeper1", &m.Tab_VoIP, &m.L_Primary_GK_IP, ""},
        {"h323.gatekeeper2", &m.Tab_VoIP, &m.L_Secondary_GK_IP, ""},
        {"voip.area_number", &m.Tab_VoIP, &m.L_Area_number, ""},
        {"sip.username", &m.Tab_VoIP, &m.L_SIP_username, ""},
        {"sip.password", &m.Tab_VoIP, &m.L_SIP_password, ""},
        {"sip.server1", &m.Tab_VoIP, &m.L_SIP_server_1, ""},
        {"sip.server2", &m.Tab_VoIP, &m.L_SIP_server_2, ""},
        {"mgcp.agent1", &m.Tab_VoIP, &m.L_call_agent_1, ""},
        {"mgcp.agent2", &m.Tab_VoIP, &m.L_call_agent_2, ""},
        {"service.ftp", &m.Tab_Service, &m.CK_service_ftp, ""},
        {"service.http", &m.Tab_Service, &m.CK_service_http, ""},
        {"service.telnet", &m.Tab_Service, &m.CK_service_telnet, ""},
        {"service.tftp", &m.Tab_Service, &m.CK_service_TFTP, ""},
        {"service.h323", &m.Tab_Service, &m.CK_service_h323, ""},
        {"service.sip", &m.Tab_Service, &m.CK_service_sip, ""},
        {"service.snmp", &m.Tab_Service, &m.CK_service_SNMP, ""},
        {"service.zorv", &m.Tab_Service, &m.CK_service_zorv, ""},
        {"upgrade.auto", &m.Tab_Auto_upgrade, &m.CK_auto_upgrade, ""},
        {"upgrade.url", &m.Tab_Auto_upgrade, &m.L_server_url, ""},
        {"upgrade.id", &m.Tab_Auto_upgrade, &m.L_auto_ID, ""},
        {"upgrade.password", &m.Tab_Auto_upgrade, &m.L_auto_password, ""},
        {"upgrade.reboot", &m.Tab_Auto_upgrade, &m.CK_upgrade_complete_restart, ""},
    };
}

QByteArray captionOf(const Control& c) {
    QByteArray text = c.caption().trimmed();
    text.replace('&', "");
    while (text.endsWith(':')) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

// The setting's name as the pages caption it: page, then the caption beside the field.
QByteArray shownName(const M& m, const QByteArray& name) {
    const QByteArray phone = "phone.";
    if (name.startsWith(phone)) {
        return captionOf(m.Tab_VoIP) + " - " + m.SG_VoIP_Phone_number.cell(2, 0) + " " +
               name.mid(phone.size());
    }
    // A service's port goes by its service, with the phone grid's word for a port.
    QByteArray port;
    QByteArray base = name;
    if (name.endsWith(".port")) {
        base.chop(5);
        port = " " + m.SG_VoIP_Phone_number.cell(0, 0);
    }
    for (const ShownAt& at : shownAt(m)) {
        if (base == at.name) {
            return captionOf(*at.page) + " - " + at.prefix + captionOf(*at.caption) + port;
        }
    }
    return name;
}

// A value as the pages show it: choices by their captions, flags as on and off.
QByteArray shownValue(const M& m, const QByteArray& name, const QByteArray& value) {
    if (value.isEmpty()) {
        return m.Msg_Empty_Value;
    }
    if (isSecretSetting(name)) {
        return "********";
    }
    auto choice = [&](const QList<QByteArray>& words, const QList<QByteArray>& captions) {
        const qsizetype index = words.indexOf(value);
        return index >= 0 ? captions.value(index).trimmed() : value;
    };
    if (name == "wan.type") {
        return choice({"pppoe", "dhcp", "static"}, m.RG_Network_type.items());
    }
    if (name == "voip.protocol") {
        return choice({"h323", "sip", "mgcp"}, m.RG_Protocol.items());
    }
    if (name == "pc.mode") {
        return choice({"dhcp", "pppoe", "ip"},
                      {m.RB_DHCP.caption(), m.RB_PPPoE.caption(), m.RB_IP.caption()});
    }
    if (value == "on" || value == "off") {
        for (const SettingInfo& info : settingNames()) {
            if (info.name == name && info.values == "on|off") {
                return value == "on" ? m.Msg_On : m.Msg_Off;
            }
        }
    }
    return value;
}

}  // namespace

QList<ImportRow> changedSettings(const SettingValues& window, const SettingValues& file) {
    auto valueIn = [](const SettingValues& values, const QByteArray& name) {
        for (const auto& [n, v] : values) {
            if (n == name) {
                return v;
            }
        }
        return QByteArray();
    };
    QList<ImportRow> rows;
    QList<QByteArray> seen;
    for (const SettingValues* side : {&window, &file}) {
        for (const auto& [name, value] : *side) {
            if (seen.contains(name)) {
                continue;
            }
            seen.append(name);
            const QByteArray inWindow = valueIn(window, name);
            const QByteArray inFile = valueIn(file, name);
            if (inWindow != inFile) {
                rows.append({name, inWindow, inFile});
            }
        }
    }
    return rows;
}

QList<QByteArray> importRowCells(const TF_zorv_config_main& m, const ImportRow& row) {
    return {shownName(m, row.name), shownValue(m, row.name, row.windowValue),
            shownValue(m, row.name, row.fileValue)};
}

void chooseImportedSettings(TF_zorv_config_main& m, const QList<ImportRow>& rows) {
    if (rows.isEmpty()) {
        messageBox(m.Msg_Import_Same, "OK", MsgIcon::Information);
        return;
    }
    RowChoice choice{m.Msg_Import_Title,
                     m.Msg_Import_Changes,
                     {m.Msg_Setting, m.Msg_In_Window, m.Msg_In_File},
                     {}};
    for (const ImportRow& row : rows) {
        choice.rows.append(importRowCells(m, row));
    }
    QList<bool> ticked;
    if (!chooseRows(choice, &ticked)) {
        return;
    }
    QByteArray refused;
    for (int i = 0; i < rows.size(); ++i) {
        QString error;
        if (ticked.value(i) && !applySetting(m, rows[i].name, rows[i].fileValue, &error)) {
            refused += "\r" + toCp949(error);
        }
    }
    if (!refused.isEmpty()) {
        messageBox(m.Msg_Import_Refused + refused, "Warning", MsgIcon::Warning);
    }
}
