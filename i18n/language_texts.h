#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The languages the utility carries texts for.
enum class Language { Korean, English };

// One key of the language table with its texts. The table's order is the order a language
// file lists the keys in; a group is a run of keys under one comment line.
struct LanguageText {
    const char* group;    // the comment line above the group, "# Button"
    const char* key;      // as written before the "=" of a language file line
    const char* korean;   // UTF-8 in the source
    const char* english;  // UTF-8 in the source
    // One of the 78 lines of the file written on the first start. Those keep their built-in
    // captions (and empty messages) when a language file leaves them out; every other key
    // takes its Korean text then.
    bool inDefaultFile;
};

const QList<LanguageText>& languageTexts();

// The text of a key in a language, in CP949 as the windows keep their texts; empty for a
// key the table does not hold.
QByteArray languageText(const QByteArray& key, Language language);

// The file written when none exists: 102 lines in CP949.
QList<QByteArray> defaultLanguageFile();

// A complete language file: every key of the table in its order, a comment line heading each
// group and an empty line after it, in CP949.
QList<QByteArray> completeLanguageFile(Language language);

// Writes completeLanguageFile() with CR LF line ends; false with the reason when it cannot.
bool writeLanguageFile(Language language, const QString& path, QString* error);
