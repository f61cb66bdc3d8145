#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class Control;
class SettingsPages;

// The names `set` takes and `get` reports, each tied to the main window's control that
// holds it.
struct SettingInfo {
    QByteArray name;    // "phone.<port>" for the phone numbers
    QByteArray values;  // what it takes, for the help text
    bool secret;
    // What it is, with its unit and range or the values it takes, in UTF-8: shown as the
    // field's tip, in the window's search and in zorv-cli's and the Ansible module's help.
    QByteArray korean;
    QByteArray english;
};
const QList<SettingInfo>& settingNames();

// Every setting's current value as text, phone numbers by their ports; secrets as
// <secret> unless shown.
QList<std::pair<QByteArray, QByteArray>> currentSettings(const SettingsPages& m, bool showSecrets);

// The controls of the pages that hold a setting: its field, the PC page's three modes, the
// phone grid for a phone number; none for a name the table does not know. Like findControl,
// the pages hand out their controls also when they are looked at only.
QList<Control*> settingControls(const SettingsPages& m, const QByteArray& name);

// Whether a name is one that `set` knows (a phone port need not exist yet).
bool isSettingName(const QByteArray& name);
bool isSecretSetting(const QByteArray& name);

// Changes one setting as the operator would: choices and flags run their option rules.
// False with the reason when the name or value is not taken. A secret given as its printed
// mask (<secret>) keeps the one the settings have, said in *kept when given; with none to
// keep it is refused.
bool applySetting(SettingsPages& m, const QByteArray& name, const QByteArray& value, QString* error,
                  QString* kept = nullptr);
