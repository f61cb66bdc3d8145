/*
 * Compares two lists of settings and lets the operator pick which differing values enter the
 * window. The rows from changedSettings are turned into table cells for display only; what gets
 * applied is the unmasked fileValue of the row at the same index. Refusals are gathered and
 * reported together after the loop.
 */
#include "app/import_choice.h"

#include "app/U_zorv_config_main.h"
#include "app/setting_titles.h"
#include "configuration/setting_names.h"
#include "toolkit/message_box.h"
#include "toolkit/row_choice.h"
#include "toolkit/text_codec.h"

QList<ImportRow> changedSettings(const SettingValues& window, const SettingValues& file) {
    // A name that is absent gives an empty value, so a setting missing on one side and empty on
    // the other is no difference. If a name occurs twice, its first value counts.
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
    // The window's order comes first; names found only in the file follow in the file's order.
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
    return {shownSettingName(m, row.name), shownSettingValue(m, row.name, row.windowValue),
            shownSettingValue(m, row.name, row.fileValue)};
}

void chooseImportedSettings(TF_zorv_config_main& m, const QList<ImportRow>& rows) {
    chooseImportedSettings(m, rows, m.Msg_In_Window);
}

void chooseImportedSettings(TF_zorv_config_main& m, const QList<ImportRow>& rows,
                            const QByteArray& windowHeading) {
    if (rows.isEmpty()) {
        messageBox(m.Msg_Import_Same, "OK", MsgIcon::Information);
        return;
    }
    RowChoice choice{m.Msg_Import_Title,
                     m.Msg_Import_Changes,
                     {m.Msg_Setting, windowHeading, m.Msg_In_File},
                     {}};
    for (const ImportRow& row : rows) {
        choice.rows.append(importRowCells(m, row));
    }
    QList<bool> ticked;
    if (chooseRows(choice, &ticked) != RowAnswer::Taken) {
        return;
    }
    QByteArray refused;
    int taken = 0;
    for (int i = 0; i < rows.size(); ++i) {
        QString error;
        // An index beyond the end of ticked reads as false, so such a row is not taken.
        if (!ticked.value(i)) {
            continue;
        }
        // A refused setting does not stop the rest: of three ticked rows with one refused, the
        // warning names that one and the message after it counts 2.
        if (applySetting(m, rows[i].name, rows[i].fileValue, &error)) {
            ++taken;
        } else {
            refused += "\r" + toCp949(error);
        }
    }
    if (!refused.isEmpty()) {
        messageBox(m.Msg_Import_Refused + refused, "Warning", MsgIcon::Warning);
    }
    // The window holds them now, the gateway not yet.
    if (taken > 0) {
        messageBox(QByteArray(m.Msg_Imported_Not_Saved).replace("%1", QByteArray::number(taken)),
                   "OK", MsgIcon::Information);
    }
}
