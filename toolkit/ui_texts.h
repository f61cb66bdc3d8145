#pragma once

#include <QByteArray>

// The texts of what the toolkit draws itself: the message boxes' captions and buttons and
// the language of its own dialogs. The language file sets them like any caption; the view
// reads them when it shows a box or a dialog.
struct UiTexts {
    QByteArray ok = "OK";
    QByteArray cancel = "Cancel";
    QByteArray yes = "Yes";
    QByteArray no = "No";
    QByteArray error = "Error";
    QByteArray warning = "Warning";
    QByteArray confirm = "Confirm";
    QByteArray information = "OK";
    // The file dialogs' name for the files they list (configuration scripts, *.cfg).
    QByteArray scriptFiles = "Configuration scripts";
    // A file's size in the file dialogs; %1 is the number.
    QByteArray sizeInBytes = "%1 bytes";
    QByteArray sizeInKilobytes = "%1 KB";
    QByteArray sizeInMegabytes = "%1 MB";
    // A language code such as "ko" or "en"; empty for the system's language.
    QByteArray language;
};

UiTexts& uiTexts();

// The caption a box shows for the caption the program gave it ("Error", "Warning",
// "Confirm", "OK"); any other is shown as it is.
QByteArray shownBoxCaption(const QByteArray& caption);
