#include <QFile>
#include <functional>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/output_file.h"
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
    QString error;
    if (!writeOutputFile(path,
                         scriptFileHeader(*this, QDateTime::currentDateTimeUtc()) +
                             joinScriptLines(configurationScript(*this)),
                         &error)) {
        messageBox(error.toLocal8Bit(), "Error", MsgIcon::Error);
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
    QList<KeptSecret> kept;
    const QList<UnplacedLine> unplaced = readConfigurationScript(file.script, &kept);
    auto lineOf = [&](int number) {
        return QByteArray::number(file.numbers.value(number - 1, number));
    };
    if (!unplaced.isEmpty()) {
        // A file the window cannot take whole changes nothing.
        readConfigurationScript(joinScriptLines(before));
        messageBox(Msg_Import_Refused + refusedLines(unplaced, lineOf), "Warning",
                   MsgIcon::Warning);
        return;
    }
    QByteArray keptText;
    for (const KeptSecret& k : kept) {
        keptText += "\r" + QByteArray(Msg_Import_Mask_Kept)
                               .replace("%1", lineOf(k.number))
                               .replace("%2", k.setting);
    }
    const QByteArray changes = unifiedDiff(before, configurationScript(*this), "gateway",
                                           QFile::encodeName(path), maskSecretLine);
    messageBox(
        (changes.isEmpty() ? Msg_Import_Same : Msg_Import_Changes + "\r" + changes) + keptText,
        "OK", MsgIcon::Information);
}
