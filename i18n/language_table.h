#pragma once

#include <QByteArray>
#include <QList>

class Control;
class RadioGroup;
class StringGrid;

// Where a language value goes: a caption, a radio group item, a grid heading or a message.
struct LanguageTarget {
    Control* caption = nullptr;
    RadioGroup* group = nullptr;
    int item = -1;
    StringGrid* grid = nullptr;
    int column = -1;
    QByteArray* message = nullptr;

    void assign(const QByteArray& value) const;
};

struct LanguageKey {
    const char* key;
    QList<LanguageTarget> targets;
};

// The keys with their targets, in order, on the windows that exist now: the 78 of the
// default file, then those of the utility's own safeguards.
QList<LanguageKey> languageKeys();

// The file written when none exists: 102 lines in CP949.
QList<QByteArray> defaultLanguageFile();

// Applies the key lines of a language file's contents to the windows.
void applyLanguageText(const QByteArray& text);
