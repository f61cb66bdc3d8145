#pragma once

#include <QByteArray>
#include <QList>

class Control;
class TabSheet;
class TF_zorv_config_main;

// How the pages name and show the settings that zorv-cli names (wan.ip, phone.0/0, ...).

// The setting's name as the pages caption it, in the window's language: the page, then the
// caption beside the field ("WAN - IP 주소").
QByteArray shownSettingName(const TF_zorv_config_main& m, const QByteArray& name);

// The same name in Korean and in English, from the language table, whatever language the
// window speaks: what a search matches besides the shown name.
QList<QByteArray> settingNamesInBothLanguages(const TF_zorv_config_main& m, const QByteArray& name);

// The captions of the groups around the setting's field (" Gatekeeper "), as they stand and
// in both languages: a search finds a setting by its group too.
QList<QByteArray> settingGroupNames(const TF_zorv_config_main& m, const QByteArray& name);

// A value as the pages show it: choices by their captions, flags as on and off, passwords
// masked, an empty value said so.
QByteArray shownSettingValue(const TF_zorv_config_main& m, const QByteArray& name,
                             const QByteArray& value);

// What the setting is, in the window's language (CP949).
QByteArray settingDescription(const QByteArray& name);

// The page that shows a setting; nullptr for a name the table does not know.
TabSheet* settingPage(TF_zorv_config_main& m, const QByteArray& name);

// Gives every setting's field (and the caption beside it) its description as its tip.
void describeSettingFields(TF_zorv_config_main& m);
