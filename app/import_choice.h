#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

class TF_zorv_config_main;

// One setting whose value in a configuration script file differs from the window's.
struct ImportRow {
    QByteArray name;  // as zorv-cli names it: wan.ip, phone.0/0, ...
    QByteArray windowValue;
    QByteArray fileValue;
};

using SettingValues = QList<std::pair<QByteArray, QByteArray>>;

// The settings that differ between the window and a file, in the order of the settings.
QList<ImportRow> changedSettings(const SettingValues& window, const SettingValues& file);

// The row as the Import table shows it: the setting's name as the pages caption it, the
// window's value and the file's; passwords masked.
QList<QByteArray> importRowCells(const TF_zorv_config_main& m, const ImportRow& row);

// Asks which of the changed settings to take, all ticked at first, and takes the ticked ones
// into the window as the operator's edits; nothing is sent. Says so when nothing differs.
void chooseImportedSettings(TF_zorv_config_main& m, const QList<ImportRow>& rows);
// The same, with the window's column headed otherwise (what the window holds just read).
void chooseImportedSettings(TF_zorv_config_main& m, const QList<ImportRow>& rows,
                            const QByteArray& windowHeading);
