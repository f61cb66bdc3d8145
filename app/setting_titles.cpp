/*
 * Turns a setting's name, such as "wan.ip", into what the operator sees: its title, page, value
 * and description. A table ties the names to controls by the controls' own names, and placeOf
 * finds the entry that the title and page functions start from. The captions are read from the
 * window at each call, so a title follows the language and wording the window has then. For a
 * title in a language the window may not be showing, the text comes from the language table
 * instead.
 */
#include "app/setting_titles.h"

#include "app/U_zorv_config_main.h"
#include "app/language_table.h"
#include "configuration/setting_names.h"
#include "i18n/language_texts.h"
#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"

namespace {

using M = TF_zorv_config_main;

// Where the pages show a setting: its page and the caption beside it, by their names.
struct ShownAt {
    // The setting's name without ".port": a service's entry answers for its port as well.
    const char* name;
    // The names that findControl looks up on the main window. The result is used without a null
    // check, so each must name a control that exists there, and a renamed control must be renamed
    // here too.
    const char* page;
    const char* caption;
    // Put into the title as it stands, in both languages, so it carries its own trailing blank.
    const char* prefix;  // a product name where the caption alone is ambiguous
};

const ShownAt kShownAt[] = {
    {"wan.type", "Tab_LAN", "RG_Network_type", ""},
    {"wan.ip", "Tab_LAN", "L_IP_address", ""},
    {"wan.netmask", "Tab_LAN", "L_Netmask", ""},
    {"wan.router", "Tab_LAN", "L_Default_router", ""},
    {"wan.dns", "Tab_LAN", "L_Primary_DNS_server", ""},
    {"wan.cable_modem", "Tab_LAN", "CK_Cable_modem", ""},
    {"pppoe.id", "Tab_LAN", "L_Login_ID", "PPPoE "},
    {"pppoe.password", "Tab_LAN", "L_Password", "PPPoE "},
    {"pppoe.dns", "Tab_LAN", "L_Primary_DNS_Server2", "PPPoE "},
    {"pc.mode", "Tab_PC", "RG_PC_Network", ""},
    {"voip.protocol", "Tab_VoIP", "RG_Protocol", ""},
    {"h323.id", "Tab_VoIP", "L_H323_ID", ""},
    {"h323.password", "Tab_VoIP", "L_H323_Password", "GK "},
    {"h323.gatekeeper1", "Tab_VoIP", "L_Primary_GK_IP", ""},
    {"h323.gatekeeper2", "Tab_VoIP", "L_Secondary_GK_IP", ""},
    {"voip.area_number", "Tab_VoIP", "L_Area_number", ""},
    {"sip.username", "Tab_VoIP", "L_SIP_username", ""},
    {"sip.password", "Tab_VoIP", "L_SIP_password", ""},
    {"sip.server1", "Tab_VoIP", "L_SIP_server_1", ""},
    {"sip.server2", "Tab_VoIP", "L_SIP_server_2", ""},
    {"mgcp.agent1", "Tab_VoIP", "L_call_agent_1", ""},
    {"mgcp.agent2", "Tab_VoIP", "L_call_agent_2", ""},
    {"service.ftp", "Tab_Service", "CK_service_ftp", ""},
    {"service.http", "Tab_Service", "CK_service_http", ""},
    {"service.telnet", "Tab_Service", "CK_service_telnet", ""},
    {"service.tftp", "Tab_Service", "CK_service_TFTP", ""},
    {"service.h323", "Tab_Service", "CK_service_h323", ""},
    {"service.sip", "Tab_Service", "CK_service_sip", ""},
    {"service.snmp", "Tab_Service", "CK_service_SNMP", ""},
    {"service.zorv", "Tab_Service", "CK_service_zorv", ""},
    {"upgrade.auto", "Tab_Auto_upgrade", "CK_auto_upgrade", ""},
    {"upgrade.url", "Tab_Auto_upgrade", "L_server_url", ""},
    {"upgrade.id", "Tab_Auto_upgrade", "L_auto_ID", ""},
    {"upgrade.password", "Tab_Auto_upgrade", "L_auto_password", ""},
    {"upgrade.reboot", "Tab_Auto_upgrade", "CK_upgrade_complete_restart", ""},
};

const QByteArray kPhone = "phone.";
const QByteArray kPort = ".port";

// A setting's place: a service's port goes by its service; a phone number by the VoIP page.
struct Place {
    const ShownAt* at = nullptr;
    bool port = false;
    bool phone = false;
};

// "service.ftp.port" loses its ending and is found as "service.ftp" with port set. Phone names are
// taken out first and have no table entry. An unknown name gives an empty Place, with at null and
// phone false, which callers must test before using at.
Place placeOf(const QByteArray& name) {
    if (name.startsWith(kPhone)) {
        return {nullptr, false, true};
    }
    const bool port = name.endsWith(kPort);
    const QByteArray base = port ? name.chopped(kPort.size()) : name;
    for (const ShownAt& at : kShownAt) {
        if (base == at.name) {
            return {&at, port, false};
        }
    }
    return {};
}

TabSheet* pageOf(const M& m, const ShownAt& at) {
    return m.findControl<TabSheet>(at.page);
}

Control* captionControlOf(const M& m, const ShownAt& at) {
    return m.findControl(at.caption);
}

// Reduces a caption to its words: "&Login ID :" loses the ampersand, then the colon, then the
// blank before it, and gives "Login ID". Working on bytes cannot damage CP949 text, as the second
// byte of a character is never '&', ':' or a blank.
QByteArray captionOf(const QByteArray& caption) {
    QByteArray text = caption.trimmed();
    text.replace('&', "");
    while (text.endsWith(':')) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

// The name put together from its pieces: page, prefix, caption, and a port's word or a
// phone's port.
QByteArray joined(const QByteArray& page, const QByteArray& prefix, const QByteArray& caption,
                  const QByteArray& tail) {
    // The page and caption are cleaned, but the prefix and tail are not, so those bring their own
    // blanks: "LAN", "PPPoE ", "Login ID:" and no tail give "LAN - PPPoE Login ID". The setting
    // search cuts the page off at " - ", so the separator must stay the same in both places.
    return captionOf(page) + " - " + prefix + captionOf(caption) + tail;
}

// A caption's text in a language: that of the language table's key whose target it is,
// else the caption as it stands (the service names, which no key changes).
QByteArray captionIn(const Control& control, Language language, const QList<LanguageKey>& keys) {
    // Controls are compared by address, so the control must belong to the windows the keys were
    // built on. Just the caption targets count here, not group items, grid headings or added
    // targets, and the first match wins.
    for (const LanguageKey& key : keys) {
        for (const LanguageTarget& target : key.targets) {
            if (target.caption == &control) {
                return languageText(key.key, language);
            }
        }
    }
    return control.caption();
}

bool englishWindow() {
    return uiTexts().language == "en";
}

}  // namespace

// The title as the window shows it now. The words for a phone number and a port come from the
// phone grid's cells, so "phone.3" ends in that cell's text and " 3". A name without a place comes
// back unchanged, so there is still something to show.
QByteArray shownSettingName(const M& m, const QByteArray& name) {
    const Place place = placeOf(name);
    const StringGrid& grid = m.SG_VoIP_Phone_number;
    if (place.phone) {
        return joined(m.Tab_VoIP.caption(), "", grid.cell(2, 0), " " + name.mid(kPhone.size()));
    }
    if (!place.at) {
        return name;
    }
    return joined(pageOf(m, *place.at)->caption(), place.at->prefix,
                  captionControlOf(m, *place.at)->caption(),
                  place.port ? " " + grid.cell(0, 0) : QByteArray());
}

// Gives the Korean title, then the English one, whichever language the window is in; an unknown
// name gives an empty list, not the name itself as shownSettingName does.
QList<QByteArray> settingNamesInBothLanguages(const M& m, const QByteArray& name) {
    const Place place = placeOf(name);
    if (!place.phone && !place.at) {
        return {};
    }
    // Built once here and handed down, since captionIn goes through the whole list for each
    // caption.
    const QList<LanguageKey> keys = languageKeys();
    QList<QByteArray> names;
    for (const Language language : {Language::Korean, Language::English}) {
        if (place.phone) {
            names << joined(captionIn(m.Tab_VoIP, language, keys), "",
                            languageText("Phone number", language), " " + name.mid(kPhone.size()));
        } else {
            names << joined(captionIn(*pageOf(m, *place.at), language, keys), place.at->prefix,
                            captionIn(*captionControlOf(m, *place.at), language, keys),
                            place.port ? " " + languageText("Port", language) : QByteArray());
        }
    }
    return names;
}

QList<QByteArray> settingGroupNames(const M& m, const QByteArray& name) {
    const QList<LanguageKey> keys = languageKeys();
    QList<QByteArray> names;
    const QList<Control*> fields = settingControls(m, name);
    // Starts from the setting's first field and climbs, so inner groups come before outer ones. A
    // setting without fields gives a null pointer here, and so an empty list.
    for (const Control* c = fields.value(0); c; c = c->parentControl()) {
        if (c->kind() == Control::Kind::GroupBox && !c->caption().trimmed().isEmpty()) {
            // As it stands, in Korean and in English; the first may repeat one of the others,
            // which does no harm to a search for the best match.
            names << captionOf(c->caption()) << captionOf(captionIn(*c, Language::Korean, keys))
                  << captionOf(captionIn(*c, Language::English, keys));
        }
    }
    return names;
}

QByteArray shownSettingValue(const M& m, const QByteArray& name, const QByteArray& value) {
    // Comes before the mask, so that an empty password is shown as empty.
    if (value.isEmpty()) {
        return m.Msg_Empty_Value;
    }
    if (isSecretSetting(name)) {
        // The same eight stars for any password, so neither its text nor its length shows.
        return "********";
    }
    // The words must stand in the order of the captions: for wan.type "dhcp" has index 1 and shows
    // the second item of RG_Network_type. A word not in the list is shown as it is.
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
    // The value alone does not decide: a user name that happens to be "on" must stay as typed, so
    // the setting itself has to be listed as on|off.
    if (value == "on" || value == "off") {
        for (const SettingInfo& info : settingNames()) {
            if (info.name == name && info.values == "on|off") {
                return value == "on" ? m.Msg_On : m.Msg_Off;
            }
        }
    }
    return value;
}

QByteArray settingDescription(const QByteArray& name) {
    // One entry describes all the phone ports, so "phone.3" is looked up as "phone.<port>".
    const QByteArray key = name.startsWith(kPhone) ? QByteArray("phone.<port>") : name;
    for (const SettingInfo& info : settingNames()) {
        if (info.name == key) {
            return cp949(englishWindow() ? info.english.constData() : info.korean.constData());
        }
    }
    return {};
}

TabSheet* settingPage(M& m, const QByteArray& name) {
    const Place place = placeOf(name);
    return place.phone ? &m.Tab_VoIP : place.at ? pageOf(m, *place.at) : nullptr;
}

// Puts each description on the setting's fields and on its caption as a hint. The text is fixed at
// the call, in the language the window has then, so a later change of language needs another call.
void describeSettingFields(M& m) {
    for (const SettingInfo& info : settingNames()) {
        const QByteArray tip = settingDescription(info.name);
        for (Control* field : settingControls(m, info.name)) {
            field->setHint(tip);
        }
        const Place place = placeOf(info.name);
        // A port's place is its service's entry, so without this test the port's hint could
        // replace the service's own on the same caption. Phone settings have no entry and are
        // passed over too.
        if (place.at && !place.port) {
            captionControlOf(m, *place.at)->setHint(tip);
        }
    }
}
