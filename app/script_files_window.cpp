#include <QFile>
#include <QFileInfo>
#include <functional>

#include "app/U_zorv_config_main.h"
#include "app/import_choice.h"
#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/setting_names.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "toolkit/file_dialog.h"
#include "toolkit/message_box.h"
#include "toolkit/text_codec.h"

namespace {

// Only what a complete read of this connection (or a file opened) brought is worth writing
// out or changing.
bool readFirst(TF_zorv_config_main& m) {
    if (m.session().readComplete() || !m.openFile().isEmpty()) {
        return true;
    }
    messageBox(m.Msg_Read_First, "Warning", MsgIcon::Warning);
    return false;
}

// The refused lines, each cut short and at most a screenful of them: a file of any size
// gives a box that fits.
constexpr int kMostListedLines = 10;
constexpr qsizetype kLongestListedLine = 100;

QByteArray refusedLines(const QList<UnplacedLine>& unplaced,
                        const std::function<QByteArray(int)>& lineOf) {
    const TF_zorv_config_main& m = *F_zorv_config_main;
    QByteArray text;
    for (int i = 0; i < unplaced.size() && i < kMostListedLines; ++i) {
        const UnplacedLine& line = unplaced[i];
        const QByteArray shown = maskSecretLine(line.text);
        text +=
            "\r" + lineOf(line.number) + ": " +
            (shown.size() > kLongestListedLine ? shown.left(kLongestListedLine) + "..." : shown);
        if (line.maskWithoutValue) {
            text += " " + m.Msg_Import_Mask_Refused;
        }
    }
    if (unplaced.size() > kMostListedLines) {
        text += "\r" + QByteArray(m.Msg_Import_More_Lines)
                           .replace("%1", QByteArray::number(unplaced.size() - kMostListedLines));
    }
    return text;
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

// The file's sealed passwords opened with the identity ZORV_IDENTITY names, or else one the
// operator chooses; false, with the lines that stay sealed told, when any does not open: a
// sealed value is never a password.
bool openSealedPasswords(const TF_zorv_config_main& m, ScriptFile& file) {
    if (openSealedScript(file.script, SealingKeys()).sealed.isEmpty()) {
        return true;
    }
    QString path = qEnvironmentVariable("ZORV_IDENTITY");
    if (path.isEmpty()) {
        path = chooseFile(FileDialogMode::Open, m.Msg_Import_Identity, QString());
    }
    Identity identity;
    QString error;
    QString warning;
    if (!path.isEmpty() && !readIdentityFile(path, &identity, &error, &warning)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
        return false;
    }
    const OpenedScript opened = openSealedScript(file.script, SealingKeys(identity));
    if (opened.allOpened()) {
        file.script = opened.script;
        return true;
    }
    QByteArray text = m.Msg_Import_Sealed;
    const QList<QByteArray> lines = file.script.split('\n');
    for (const SealedLine& s : opened.sealed) {
        if (s.reading != SealedReading::Opened) {
            text += "\r" + QByteArray::number(file.numbers.value(s.number - 1, s.number)) + ": " +
                    maskSecretLine(lines.value(s.number - 1));
        }
    }
    messageBox(text, "Warning", MsgIcon::Warning);
    return false;
}

// A script file chosen to read, its sealed passwords opened; false, with its box, when it
// cannot be read.
bool readChosenScript(const TF_zorv_config_main& m, const QString& path, ScriptFile* file) {
    QString error;
    if (!readScriptFile(path, file, &error)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
        return false;
    }
    return openSealedPasswords(m, *file);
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
    // The file holds the secrets, so that it restores the gateway: only its owner may read
    // it, and in a folder that seals its backups they are sealed.
    QString error;
    BackupOutcome written;
    const QFileInfo where(path);
    if (!writeBackupFile(where.path(), where.fileName(),
                         scriptFileHeader(*this, QDateTime::currentDateTimeUtc()),
                         configurationScript(*this), SealingKeys(), &written, &error)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
        return;
    }
    messageBox(QByteArray(Msg_Exported).replace("%1", toCp949(path)), "OK", MsgIcon::Information);
}

void TF_zorv_config_main::import1Click() {
    importScriptFile(QString());
}

void TF_zorv_config_main::importScriptFile(const QString& folder) {
    if (!readFirst(*this)) {
        return;
    }
    const QString path = chooseScriptFile(*this, FileDialogMode::Open, import1.caption(), folder);
    if (path.isEmpty()) {
        return;
    }
    ScriptFile file;
    if (!readChosenScript(*this, path, &file)) {
        return;
    }
    const QList<QByteArray> before = configurationScript(*this);
    const SettingValues inWindow = currentSettings(*this, true);
    QList<KeptSecret> kept;
    const QList<UnplacedLine> unplaced = readConfigurationScript(*this, file.script, &kept);
    const SettingValues inFile = currentSettings(*this, true);
    // The window keeps what it holds until the operator has chosen what to take.
    readConfigurationScript(*this, joinScriptLines(before));
    auto lineOf = [&](int number) {
        return QByteArray::number(file.numbers.value(number - 1, number));
    };
    if (!unplaced.isEmpty()) {
        // A file the window cannot take whole changes nothing.
        messageBox(Msg_Import_Refused + refusedLines(unplaced, lineOf), "Warning",
                   MsgIcon::Warning);
        return;
    }
    if (!kept.isEmpty()) {
        // A mask stands for the password the window has; say so before the choice.
        QByteArray keptText = toCp949(path);
        for (const KeptSecret& k : kept) {
            // Named as the window names it: the group the field is in, and its label.
            const QByteArray name =
                k.label->parentControl()->caption().trimmed() + " " + k.label->caption().trimmed();
            keptText += "\r" + QByteArray(Msg_Import_Mask_Kept)
                                   .replace("%1", lineOf(k.number))
                                   .replace("%2", name);
        }
        messageBox(keptText, "OK", MsgIcon::Information);
    }
    chooseImportedSettings(*this, changedSettings(inWindow, inFile));
}

void TF_zorv_config_main::open1Click() {
    const QString path = chooseScriptFile(*this, FileDialogMode::Open, open1.caption(), QString());
    if (!path.isEmpty()) {
        openScriptFile(path);
    }
}

void TF_zorv_config_main::openScriptFile(const QString& path) {
    if (m_session.linkOpen()) {
        messageBox(Msg_Disconnect_First, "Warning", MsgIcon::Warning);
        return;
    }
    if (hasUnsavedEdits() &&
        messageBox(withUnsavedNote(Msg_Open_Question), "Confirm", MsgIcon::Question,
                   MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes) {
        return;
    }
    ScriptFile file;
    if (!readChosenScript(*this, path, &file)) {
        return;
    }
    // Tried on pages of its own first: a file the pages cannot take whole changes nothing.
    SettingsPages trial;
    const QList<UnplacedLine> unplaced = readConfigurationScript(trial, file.script);
    if (!unplaced.isEmpty()) {
        messageBox(
            Msg_Import_Refused +
                refusedLines(unplaced,
                             [&](int number) {
                                 return QByteArray::number(file.numbers.value(number - 1, number));
                             }),
            "Warning", MsgIcon::Warning);
        return;
    }
    forgetPages();
    m_fileValues.clear();
    readConfigurationScript(*this, file.script);
    L_model.setCaption(file.header.model);
    L_version.setCaption(file.header.version);
    m_openFile = path;
    m_lastReadTime = file.header.read.isValid() ? file.header.read : QDateTime::currentDateTime();
    P_main.hide();
    BB_Save.setEnabled(true);
    L_Last_Read.setCaption(QByteArray(Msg_File_Open).replace("%1", toCp949(path)));
    L_Last_Read.show();
    rememberPages();
}

void TF_zorv_config_main::writeOpenFile() {
    // Written as Export writes: only its owner may read it, and in a folder that seals its
    // backups the secrets are sealed.
    QString error;
    BackupOutcome written;
    const QFileInfo where(m_openFile);
    if (!writeBackupFile(where.path(), where.fileName(), scriptFileHeader(*this, m_lastReadTime),
                         configurationScript(*this), SealingKeys(), &written, &error)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
        return;
    }
    rememberPages();
    messageBox(QByteArray(Msg_Exported).replace("%1", toCp949(m_openFile)), "OK",
               MsgIcon::Information);
}
