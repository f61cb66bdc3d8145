#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <stdexcept>

#include "app/U_zorv_config_main.h"
#include "app/language_table.h"
#include "i18n/language_texts.h"
#include "runtime/regular_file.h"
#include "toolkit/text_codec.h"

namespace {

const char* const kFileName = "language.cfg";
// Far beyond any language file; a larger one is refused instead of filling memory.
constexpr qint64 kFileLimit = 1024 * 1024;

// A failure of the language file, reported with the system's text.
class LanguageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QFile& file) {
    throw LanguageFileError(file.errorString().toLocal8Bit().toStdString());
}

// Whether anything at all (a file, a directory, a link even to nothing) has the name.
bool nameTaken(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

// Writes the default file where no file or link of that name exists; never through a link.
void writeDefaultFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(file);
    }
    for (const QByteArray& line : defaultLanguageFile()) {
        if (file.write(line + "\r\n") != line.size() + 2) {
            fail(file);
        }
    }
    if (!file.flush()) {
        fail(file);
    }
}

QByteArray readLanguageFile(const QString& path) {
    QByteArray bytes;
    QByteArray error;
    if (!readRegularFile(path, kFileLimit, &bytes, &error)) {
        throw LanguageFileError(error.toStdString());
    }
    return bytes;
}

// Editors elsewhere save the file as UTF-8, with or without a byte-order mark. Such a file
// (valid UTF-8, holding text beyond ASCII that CP949 can hold) is taken as UTF-8 and kept in
// CP949 as every text of the windows is; any other file is CP949 as it stands.
QByteArray asCp949(const QByteArray& bytes) {
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return bytes;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return bytes;
    }
    const QByteArray converted = toCp949(text);
    return fromCp949(converted) == text ? converted : bytes;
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

// The value of the file's last "Language" line; empty when it has none.
QByteArray languageOf(const QByteArray& text) {
    QByteArray language;
    for (const QByteArray& line : splitLines(text)) {
        const int p = F_zorv_config_main->get_Configuration_Equals(line);
        if (p > 0 && trimControlBytes(line.left(p - 2)) == "Language") {
            language = trimControlBytes(line.mid(p - 1));
        }
    }
    return language;
}

}  // namespace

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
    if (!nameTaken(path)) {
        writeDefaultFile(path);
    }
    const QByteArray text = asCp949(readLanguageFile(path));
    // The utility's additions speak the file's language: Korean unless the file names
    // another one, when they keep their built-in English.
    const QByteArray language = languageOf(text);
    if (language.isEmpty() || language == "ko") {
        applyKoreanDefaults();
    }
    applyLanguageText(text);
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
                for (const LanguageTarget& target : entry.targets + entry.addedTargets) {
                    target.assign(value);
                }
                break;
            }
        }
    }
}
