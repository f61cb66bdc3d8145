#pragma once

#include "toolkit/file_dialog.h"

// The file-question service of the real windows: a modal QFileDialog.
class FileDialogWindow : public FileDialogService {
public:
    QString choose(FileDialogMode mode, const QByteArray& caption,
                   const QString& suggested) override;
};
