#pragma once

#include <QByteArray>
#include <QList>

class Control;
class TF_zorv_config_main;

// The settings a typed text finds, best first, by zorv-cli's name (h323.id) or by the name
// the pages give it in Korean or in English, in whole or in part: a name typed as it stands
// comes first, then the names it begins, then those with a word it begins, then those that
// hold it anywhere (blanks left out). Nothing for an empty text.
QList<QByteArray> findSettings(const TF_zorv_config_main& m, const QByteArray& typed);

// Where the keyboard goes to change a setting: its field, or, while the current choices
// hide or disable the field, the choice that brings it; nullptr when nothing does.
Control* settingFocus(TF_zorv_config_main& m, const QByteArray& name);

// Brings the setting's page forward and gives the keyboard to it.
void openSetting(TF_zorv_config_main& m, const QByteArray& name);
