#pragma once

#include <QByteArray>
#include <QString>

enum class FileDialogMode { Open, Save };

// Asks the operator for a file to read or write. The view implements it with a real dialog;
// tests script it.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path; empty when the operator cancelled. `suggested` is the file's name to
    // save under, or the folder an open starts in (none: where the last one was).
    virtual QString choose(FileDialogMode mode, const QByteArray& caption,
                           const QString& suggested) = 0;
};

// Installs the service every file question goes through; nullptr restores the fallback,
// which answers as a cancel.
void setFileDialogService(FileDialogService* service);

QString chooseFile(FileDialogMode mode, const QByteArray& caption, const QString& suggested);
