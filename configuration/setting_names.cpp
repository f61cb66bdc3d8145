/*
 * Ties the text names of the gateway's settings, such as wan.type, to the controls of
 * SettingsPages that hold their values. One constant table gives a name its kind, its control and
 * its help texts; listing, lookup, reading and changing all go through it, so a setting of an
 * existing kind is added with one row. Phone numbers stand beside the table: they are named after
 * the ports in a grid of the pages, such as phone.0/0. No value is kept here; reads and writes go
 * straight to the pages the caller passes in.
 */
#include "configuration/setting_names.h"

#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"
#include "toolkit/dotted_address.h"
#include "toolkit/text_words.h"

namespace {

using M = SettingsPages;

// The kind decides which pointer of a row is used, how the value is read and what applySetting
// accepts. PcMode is apart from Choice because its three modes are separate radio buttons, not the
// items of one RadioGroup.
enum class Kind { Text, Secret, Address, Port, Flag, Choice, PcMode };

// One setting. Exactly one of edit, flag and group is set, matching the kind, except for PcMode,
// which has none of them; code that follows a pointer relies on this, as following a null one is
// undefined.
struct Row {
    // Compared byte for byte, so case counts: "WAN.IP" is not found.
    const char* name;
    Kind kind;
    // Used by Text, Secret, Address and Port. The pointers to members name a control without an
    // object, so one constant table serves whichever SettingsPages is passed in.
    Edit M::*edit;
    CheckBox M::*flag;
    RadioGroup M::*group;
    const char* choices;  // the words of a choice by item index, blank-separated
    // What the setting is, with its unit and range or the values it takes (UTF-8).
    const char* korean;
    const char* english;
};

// The order of the rows is the order in which settingNames and currentSettings report. The words
// of a Choice must follow the item order of its radio group, and those of pc.mode the button order
// in pcButton, because a word's position is used as the index.
const Row kRows[] = {
    {"wan.type", Kind::Choice, nullptr, nullptr, &M::RG_Network_type, "pppoe dhcp static",
     "WAN 쪽 주소를 얻는 방식: pppoe(PPPoE 로그인으로 접속), dhcp(DHCP 서버에서 받음), static(고정 "
     "IP 주소).",
     "How the WAN side gets its address: pppoe (a PPPoE login), dhcp (from a DHCP server) or "
     "static (a fixed IP address)."},
    {"wan.ip", Kind::Address, &M::ED_Static_IP_address, nullptr, nullptr, nullptr,
     "고정 IP 주소(static일 때): 0-255 숫자 네 개, 예 192.168.10.20.",
     "The fixed IP address (static): four numbers 0-255, e.g. 192.168.10.20."},
    {"wan.netmask", Kind::Address, &M::ED_Static_Netmask, nullptr, nullptr, nullptr,
     "고정 IP 주소의 네트워크 마스크(static일 때): 예 255.255.255.0.",
     "The netmask of the fixed address (static): e.g. 255.255.255.0."},
    {"wan.router", Kind::Address, &M::ED_Static_router, nullptr, nullptr, nullptr,
     "디폴트 라우터(static일 때): IPv4 주소, 없으면 비워 둡니다.",
     "The default router (static): an IPv4 address, or empty for none."},
    {"wan.dns", Kind::Address, &M::ED_Static_DNS, nullptr, nullptr, nullptr,
     "도메인 네임 서버(static일 때): IPv4 주소, 없으면 비워 둡니다.",
     "The name server (static): an IPv4 address, or empty for none."},
    {"wan.cable_modem", Kind::Flag, nullptr, &M::CK_Cable_modem, nullptr, nullptr,
     "QoS: WAN으로 음성을 먼저 보냅니다. on(켬) 또는 off(끔).",
     "QoS: voice goes out first on the WAN. on or off."},
    {"pppoe.id", Kind::Text, &M::ED_PPPoE_ID, nullptr, nullptr, nullptr,
     "PPPoE 로그인명(pppoe일 때): 공백 없는 한 단어, 꼭 필요합니다.",
     "The PPPoE login ID (pppoe): one word without blanks; required."},
    {"pppoe.password", Kind::Secret, &M::ED_PPPoE_Password, nullptr, nullptr, nullptr,
     "PPPoE 비밀번호(pppoe일 때): 공백 없는 한 단어, 꼭 필요합니다. 가려서 보입니다.",
     "The PPPoE password (pppoe): one word without blanks; required; kept secret."},
    {"pppoe.dns", Kind::Address, &M::ED_PPPoE_DNS, nullptr, nullptr, nullptr,
     "PPPoE일 때 도메인 네임 서버: IPv4 주소, 없으면 비워 둡니다.",
     "The name server with PPPoE: an IPv4 address, or empty for none."},
    {"pc.mode", Kind::PcMode, nullptr, nullptr, nullptr, "dhcp pppoe ip",
     "로컬 PC의 연결 방식: dhcp(게이트웨이가 주소를 줌), pppoe(PC가 PPPoE로 접속, wan.type pppoe일 "
     "때만), ip(PC에 고정 주소, wan.type static일 때만).",
     "How the local PC is attached: dhcp (the gateway gives it an address), pppoe (the PC dials "
     "PPPoE; only with wan.type pppoe) or ip (a fixed address; only with wan.type static)."},
    {"voip.protocol", Kind::Choice, nullptr, nullptr, &M::RG_Protocol, "h323 sip mgcp",
     "VoIP 프로토콜: h323(게이트키퍼 사용), sip 또는 mgcp.",
     "The VoIP protocol: h323 (with a gatekeeper), sip or mgcp."},
    {"h323.id", Kind::Text, &M::ED_H323_ID, nullptr, nullptr, nullptr,
     "게이트키퍼에 알리는 H323 ID(h323일 때): 공백 없는 한 단어, 비우면 보내지 않습니다.",
     "The H323 ID given to the gatekeeper (h323): one word without blanks; empty sends none."},
    {"h323.password", Kind::Secret, &M::ED_GK_password, nullptr, nullptr, nullptr,
     "게이트키퍼 비밀번호(h323일 때): 공백 없는 한 단어, 비우면 보내지 않습니다. 가려서 보입니다.",
     "The gatekeeper password (h323): one word without blanks; empty sends none; kept secret."},
    {"h323.gatekeeper1", Kind::Address, &M::ED_Gatekeeper_IP, nullptr, nullptr, nullptr,
     "기본 게이트키퍼(h323일 때): IPv4 주소(UDP 포트 1719), 없으면 비워 둡니다.",
     "The primary gatekeeper (h323): an IPv4 address (UDP port 1719), or empty."},
    {"h323.gatekeeper2", Kind::Address, &M::ED_Gatekeeper_IP2, nullptr, nullptr, nullptr,
     "보조 게이트키퍼(h323일 때): IPv4 주소(UDP 포트 1719), 없으면 비워 둡니다.",
     "The secondary gatekeeper (h323): an IPv4 address (UDP port 1719), or empty."},
    {"voip.area_number", Kind::Text, &M::ED_NUM, nullptr, nullptr, nullptr,
     "지역번호(h323일 때): 지역번호 없이 건 번호(2-9로 시작) 앞에 붙는 숫자, 예 031. 비우면 붙이지 "
     "않습니다.",
     "The area number (h323): digits put before a number dialled without one (starting 2-9), e.g. "
     "031; empty adds none."},
    {"sip.username", Kind::Text, &M::ED_SIP_Username, nullptr, nullptr, nullptr,
     "SIP 사용자(sip일 때): 공백 없는 한 단어, 꼭 필요합니다.",
     "The SIP user name (sip): one word without blanks; required."},
    {"sip.password", Kind::Secret, &M::ED_SIP_password, nullptr, nullptr, nullptr,
     "SIP 비밀번호(sip일 때): 공백 없는 한 단어, 비우면 보내지 않습니다. 가려서 보입니다.",
     "The SIP password (sip): one word without blanks; empty sends none; kept secret."},
    {"sip.server1", Kind::Address, &M::ED_SIP_Server_1, nullptr, nullptr, nullptr,
     "SIP 기본 서버(sip일 때): IPv4 주소, 꼭 필요합니다.",
     "The primary SIP server (sip): an IPv4 address; required."},
    {"sip.server2", Kind::Address, &M::ED_SIP_Server_2, nullptr, nullptr, nullptr,
     "SIP 보조 서버(sip일 때): IPv4 주소, 없으면 비워 둡니다.",
     "The secondary SIP server (sip): an IPv4 address, or empty."},
    {"mgcp.agent1", Kind::Address, &M::ED_MGCP_CallAgent_1, nullptr, nullptr, nullptr,
     "기본 call-agent(mgcp일 때): IPv4 주소(UDP 포트 2427), 꼭 필요합니다.",
     "The primary call agent (mgcp): an IPv4 address (UDP port 2427); required."},
    {"mgcp.agent2", Kind::Address, &M::ED_MGCP_CallAgent_2, nullptr, nullptr, nullptr,
     "보조 call-agent(mgcp일 때): IPv4 주소(UDP 포트 2427), 없으면 비워 둡니다.",
     "The secondary call agent (mgcp): an IPv4 address (UDP port 2427), or empty."},
    {"service.ftp", Kind::Flag, nullptr, &M::CK_service_ftp, nullptr, nullptr,
     "게이트웨이의 FTP 서비스: on(켬) 또는 off(끔).", "The gateway's FTP service: on or off."},
    {"service.ftp.port", Kind::Port, &M::ED_service_ftp, nullptr, nullptr, nullptr,
     "FTP 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The FTP service's port: 1-65535; empty sends no port line."},
    {"service.http", Kind::Flag, nullptr, &M::CK_service_http, nullptr, nullptr,
     "게이트웨이의 HTTP(웹 설정) 서비스: on(켬) 또는 off(끔).",
     "The gateway's HTTP (web setup) service: on or off."},
    {"service.http.port", Kind::Port, &M::ED_service_http, nullptr, nullptr, nullptr,
     "HTTP 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The HTTP service's port: 1-65535; empty sends no port line."},
    {"service.telnet", Kind::Flag, nullptr, &M::CK_service_telnet, nullptr, nullptr,
     "게이트웨이의 Telnet 서비스: on(켬) 또는 off(끔).",
     "The gateway's Telnet service: on or off."},
    {"service.telnet.port", Kind::Port, &M::ED_service_telnet, nullptr, nullptr, nullptr,
     "Telnet 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The Telnet service's port: 1-65535; empty sends no port line."},
    {"service.tftp", Kind::Flag, nullptr, &M::CK_service_TFTP, nullptr, nullptr,
     "게이트웨이의 TFTP 서비스: on(켬) 또는 off(끔).", "The gateway's TFTP service: on or off."},
    {"service.tftp.port", Kind::Port, &M::ED_service_TFTP, nullptr, nullptr, nullptr,
     "TFTP 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The TFTP service's port: 1-65535; empty sends no port line."},
    {"service.h323", Kind::Flag, nullptr, &M::CK_service_h323, nullptr, nullptr,
     "H323 서비스: 늘 켜져 있으며 게이트웨이가 고정해 둡니다(스크립트에 없음).",
     "The H323 service: always on, kept fixed by the gateway (not in the script)."},
    {"service.h323.port", Kind::Port, &M::ED_service_h323, nullptr, nullptr, nullptr,
     "H323 서비스의 포트: 게이트웨이가 고정해 둡니다(스크립트에 없음).",
     "The H323 service's port: kept fixed by the gateway (not in the script)."},
    {"service.sip", Kind::Flag, nullptr, &M::CK_service_sip, nullptr, nullptr,
     "SIP 서비스: 늘 켜져 있으며 게이트웨이가 고정해 둡니다(스크립트에 없음).",
     "The SIP service: always on, kept fixed by the gateway (not in the script)."},
    {"service.sip.port", Kind::Port, &M::ED_service_sip, nullptr, nullptr, nullptr,
     "SIP 서비스의 포트: 게이트웨이가 고정해 둡니다(스크립트에 없음).",
     "The SIP service's port: kept fixed by the gateway (not in the script)."},
    {"service.snmp", Kind::Flag, nullptr, &M::CK_service_SNMP, nullptr, nullptr,
     "게이트웨이의 SNMP 서비스: on(켬) 또는 off(끔).", "The gateway's SNMP service: on or off."},
    {"service.snmp.port", Kind::Port, &M::ED_service_SNMP, nullptr, nullptr, nullptr,
     "SNMP 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The SNMP service's port: 1-65535; empty sends no port line."},
    {"service.zorv", Kind::Flag, nullptr, &M::CK_service_zorv, nullptr, nullptr,
     "게이트웨이의 Zorv setup 서비스(이 프로그램이 접속하는 길): on(켬) 또는 off(끔).",
     "The gateway's Zorv setup service (the way this utility reaches it): on or off."},
    {"service.zorv.port", Kind::Port, &M::ED_service_zorv, nullptr, nullptr, nullptr,
     "Zorv setup 서비스의 포트: 1-65535, 비우면 포트 줄을 보내지 않습니다.",
     "The Zorv setup service's port: 1-65535; empty sends no port line."},
    {"upgrade.auto", Kind::Flag, nullptr, &M::CK_auto_upgrade, nullptr, nullptr,
     "서버에서 VANT 소프트웨어를 자동으로 업그레이드: on(켬) 또는 off(끔).",
     "Upgrade the VANT software from the server automatically: on or off."},
    {"upgrade.url", Kind::Text, &M::ED_server_URL, nullptr, nullptr, nullptr,
     "업그레이드 서버 URL, 예 http://upgrade.example.net/ . http://만 있으면 보내지 않습니다.",
     "The upgrade server's URL, e.g. http://upgrade.example.net/; http:// alone sends none."},
    {"upgrade.id", Kind::Text, &M::ED_auto_upgrade_ID, nullptr, nullptr, nullptr,
     "업그레이드 서버 로그인명(선택): 공백 없는 한 단어, 비밀번호가 있으면 꼭 필요합니다.",
     "The login ID at the upgrade server (optional): one word without blanks; required with a "
     "password."},
    {"upgrade.password", Kind::Secret, &M::ED_auto_upgrade_password, nullptr, nullptr, nullptr,
     "업그레이드 서버 비밀번호(선택): 공백 없는 한 단어. 가려서 보입니다.",
     "The password at the upgrade server (optional): one word without blanks; kept secret."},
    {"upgrade.reboot", Kind::Flag, nullptr, &M::CK_upgrade_complete_restart, nullptr, nullptr,
     "업그레이드를 받은 뒤 게이트웨이를 자동으로 재시작: on(켬) 또는 off(끔).",
     "Restart the gateway once an upgrade has loaded: on or off."},
};

// Cut off a name to get the port and put before a port to get the name, so reading and changing
// agree.
const QByteArray kPhonePrefix = "phone.";
// Stands in the list of names for all the ports at once, since which ports there are depends on
// the grid, not on this table.
const char* const kPhoneSetting = "phone.<port>";

// Gives a pointer into the constant table, valid for the whole run, or null for a name without a
// row, which includes the phone numbers.
const Row* findRow(const QByteArray& name) {
    for (const Row& row : kRows) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Meant for Choice and PcMode rows only, whose choices are never null. Single blanks must part the
// words: a second blank would add an empty word and shift the indexes after it.
QList<QByteArray> words(const char* choices) {
    return QByteArray(choices).split(' ');
}

// The short form for the help text, built from the same words that applySetting accepts:
// voip.protocol gives "h323|sip|mgcp".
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

// The index is a position in pc.mode's "dhcp pppoe ip" and must be 0 to 2; it is not checked here,
// so the caller turns unknown words away first.
RadioButton* pcButton(M& m, int index) {
    RadioButton* buttons[] = {&m.RB_DHCP, &m.RB_PPPoE, &m.RB_IP};
    return buttons[index];
}

// The reverse of what applySetting stores: the field's own text for "no address" becomes an empty
// value, and blanks inside an address are dropped, so the reported value can be given back as it
// is.
QByteArray addressValue(const Edit& e) {
    return e.text() == Edit::kEmptyAddress ? QByteArray() : removeBlanks(e.text());
}

// Row 0 is passed over as it holds no port. With two rows of the same port name the first one
// counts; -1 means the port is not there.
int phoneRow(const StringGrid& grid, const QByteArray& port) {
    for (int row = 1; row < grid.rowCount(); ++row) {
        // Without the test for an empty port, the name "phone." would match the first grid row
        // that has no port name.
        if (!port.isEmpty() && grid.cell(0, row) == port) {
            return row;
        }
    }
    return -1;
}

}  // namespace

const QList<SettingInfo>& settingNames() {
    // Built at the first call and kept, so the returned reference stays good for the whole run.
    static const QList<SettingInfo> names = [] {
        QList<SettingInfo> out;
        for (const Row& row : kRows) {
            out.append(
                {row.name, valuesOf(row), row.kind == Kind::Secret, row.korean, row.english});
        }
        // Added by hand after the table's rows, because the phone numbers have none.
        out.append({kPhoneSetting, "phone number of a voice port, e.g. phone.0/0", false,
                    "음성 포트의 전화번호(포트는 게이트웨이가 부르는 이름, 예 phone.0/0): 공백 "
                    "없는 숫자, 비우면 그 포트에 번호가 없습니다.",
                    "The phone number of a voice port (named as the gateway names it, e.g. "
                    "phone.0/0): digits without blanks; empty leaves the port without one."});
        return out;
    }();
    return names;
}

QList<Control*> settingControls(const SettingsPages& pages, const QByteArray& name) {
    // Only hands out pointers to the controls; nothing is changed through the cast here.
    M& m = const_cast<M&>(pages);
    const Row* row = findRow(name);
    if (!row) {
        // The whole grid stands for any phone name, also one whose port is not in it, as
        // isSettingName does not look at the grid.
        return isSettingName(name) ? QList<Control*>{&m.SG_VoIP_Phone_number} : QList<Control*>{};
    }
    // Has to come before the choice below, which would otherwise follow the null group pointer of
    // pc.mode.
    if (row->kind == Kind::PcMode) {
        return {&m.RB_DHCP, &m.RB_PPPoE, &m.RB_IP};
    }
    return {row->edit   ? static_cast<Control*>(&(m.*row->edit))
            : row->flag ? static_cast<Control*>(&(m.*row->flag))
                        : static_cast<Control*>(&(m.*row->group))};
}

// Something must follow the prefix: "phone.0/0" is a name, "phone." alone is not.
bool isSettingName(const QByteArray& name) {
    return findRow(name) || (name.startsWith(kPhonePrefix) && name.size() > kPhonePrefix.size());
}

// Also false for a name that is not known at all, so it does not replace isSettingName.
bool isSecretSetting(const QByteArray& name) {
    const Row* row = findRow(name);
    return row && row->kind == Kind::Secret;
}

// Reads the pages as they are now: first a pair for each table row, empty values included, then
// one for each named port of the grid.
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
                // The mask is given for an empty password too, so the masked output does not tell
                // whether one is set.
                value = showSecrets ? (m.*row.edit).text() : kSecretMask;
                break;
            case Kind::Address:
                value = addressValue(m.*row.edit);
                break;
            case Kind::Flag:
                value = (m.*row.flag).checked() ? "on" : "off";
                break;
            case Kind::Choice:
                // value() gives an empty text for an index outside the list, so a group with
                // nothing chosen reads as empty. For wan.type index 1 gives "dhcp".
                value = words(row.choices).value((m.*row.group).itemIndex());
                break;
            case Kind::PcMode:
                // With none of the three buttons checked the value is empty.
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
        // Column 0 holds the port's name and column 2 its number. A row without a port name could
        // not be addressed, so it is left out; a named port without a number is reported with an
        // empty value.
        if (!grid.cell(0, row).isEmpty()) {
            out.append({kPhonePrefix + grid.cell(0, row), grid.cell(2, row)});
        }
    }
    return out;
}

// Checks run from the general to the particular: line breaks, phone ports, unknown names, disabled
// controls, then the rules of the kind. Each refusal returns before a control is touched, so a
// refused value leaves the pages as they were. On success the error text is not written.
bool applySetting(SettingsPages& m, const QByteArray& name, const QByteArray& value, QString* error,
                  QString* kept) {
    // Puts the setting's name before the reason, as in "wan.cable_modem: on or off", and returns
    // false so that callers can return it directly. The error pointer is written without a test
    // and must not be null.
    auto refuse = [&](const QString& why) {
        *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(name), why);
        return false;
    };
    // Stands before the split by kind, so it holds for phone numbers and passwords as well, and
    // also for a single line break at the end.
    if (value.contains('\r') || value.contains('\n')) {
        return refuse(QStringLiteral("a value is one line"));
    }
    // A table row would win over the phone prefix if one ever started with it.
    if (name.startsWith(kPhonePrefix) && !findRow(name)) {
        const QByteArray port = name.mid(kPhonePrefix.size());
        StringGrid& grid = m.SG_VoIP_Phone_number;
        const int row = phoneRow(grid, port);
        if (row < 0) {
            // Collects the ports there are, so the message helps: with 0/0 and 0/1 in the grid,
            // phone.1/0 is answered with "it has: 0/0, 0/1".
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
        // The number is stored as given; an empty one clears the port's number.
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
    // pc.mode has no single control, so it passes here with a null pointer; its button is tested
    // on its own further down.
    if (control && !control->enabled()) {
        return refuse(QStringLiteral("the gateway keeps it fixed; it cannot be changed"));
    }
    switch (row->kind) {
        case Kind::Secret:
            // Comes before the value is stored, so that output with masked secrets can be given
            // back without the mask overwriting the real password.
            if (isSecretMask(value)) {
                // With an empty field there is nothing for the mask to stand for, and accepting it
                // would look as if a password were set.
                if ((m.*row->edit).text().isEmpty()) {
                    return refuse(
                        QStringLiteral(
                            "%1 is a mask, not a password, and the gateway has none to keep")
                            .arg(QString::fromUtf8(value.trimmed())));
                }
                // The note is optional; without the pointer the password is kept all the same, but
                // silently.
                if (kept) {
                    *kept = QStringLiteral(
                                "%1: %2 is a mask, not a password: the gateway's own is kept")
                                .arg(QString::fromUtf8(name), QString::fromUtf8(value.trimmed()));
                }
                // Counts as success although the field was not touched.
                return true;
            }
            // A sealed value is opened before it comes here; as it stands it is no password.
            if (isSealedValue(value.trimmed())) {
                // Storing the sealed text would make it the password itself, so the caller has to
                // open it first.
                return refuse(QStringLiteral(
                    "a sealed value, not a password: open it with the identity (--identity "
                    "FILE or ZORV_IDENTITY)"));
            }
            (m.*row->edit).setText(value);
            return true;
        // Takes any single line, empty included; limits named in the help texts, such as one word
        // without blanks, are not tested here.
        case Kind::Text:
            (m.*row->edit).setText(value);
            return true;
        case Kind::Port: {
            bool ok = false;
            const int port = value.toInt(&ok);
            // An empty value fails toInt as well, so it is let through first: "" is stored,
            // "70000" and "abc" are refused, "8080" is stored. What goes into the field is the
            // text, not the parsed number.
            if (!value.isEmpty() && (!ok || port < 1 || port > 65535)) {
                return refuse(QStringLiteral("a port is a number from 1 to 65535, or empty"));
            }
            (m.*row->edit).setText(value);
            return true;
        }
        case Kind::Address:
            // Blanks around the address are ignored for the test only; the field gets the value as
            // given, and addressValue drops them when it is read. An empty value is stored as the
            // field's own text for no address.
            if (!value.isEmpty() && !readDottedAddress(value.trimmed()).valid()) {
                return refuse(dottedAddressProblem(value.trimmed()) + QStringLiteral(", or empty"));
            }
            (m.*row->edit).setText(value.isEmpty() ? Edit::kEmptyAddress : value);
            return true;
        case Kind::Flag:
            // Only these two exact words pass. The test must come first, because setChecked below
            // would take any other word, such as "ON" or "1", for off.
            if (value != "on" && value != "off") {
                return refuse(QStringLiteral("on or off"));
            }
            (m.*row->flag).setChecked(value == "on");
            return true;
        case Kind::Choice:
        case Kind::PcMode: {
            const QList<QByteArray> choices = words(row->choices);
            // The position of the word is the item index: "sip" in "h323 sip mgcp" gives 1. An
            // unknown word gives -1 and is answered with the list, "h323 or sip or mgcp".
            const int index = static_cast<int>(choices.indexOf(value));
            if (index < 0) {
                return refuse(QString::fromUtf8(choices.join(" or ")));
            }
            if (row->kind == Kind::Choice) {
                (m.*row->group).setItemIndex(index);
                return true;
            }
            RadioButton* button = pcButton(m, index);
            // Looks at the button as it is at this moment. As the modes depend on wan.type, a
            // caller that changes both has to apply wan.type before pc.mode.
            if (!button->enabled()) {
                // The words repeat those of the wan.type row in the same order, so that the index
                // names the type in force.
                return refuse(
                    QStringLiteral("not available with wan.type=%1")
                        .arg(QString::fromUtf8(
                            words("pppoe dhcp static").value(m.RG_Network_type.itemIndex()))));
            }
            // Clicked rather than just marked as checked, so that the mode changes the way it does
            // for an operator.
            button->click();
            return true;
        }
    }
    // Every kind returns inside the switch; this line only gives the function a result on the path
    // after it.
    return refuse(QStringLiteral("not taken"));
}
