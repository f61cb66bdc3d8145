#include <QFile>
#include <QSaveFile>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "writer/script_file.h"
#include "writer/script_reader.h"
#include "writer/script_secrets.h"
#include "writer/script_writer.h"
#include "writer/unified_diff.h"

namespace {

// Only what a complete read of this connection brought is worth writing out or changing.
bool readFirst(const TF_zorv_config_main& m) {
    if (F_Connection->readComplete()) {
        return true;
    }
    messageBox(m.Msg_Read_First, "Warning", MsgIcon::Warning);
    return false;
}

}  // namespace

void TF_zorv_config_main::export1Click() {
    if (!readFirst(*this)) {
        return;
    }
    const QString path =
        chooseFile(FileDialogMode::Save, export1.caption(), QStringLiteral("gateway.cfg"));
    if (path.isEmpty()) {
        return;
    }
    // The file holds the secrets, so that it restores the gateway: only its owner may read it.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(scriptFileHeader(*this, QDateTime::currentDateTimeUtc()) +
                                    joinScriptLines(configurationScript(*this))) >= 0 &&
                         file.commit();
    if (!written) {
        messageBox(QFile::encodeName(path) + ": " + file.errorString().toLocal8Bit(), "Error",
                   MsgIcon::Error);
    }
}

void TF_zorv_config_main::import1Click() {
    if (!readFirst(*this)) {
        return;
    }
    const QString path = chooseFile(FileDialogMode::Open, import1.caption(), QString());
    if (path.isEmpty()) {
        return;
    }
    ScriptFile file;
    QString error;
    if (!readScriptFile(path, &file, &error)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
        return;
    }
    const QList<QByteArray> before = configurationScript(*this);
    const QList<UnplacedLine> unplaced = readConfigurationScript(file.script);
    if (!unplaced.isEmpty()) {
        // A file the window cannot take whole changes nothing.
        readConfigurationScript(joinScriptLines(before));
        QByteArray text = Msg_Import_Refused;
        for (const UnplacedLine& line : unplaced) {
            text += "\r" + QByteArray::number(file.numbers.value(line.number - 1, line.number)) +
                    ": " + maskSecretLine(line.text);
        }
        messageBox(text, "Warning", MsgIcon::Warning);
        return;
    }
    const QByteArray changes = unifiedDiff(before, configurationScript(*this), "gateway",
                                           QFile::encodeName(path), maskSecretLine);
    messageBox(changes.isEmpty() ? Msg_Import_Same : Msg_Import_Changes + "\r" + changes, "OK",
               MsgIcon::Information);
}
