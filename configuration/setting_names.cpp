#include "configuration/setting_names.h"

#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"
#include "toolkit/text_words.h"
#include "transport/name_lookup.h"

namespace {

using M = SettingsPages;

enum class Kind { Text, Secret, Address, Port, Flag, Choice, PcMode };

struct Row {
    const char* name;
    Kind kind;
    Edit M::*edit;
    CheckBox M::*flag;
    RadioGroup M::*group;
    const char* choices;  // the words of a choice by item index, blank-separated
};

const Row kRows[] = {
    {"wan.type", Kind::Choice, nullptr, nullptr, &M::RG_Network_type, "pppoe dhcp static"},
    {"wan.ip", Kind::Address, &M::ED_Static_IP_address, nullptr, nullptr, nullptr},
    {"wan.netmask", Kind::Address, &M::ED_Static_Netmask, nullptr, nullptr, nullptr},
    {"wan.router", Kind::Address, &M::ED_Static_router, nullptr, nullptr, nullptr},
    {"wan.dns", Kind::Address, &M::ED_Static_DNS, nullptr, nullptr, nullptr},
    {"wan.cable_modem", Kind::Flag, nullptr, &M::CK_Cable_modem, nullptr, nullptr},
    {"pppoe.id", Kind::Text, &M::ED_PPPoE_ID, nullptr, nullptr, nullptr},
    {"pppoe.password", Kind::Secret, &M::ED_PPPoE_Password, nullptr, nullptr, nullptr},
    {"pppoe.dns", Kind::Address, &M::ED_PPPoE_DNS, nullptr, nullptr, nullptr},
    {"pc.mode", Kind::PcMode, nullptr, nullptr, nullptr, "dhcp pppoe ip"},
    {"voip.protocol", Kind::Choice, nullptr, nullptr, &M::RG_Protocol, "h323 sip mgcp"},
    {"h323.id", Kind::Text, &M::ED_H323_ID, nullptr, nullptr, nullptr},
    {"h323.password", Kind::Secret, &M::ED_GK_password, nullptr, nullptr, nullptr},
    {"h323.gatekeeper1", Kind::Address, &M::ED_Gatekeeper_IP, nullptr, nullptr, nullptr},
    {"h323.gatekeeper2", Kind::Address, &M::ED_Gatekeeper_IP2, nullptr, nullptr, nullptr},
    {"voip.area_number", Kind::Text, &M::ED_NUM, nullptr, nullptr, nullptr},
    {"sip.username", Kind::Text, &M::ED_SIP_Username, nullptr, nullptr, nullptr},
    {"sip.password", Kind::Secret, &M::ED_SIP_password, nullptr, nullptr, nullptr},
    {"sip.server1", Kind::Address, &M::ED_SIP_Server_1, nullptr, nullptr, nullptr},
    {"sip.server2", Kind::Address, &M::ED_SIP_Server_2, nullptr, nullptr, nullptr},
    {"mgcp.agent1", Kind::Address, &M::ED_MGCP_CallAgent_1, nullptr, nullptr, nullptr},
    {"mgcp.agent2", Kind::Address, &M::ED_MGCP_CallAgent_2, nullptr, nullptr, nullptr},
    {"service.ftp", Kind::Flag, nullptr, &M::CK_service_ftp, nullptr, nullptr},
    {"service.ftp.port", Kind::Port, &M::ED_service_ftp, nullptr, nullptr, nullptr},
    {"service.http", Kind::Flag, nullptr, &M::CK_service_http, nullptr, nullptr},
    {"service.http.port", Kind::Port, &M::ED_service_http, nullptr, nullptr, nullptr},
    {"service.telnet", Kind::Flag, nullptr, &M::CK_service_telnet, nullptr, nullptr},
    {"service.telnet.port", Kind::Port, &M::ED_service_telnet, nullptr, nullptr, nullptr},
    {"service.tftp", Kind::Flag, nullptr, &M::CK_service_TFTP, nullptr, nullptr},
    {"service.tftp.port", Kind::Port, &M::ED_service_TFTP, nullptr, nullptr, nullptr},
    {"service.h323", Kind::Flag, nullptr, &M::CK_service_h323, nullptr, nullptr},
    {"service.h323.port", Kind::Port, &M::ED_service_h323, nullptr, nullptr, nullptr},
    {"service.sip", Kind::Flag, nullptr, &M::CK_service_sip, nullptr, nullptr},
    {"service.sip.port", Kind::Port, &M::ED_service_sip, nullptr, nullptr, nullptr},
    {"service.snmp", Kind::Flag, nullptr, &M::CK_service_SNMP, nullptr, nullptr},
    {"service.snmp.port", Kind::Port, &M::ED_service_SNMP, nullptr, nullptr, nullptr},
    {"service.zorv", Kind::Flag, nullptr, &M::CK_service_zorv, nullptr, nullptr},
    {"service.zorv.port", Kind::Port, &M::ED_service_zorv, nullptr, nullptr, nullptr},
    {"upgrade.auto", Kind::Flag, nullptr, &M::CK_auto_upgrade, nullptr, nullptr},
    {"upgrade.url", Kind::Text, &M::ED_server_URL, nullptr, nullptr, nullptr},
    {"upgrade.id", Kind::Text, &M::ED_auto_upgrade_ID, nullptr, nullptr, nullptr},
    {"upgrade.password", Kind::Secret, &M::ED_auto_upgrade_password, nullptr, nullptr, nullptr},
    {"upgrade.reboot", Kind::Flag, nullptr, &M::CK_upgrade_complete_restart, nullptr, nullptr},
};

const QByteArray kPhonePrefix = "phone.";

const Row* findRow(const QByteArray& name) {
    for (const Row& row : kRows) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

QList<QByteArray> words(const char* choices) {
    return QByteArray(choices).split(' ');
}

QByteArray valuesOf(const Row& row) {
    switch (row.kind) {
        case Kind::Address:
            return "IPv4 address or empty";
        case Kind::Port:
            return "port 1-65535 or empty";
        case Kind::Flag:
            return "on|off";
        case Kind::Choice:
        case Kind::PcMode:
            return words(row.choices).join('|');
        case Kind::Secret:
            return "text (secret)";
        case Kind::Text:
            break;
    }
    return "text";
}

RadioButton* pcButton(M& m, int index) {
    RadioButton* buttons[] = {&m.RB_DHCP, &m.RB_PPPoE, &m.RB_IP};
    return buttons[index];
}

QByteArray addressValue(const Edit& e) {
    return e.text() == Edit::kEmptyAddress ? QByteArray() : removeBlanks(e.text());
}

int phoneRow(const StringGrid& grid, const QByteArray& port) {
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (!port.isEmpty() && grid.cell(0, row) == port) {
            return row;
        }
    }
    return -1;
}

bool validAddress(const QByteArray& value) {
    SocketAddress address;
    return parseDottedIpv4(value.trimmed(), &address, 0);
}

}  // namespace

const QList<SettingInfo>& settingNames() {
    static const QList<SettingInfo> names = [] {
        QList<SettingInfo> out;
        for (const Row& row : kRows) {
            out.append({row.name, valuesOf(row), row.kind == Kind::Secret});
        }
        out.append({"phone.<port>", "phone number of a voice port, e.g. phone.0/0", false});
        return out;
    }();
    return names;
}

bool isSettingName(const QByteArray& name) {
    return findRow(name) || (name.startsWith(kPhonePrefix) && name.size() > kPhonePrefix.size());
}

bool isSecretSetting(const QByteArray& name) {
    const Row* row = findRow(name);
    return row && row->kind == Kind::Secret;
}

QList<std::pair<QByteArray, QByteArray>> currentSettings(const SettingsPages& m, bool showSecrets) {
    QList<std::pair<QByteArray, QByteArray>> out;
    for (const Row& row : kRows) {
        QByteArray value;
        switch (row.kind) {
            case Kind::Text:
                value = (m.*row.edit).text();
                break;
            case Kind::Port:
                value = (m.*row.edit).text();
                break;
            case Kind::Secret:
                value = showSecrets ? (m.*row.edit).text() : kSecretMask;
                break;
            case Kind::Address:
                value = addressValue(m.*row.edit);
                break;
            case Kind::Flag:
                value = (m.*row.flag).checked() ? "on" : "off";
                break;
            case Kind::Choice:
                value = words(row.choices).value((m.*row.group).itemIndex());
                break;
            case Kind::PcMode:
                value = m.RB_DHCP.checked()    ? "dhcp"
                        : m.RB_PPPoE.checked() ? "pppoe"
                        : m.RB_IP.checked()    ? "ip"
                                               : "";
                break;
        }
        out.append({row.name, value});
    }
    const StringGrid& grid = m.SG_VoIP_Phone_number;
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (!grid.cell(0, row).isEmpty()) {
            out.append({kPhonePrefix + grid.cell(0, row), grid.cell(2, row)});
        }
    }
    return out;
}

bool applySetting(SettingsPages& m, const QByteArray& name, const QByteArray& value, QString* error,
                  QString* kept) {
    auto refuse = [&](const QString& why) {
        *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(name), why);
        return false;
    };
    if (value.contains('\r') || value.contains('\n')) {
        return refuse(QStringLiteral("a value is one line"));
    }
    if (name.startsWith(kPhonePrefix) && !findRow(name)) {
        const QByteArray port = name.mid(kPhonePrefix.size());
        StringGrid& grid = m.SG_VoIP_Phone_number;
        const int row = phoneRow(grid, port);
        if (row < 0) {
            QList<QByteArray> ports;
            for (int r = 1; r < grid.rowCount(); ++r) {
                if (!grid.cell(0, r).isEmpty()) {
                    ports << grid.cell(0, r);
                }
            }
            return refuse(QStringLiteral("the gateway has no voice port %1 (it has: %2)")
                              .arg(QString::fromUtf8(port),
                                   QString::fromUtf8(ports.isEmpty() ? "none" : ports.join(", "))));
        }
        grid.setCell(2, row, value);
        return true;
    }
    const Row* row = findRow(name);
    if (!row) {
        return refuse(QStringLiteral("unknown setting (zorv-cli --help lists them)"));
    }
    // What the window greys out, an operator cannot change either.
    const Control* control = row->edit    ? static_cast<const Control*>(&(m.*row->edit))
                             : row->flag  ? static_cast<const Control*>(&(m.*row->flag))
                             : row->group ? static_cast<const Control*>(&(m.*row->group))
                                          : nullptr;
    if (control && !control->enabled()) {
        return refuse(QStringLiteral("the gateway keeps it fixed; it cannot be changed"));
    }
    switch (row->kind) {
        case Kind::Secret:
            if (isSecretMask(value)) {
                if ((m.*row->edit).text().isEmpty()) {
                    return refuse(
                        QStringLiteral(
                            "%1 is a mask, not a password, and the gateway has none to keep")
                            .arg(QString::fromUtf8(value.trimmed())));
                }
                if (kept) {
                    *kept = QStringLiteral(
                                "%1: %2 is a mask, not a password: the gateway's own is kept")
                                .arg(QString::fromUtf8(name), QString::fromUtf8(value.trimmed()));
                }
                return true;
            }
            (m.*row->edit).setText(value);
            return true;
        case Kind::Text:
            (m.*row->edit).setText(value);
            return true;
        case Kind::Port: {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!value.isEmpty() && (!ok || port < 1 || port > 65535)) {
                return refuse(QStringLiteral("a port is a number from 1 to 65535, or empty"));
            }
            (m.*row->edit).setText(value);
            return true;
        }
        case Kind::Address:
            if (!value.isEmpty() && !validAddress(value)) {
                return refuse(QStringLiteral("an IPv4 address such as 192.168.0.1, or empty"));
            }
            (m.*row->edit).setText(value.isEmpty() ? Edit::kEmptyAddress : value);
            return true;
        case Kind::Flag:
            if (value != "on" && value != "off") {
                return refuse(QStringLiteral("on or off"));
            }
            (m.*row->flag).setChecked(value == "on");
            return true;
        case Kind::Choice:
        case Kind::PcMode: {
            const QList<QByteArray> choices = words(row->choices);
            const int index = static_cast<int>(choices.indexOf(value));
            if (index < 0) {
                return refuse(QString::fromUtf8(choices.join(" or ")));
            }
            if (row->kind == Kind::Choice) {
                (m.*row->group).setItemIndex(index);
                return true;
            }
            RadioButton* button = pcButton(m, index);
            if (!button->enabled()) {
                return refuse(
                    QStringLiteral("not available with wan.type=%1")
                        .arg(QString::fromUtf8(
                            words("pppoe dhcp static").value(m.RG_Network_type.itemIndex()))));
            }
            button->click();
            return true;
        }
    }
    return refuse(QStringLiteral("not taken"));
}
