#include "app/setting_search.h"

#include <QString>
#include <algorithm>

#include "app/U_zorv_config_main.h"
#include "app/setting_titles.h"
#include "configuration/setting_names.h"
#include "toolkit/message_box.h"
#include "toolkit/search_box.h"
#include "toolkit/text_codec.h"

namespace {

using M = TF_zorv_config_main;

// How well a text names a setting; lower is better.
enum Match { Whole, Start, WordStart, Inside, None };

QString folded(const QByteArray& cp949Text) {
    return fromCp949(cp949Text).simplified().toCaseFolded();
}

QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

Match matchOf(const QString& typed, const QString& name) {
    if (name == typed) {
        return Whole;
    }
    if (name.startsWith(typed)) {
        return Start;
    }
    for (qsizetype at = name.indexOf(typed); at > 0; at = name.indexOf(typed, at + 1)) {
        if (!name[at - 1].isLetterOrNumber()) {
            return WordStart;
        }
    }
    return withoutBlanks(name).contains(withoutBlanks(typed)) ? Inside : None;
}

// How well a text names a setting: by zorv-cli's name or the pages' in both languages and
// as they stand, each whole ("WAN - IP 주소") and without its page ("IP 주소"); by the
// caption of its group only as well as a word of a name, so that the setting's own names
// come first.
Match matchOfSetting(const M& m, const QString& typed, const QByteArray& name) {
    QList<QByteArray> titles = settingNamesInBothLanguages(m, name);
    titles.prepend(shownSettingName(m, name));
    Match best = matchOf(typed, QString::fromLatin1(name).toCaseFolded());
    for (const QByteArray& title : titles) {
        const QString whole = folded(title);
        best = std::min(best, matchOf(typed, whole));
        const qsizetype dash = whole.indexOf(QLatin1String(" - "));
        if (dash >= 0) {
            best = std::min(best, matchOf(typed, whole.mid(dash + 3)));
        }
    }
    for (const QByteArray& group : settingGroupNames(m, name)) {
        best = std::min(best, std::max(WordStart, matchOf(typed, folded(group))));
    }
    return best;
}

bool reachable(const Control* control) {
    for (const Control* c = control; c && c->kind() != Control::Kind::TabSheet;
         c = c->parentControl()) {
        if (!c->visible() || !c->enabled()) {
            return false;
        }
    }
    return true;
}

// The choice that shows or enables a field (or the group it is in).
Control* choiceFor(M& m, const Control* field) {
    const struct {
        const Control* field;
        Control* choice;
    } kShownBy[] = {
        {&m.GB_SIP, &m.RG_Protocol},
        {&m.GB_MGCP, &m.RG_Protocol},
        {&m.GB_Gatekeeper, &m.RG_Protocol},
        {&m.GB_Area_Number, &m.RG_Protocol},
        {&m.GB_PPPoE, &m.RG_Network_type},
        {&m.GB_Static_IP_address, &m.RG_Network_type},
        {&m.RB_PPPoE, &m.RG_Network_type},
        {&m.RB_IP, &m.RG_Network_type},
        {&m.ED_server_URL, &m.CK_auto_upgrade},
        {&m.ED_auto_upgrade_ID, &m.CK_auto_upgrade},
        {&m.ED_auto_upgrade_password, &m.CK_auto_upgrade},
    };
    for (const Control* c = field; c; c = c->parentControl()) {
        for (const auto& shown : kShownBy) {
            if (shown.field == c && (!c->visible() || !c->enabled())) {
                return reachable(shown.choice) ? shown.choice : nullptr;
            }
        }
    }
    return nullptr;
}

}  // namespace

QList<QByteArray> findSettings(const M& m, const QByteArray& typed) {
    const QString text = folded(typed);
    if (text.isEmpty()) {
        return {};
    }
    QList<std::pair<Match, QByteArray>> found;
    for (const auto& [name, value] : currentSettings(m, false)) {
        const Match best = matchOfSetting(m, text, name);
        if (best != None) {
            found.append({best, name});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> names;
    for (const auto& hit : found) {
        names << hit.second;
    }
    return names;
}

Control* settingFocus(M& m, const QByteArray& name) {
    const QList<Control*> fields = settingControls(m, name);
    Control* field = fields.value(0);
    // Of the PC page's modes, the one selected, else the first the network type allows.
    for (Control* mode : fields) {
        if (auto* button = dynamic_cast<RadioButton*>(mode); button && button->checked()) {
            field = button;
        }
    }
    if (!field || reachable(field)) {
        return field;
    }
    for (Control* mode : fields) {
        if (reachable(mode)) {
            return mode;
        }
    }
    return choiceFor(m, field);
}

void openSetting(M& m, const QByteArray& name) {
    if (TabSheet* page = settingPage(m, name)) {
        m.PageControl1.setActivePage(page);
    }
    if (Control* focus = settingFocus(m, name)) {
        focus->setFocus();
    }
}

void TF_zorv_config_main::search1Click() {
    // The pages lie under the cover until a read (or a file) has filled them.
    if (P_main.visible()) {
        messageBox(Msg_Read_First, "Warning", MsgIcon::Warning);
        return;
    }
    SearchBox box{
        Msg_Search_Title,
        Msg_Search_Prompt,
        {Msg_Setting, Msg_Cli_Name, Msg_Description},
        [this](const QByteArray& typed) {
            QList<SearchRow> rows;
            for (const QByteArray& name : findSettings(*this, typed)) {
                rows.append(
                    {name, {shownSettingName(*this, name), name, settingDescription(name)}});
            }
            return rows;
        }};
    const QByteArray name = askSearchBox(box);
    if (!name.isEmpty()) {
        openSetting(*this, name);
    }
}
