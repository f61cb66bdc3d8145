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
    // Targets the utility added to a key of the default file (the message boxes' buttons):
    // they take the key's Korean text when the file leaves the key out.
    QList<LanguageTarget> addedTargets = {};
};

// The keys with their targets, in order, on the windows that exist now: the 78 of the
// default file, then those of the utility's own additions.
QList<LanguageKey> languageKeys();

// Gives every key that the default file does not list (and every added target) its Korean
// text, before a language file is applied: the utility speaks Korean unless told otherwise.
void applyKoreanDefaults();

// Applies the key lines of a language file's contents to the windows.
void applyLanguageText(const QByteArray& text);
