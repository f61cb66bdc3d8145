#include "gateway/save_checks.h"

#include <functional>

#include "settings/services.h"
#include "settings/settings_pages.h"
#include "toolkit/dotted_address.h"

namespace {

using M = SettingsPages;
using Kind = SaveRefusal::Kind;

// The gateway splits a script line into words on blanks and ends it at a line break, so a
// value that is one word of a line holds neither, nor any other control byte.
bool oneWord(const QByteArray& value) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there, compare
    // below ' ' and be refused. An empty value passes, so callers that need a value must test for
    // that themselves.
    for (char b : value) {
        const auto u = static_cast<unsigned char>(b);
        if (u <= ' ' || u == 0x7F) {
            return false;
        }
    }
    return true;
}

bool isPort(const QByteArray& value) {
    bool number = false;
    const int port = value.toInt(&number);
    // toInt fails on an empty value, so front() is reached only when there is a first byte. toInt
    // also accepts a sign: "+80" would parse as 80, and the sign tests refuse it.
    return number && value.front() != '+' && value.front() != '-' && port >= 1 && port <= 65535;
}

// An address field without a value holds kEmptyAddress rather than an empty text, so isEmpty would
// not tell. ScriptBuilder::filled uses the same test.
bool filled(const Edit& address) {
    return address.text() != Edit::kEmptyAddress;
}

// A field the script carries under the current choices, with what names it to the operator.
struct Field {
    // These pointers lead into the SettingsPages the list was built from and own nothing. For a
    // service port the label is the service's own on/off control.
    Edit* edit;
    Control* label;
    TabSheet* page;
};

// The text fields that go into the script as one word each.
QList<Field> wordFields(M& m) {
    QList<Field> fields;
    const int type = m.RG_Network_type.itemIndex();
    // The login is written for the WAN side under type 0 and for the local side under RB_PPPoE, so
    // either choice brings both fields in.
    if (type == 0 || m.RB_PPPoE.checked()) {
        fields += {{&m.ED_PPPoE_ID, &m.L_Login_ID, &m.Tab_LAN},
                   {&m.ED_PPPoE_Password, &m.L_Password, &m.Tab_LAN}};
    }
    // Ports count whether or not their service is on, because the script gets a service-port line
    // for every port that is not empty.
    for (const ServiceControls& s : kServices) {
        fields += {&(m.*(s.port)), &(m.*(s.flag)), &m.Tab_Service};
    }
    fields += {{&m.ED_server_URL, &m.L_server_url, &m.Tab_Auto_upgrade},
               {&m.ED_auto_upgrade_ID, &m.L_auto_ID, &m.Tab_Auto_upgrade},
               {&m.ED_auto_upgrade_password, &m.L_auto_password, &m.Tab_Auto_upgrade}};
    const int protocol = m.RG_Protocol.itemIndex();
    if (protocol == 0) {
        fields += {{&m.ED_H323_ID, &m.L_H323_ID, &m.Tab_VoIP},
                   {&m.ED_GK_password, &m.L_H323_Password, &m.Tab_VoIP},
                   {&m.ED_NUM, &m.L_Area_number, &m.Tab_VoIP}};
    } else if (protocol == 1) {
        fields += {{&m.ED_SIP_Username, &m.L_SIP_username, &m.Tab_VoIP},
                   {&m.ED_SIP_password, &m.L_SIP_password, &m.Tab_VoIP}};
    }
    return fields;
}

// The address fields the script carries when they are filled.
QList<Field> addressFields(M& m) {
    QList<Field> fields;
    const int type = m.RG_Network_type.itemIndex();
    // Type 1 adds nothing: its WAN line is the fixed "ip address dhcp", and no DNS server or
    // router is written for it.
    if (type == 0) {
        fields += {&m.ED_PPPoE_DNS, &m.L_Primary_DNS_Server2, &m.Tab_LAN};
    } else if (type == 2) {
        fields += {{&m.ED_Static_IP_address, &m.L_IP_address, &m.Tab_LAN},
                   {&m.ED_Static_Netmask, &m.L_Netmask, &m.Tab_LAN},
                   {&m.ED_Static_router, &m.L_Default_router, &m.Tab_LAN},
                   {&m.ED_Static_DNS, &m.L_Primary_DNS_server, &m.Tab_LAN}};
    }
    const int protocol = m.RG_Protocol.itemIndex();
    if (protocol == 0) {
        fields += {{&m.ED_Gatekeeper_IP, &m.L_Primary_GK_IP, &m.Tab_VoIP},
                   {&m.ED_Gatekeeper_IP2, &m.L_Secondary_GK_IP, &m.Tab_VoIP}};
    } else if (protocol == 1) {
        fields += {{&m.ED_SIP_Server_1, &m.L_SIP_server_1, &m.Tab_VoIP},
                   {&m.ED_SIP_Server_2, &m.L_SIP_server_2, &m.Tab_VoIP}};
    } else if (protocol == 2) {
        fields += {{&m.ED_MGCP_CallAgent_1, &m.L_call_agent_1, &m.Tab_VoIP},
                   {&m.ED_MGCP_CallAgent_2, &m.L_call_agent_2, &m.Tab_VoIP}};
    }
    return fields;
}

std::optional<SaveRefusal> valueRefusal(M& m) {
    // The upgrade login goes out as "login ID password PASSWORD": without an ID the gateway
    // would take the word "password" for it.
    if (m.ED_auto_upgrade_ID.text().isEmpty() && !m.ED_auto_upgrade_password.text().isEmpty()) {
        return SaveRefusal{Kind::MissingValue, &m.Tab_Auto_upgrade, &m.ED_auto_upgrade_ID,
                           m.L_auto_ID.caption()};
    }
    for (const Field& f : wordFields(m)) {
        if (!oneWord(f.edit->text())) {
            return SaveRefusal{Kind::BadValue, f.page, f.edit, f.label->caption()};
        }
    }
    for (const ServiceControls& s : kServices) {
        const Edit& port = m.*(s.port);
        if (!port.text().isEmpty() && !isPort(port.text())) {
            return SaveRefusal{Kind::BadPort, &m.Tab_Service, &(m.*(s.port)),
                               (m.*(s.flag)).caption()};
        }
    }
    for (const Field& f : addressFields(m)) {
        if (filled(*f.edit) && !readAddressField(f.edit->text()).valid()) {
            return SaveRefusal{Kind::BadAddress, f.page, f.edit, f.label->caption()};
        }
    }
    // Phone numbers go out under H323 and SIP; MGCP peers carry none.
    StringGrid& grid = m.SG_VoIP_Phone_number;
    if (m.RG_Protocol.itemIndex() != 2) {
        for (int row = 1; row < grid.rowCount(); ++row) {
            const QByteArray number = grid.cell(2, row);
            if (!number.isEmpty() && !oneWord(number)) {
                return SaveRefusal{Kind::BadValue, &m.Tab_VoIP, &grid,
                                   grid.cell(2, 0) + " " + grid.cell(0, row)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<SaveRefusal> findSaveRefusal(SettingsPages& m) {
    // Worked out for every network type but consulted only under type 2, as pppoeOk is only under
    // type 0.
    const bool fixedOk =
        m.IP_Add_Check(m.ED_Static_IP_address.text()) && m.IP_Add_Check(m.ED_Static_Netmask.text());
    const bool pppoeOk = !m.ED_PPPoE_ID.text().isEmpty() && !m.ED_PPPoE_Password.text().isEmpty();
    // Stays true for protocol 0: no gatekeeper is required, and h323() leaves out the lines of an
    // empty one.
    bool voipOk = true;
    if (m.RG_Protocol.itemIndex() == 1) {
        voipOk = m.IP_Add_Check(m.ED_SIP_Server_1.text()) && !m.ED_SIP_Username.text().isEmpty();
    } else if (m.RG_Protocol.itemIndex() == 2) {
        voipOk = m.IP_Add_Check(m.ED_MGCP_CallAgent_1.text());
    }

    if (m.RG_Network_type.itemIndex() == 0 && !pppoeOk) {
        return SaveRefusal{Kind::PppoeIncomplete, &m.Tab_LAN, nullptr, {}};
    }
    if (m.RG_Network_type.itemIndex() == 2 && !fixedOk) {
        return SaveRefusal{Kind::StaticIpIncomplete, &m.Tab_LAN, nullptr, {}};
    }
    if (!voipOk) {
        return SaveRefusal{Kind::VoipIncomplete, &m.Tab_VoIP, nullptr, {}};
    }
    return valueRefusal(m);
}

QByteArray refusalText(const SaveRefusal& refusal, const QByteArray& message) {
    // replace works in place, so the caller's message is copied first. With an empty setting, %1
    // just disappears from the text.
    QByteArray text = message;
    return text.replace("%1", refusal.setting);
}
