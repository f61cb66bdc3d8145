#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/U_connection.h"
#include "app/U_zorv_config_main.h"
#include "app/import_choice.h"
#include "app/setting_titles.h"
#include "configuration/backup_file.h"
#include "configuration/backup_folder.h"
#include "configuration/script_file.h"
#include "configuration/setting_names.h"
#include "gateway/script_writer.h"
#include "toolkit/message_box.h"
#include "toolkit/row_choice.h"
#include "toolkit/text_codec.h"

namespace {

using M = TF_zorv_config_main;

// The name zorv-cli gives the gateway of the link in use, for its backup's file name: the
// serial port, or the host and TCP port the connection dialog connected to.
QString targetName(M& m) {
    GatewaySession& s = m.session();
    if (s.linkKind() == LinkKind::Serial) {
        return QStringLiteral("serial:") + QString::fromLocal8Bit(s.serialPort());
    }
    bool number = false;
    const int port = F_Connection->ED_TCP.text().trimmed().toInt(&number);
    return QStringLiteral("tcp:%1:%2")
        .arg(QString::fromLocal8Bit(F_Connection->ED_host.text().trimmed()))
        .arg(number ? port : GatewaySession::kDefaultTcpPort);
}

// A change as the review lists it: the setting's name on the pages, its value as read and
// the new one. Both sides of a password show as a mask, so the new one says it changed.
QList<QByteArray> reviewCells(const M& m, const ImportRow& row) {
    QList<QByteArray> cells = importRowCells(m, row);
    if (isSecretSetting(row.name) && !row.fileValue.isEmpty()) {
        cells[2] += " " + m.Msg_Secret_Changed;
    }
    return cells;
}

}  // namespace

void TF_zorv_config_main::BB_SaveClick() {
    m_session.Status_Mode = false;
    for (;;) {
        const Review review = reviewChanges();
        if (review == Review::Cancel) {
            return;
        }
        if (review == Review::Write) {
            break;
        }
        importScriptFile(backupFolder());
    }
    // A refusal comes back as a failure, with its page, field and box. Once the checks have
    // passed, a file open is written and nothing goes out; a gateway's configuration as read
    // is backed up first, and nothing goes out when it cannot be.
    if (!m_openFile.isEmpty()) {
        m_session.save([this] {
            writeOpenFile();
            return false;
        });
        return;
    }
    if (m_session.save([this] { return backUpGateway(); })) {
        BB_Save.setEnabled(false);
    }
}

TF_zorv_config_main::Review TF_zorv_config_main::reviewChanges() {
    m_history.takeStep();
    const SettingValues now = currentSettings(*this, true);
    const QList<ImportRow> rows = changedSettings(m_readValues, now);
    QByteArray text;
    if (!m_openFile.isEmpty()) {
        // A file needs no restart and keeps no backup: it is the file that changes.
        text = QByteArray(rows.isEmpty() ? Msg_Review_File_Same : Msg_Review_File)
                   .replace("%1", toCp949(m_openFile));
    } else {
        m_backupPath =
            QDir(backupFolder())
                .filePath(backupFileName(targetName(*this), QDateTime::currentDateTimeUtc()));
        text = rows.isEmpty() ? Msg_Review_Same : Msg_Review_Changes + "\n" + Msg_Review_Restart;
        text += "\n" + QByteArray(Msg_Review_Backup).replace("%1", toCp949(m_backupPath));
    }
    RowChoice choice{Msg_Review_Title,
                     text,
                     {Msg_Setting, m_openFile.isEmpty() ? Msg_As_Read : Msg_In_File, Msg_New_Value},
                     {},
                     Msg_Open_Backup};
    for (const ImportRow& row : rows) {
        choice.rows.append(reviewCells(*this, row));
    }
    QList<bool> ticked;
    const RowAnswer answer = chooseRows(choice, &ticked);
    if (answer != RowAnswer::Taken) {
        return answer == RowAnswer::Other ? Review::OpenBackup : Review::Cancel;
    }
    // The dropped changes go back to the values read; what stays must then still hold.
    QList<QByteArray> kept;
    for (int i = 0; i < rows.size(); ++i) {
        if (ticked.value(i)) {
            kept << rows[i].name;
        } else if (rows[i].name.startsWith("phone.")) {
            QString error;
            applySetting(*this, rows[i].name, rows[i].windowValue, &error);
        } else {
            m_history.putBackAsStarted(settingControls(*this, rows[i].name));
        }
    }
    const SettingValues after = currentSettings(*this, true);
    QByteArray lost;
    for (const ImportRow& row : rows) {
        if (kept.contains(row.name) && !after.contains(std::pair(row.name, row.fileValue))) {
            lost += "\n" + shownSettingName(*this, row.name);
        }
    }
    if (!lost.isEmpty()) {
        messageBox(Msg_Review_Not_Kept + lost, "Warning", MsgIcon::Warning);
        return Review::Cancel;
    }
    return Review::Write;
}

bool TF_zorv_config_main::backUpGateway() {
    const QString folder = QFileInfo(m_backupPath).path();
    // A folder of our own, holding secrets: its owner's alone.
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    BackupOutcome outcome;
    QString error;
    if (!writeBackupFile(folder, QFileInfo(m_backupPath).fileName(),
                         scriptFileHeader(*this, m_lastReadTime), m_lastReadScript, SealingKeys(),
                         &outcome, &error)) {
        messageBox(QByteArray(Msg_Backup_Failed).replace("%1", toCp949(error)), "Error",
                   MsgIcon::Error);
        return false;
    }
    return true;
}
