#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "writer/import_choice.h"
#include "writer/script_file.h"
#include "writer/script_reader.h"
#include "writer/script_secrets.h"
#include "writer/script_writer.h"
#include "writer/setting_names.h"

namespace {

// Only what a complete read of this connection brought is worth writing out or changing.
bool readFirst(const TF_zorv_config_main& m) {
    if (F_Connection->readComplete()) {
        return true;
    }
    messageBox(m.Msg_Read_First, "Warning", MsgIcon::Warning);
    return false;
}

// A configuration script file to write or read; never the language file, which a script
// would overwrite or which no setting would take.
QString chooseScriptFile(const TF_zorv_config_main& m, FileDialogMode mode,
                         const QByteArray& caption, const QString& suggested) {
    const QString path = chooseFile(mode, caption, suggested);
    if (!path.isEmpty() && QFileInfo(path).fileName() == QLatin1String("language.cfg")) {
        messageBox(m.Msg_Language_File_Chosen, "Warning", MsgIcon::Warning);
        return QString();
    }
    return path;
}

}  // namespace

void TF_zorv_config_main::export1Click() {
    if (!readFirst(*this)) {
        return;
    }
    const QString path = chooseScriptFile(*this, FileDialogMode::Save, export1.caption(),
                                          QStringLiteral("gateway.cfg"));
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
        return;
    }
    messageBox(QByteArray(Msg_Exported).replace("%1", toCp949(path)), "OK",
               MsgIcon::Information);
}

void TF_zorv_config_main::import1Click() {
    if (!readFirst(*this)) {
        return;
    }
    const QString path = chooseScriptFile(*this, FileDialogMode::Open, import1.caption(), QString());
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
    const SettingValues inWindow = currentSettings(*this, true);
    const QList<UnplacedLine> unplaced = readConfigurationScript(file.script);
    const SettingValues inFile = currentSettings(*this, true);
    // The window keeps what it holds until the operator has chosen what to take.
    readConfigurationScript(joinScriptLines(before));
    if (!unplaced.isEmpty()) {
        // A file the window cannot take whole changes nothing.
        QByteArray text = Msg_Import_Refused;
        for (const UnplacedLine& line : unplaced) {
            text += "\r" + QByteArray::number(file.numbers.value(line.number - 1, line.number)) +
                    ": " + maskSecretLine(line.text);
        }
        messageBox(text, "Warning", MsgIcon::Warning);
        return;
    }
    chooseImportedSettings(*this, changedSettings(inWindow, inFile));
}
