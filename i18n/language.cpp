/*
 * Fills the windows' captions, headings and messages from language.cfg in the current directory.
 * Language_Convert writes the default file first when there is none, then reads the bytes back and
 * hands them to applyLanguageText, which cuts them into lines, splits each at its equals sign and
 * assigns the value to the targets of the matching key. The windows must exist by then, and a file
 * that cannot be read or written ends in an exception.
 */
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "app/U_zorv_config_main.h"
#include "i18n/language_table.h"
#include "platform/text_codec.h"

namespace {

const char* const kFileName = "language.cfg";

// A failure of the language file, reported with the system's text.
class LanguageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QFile& file) {
    throw LanguageFileError(file.errorString().toLocal8Bit().toStdString());
}

// Lines end at CR LF, at a lone LF or at a lone CR.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (b == '\r' || b == '\n') {
            lines.append(line);
            line.clear();
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            line.append(b);
        }
    }
    if (!line.isEmpty()) {
        lines.append(line);
    }
    return lines;
}

}  // namespace

// Gives the position just after the first equals sign, counted from 1, or 0 when there is none or
// nothing follows it. In "OK = X" the sign is at index 3, so the result is 5 and applyLanguageText
// takes left(3) as the key and mid(4) as the value.
int TF_zorv_config_main::get_Configuration_Equals(const QByteArray& line) {
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '=') {
            return static_cast<int>(i) + 2;
        }
    }
    return 0;
}

void TF_zorv_config_main::Language_Convert() {
    const QString directory = QDir::currentPath();
    if (directory.isEmpty()) {
        // The working directory is gone; never fall back to another place.
        throw LanguageFileError("The current directory cannot be determined");
    }
    const QString path = directory + QDir::separator() + QString::fromLatin1(kFileName);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            fail(file);
        }
        for (const QByteArray& line : defaultLanguageFile()) {
            if (file.write(line + "\r\n") != line.size() + 2) {
                fail(file);
            }
        }
        // QFile buffers what is written and close() returns no result, so a full disk has to show
        // here.
        if (!file.flush()) {
            fail(file);
        }
        file.close();
        Language_Convert();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file);
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, even after a failure; only error() tells the two apart.
    if (file.error() != QFileDevice::NoError) {
        fail(file);
    }
    applyLanguageText(bytes);
}

void applyLanguageText(const QByteArray& text) {
    TF_zorv_config_main& m = *F_zorv_config_main;
    const QList<LanguageKey> keys = languageKeys();
    for (const QByteArray& line : splitLines(text)) {
        const int p = m.get_Configuration_Equals(line);
        const QByteArray key = trimControlBytes(line.left(qMax(0, p - 2)));
        const QByteArray value = trimControlBytes(p > 0 ? line.mid(p - 1) : QByteArray());
        if (key.isEmpty()) {
            continue;
        }
        for (const LanguageKey& entry : keys) {
            if (key == entry.key) {
                for (const LanguageTarget& target : entry.targets) {
                    target.assign(value);
                }
                break;
            }
        }
    }
}
