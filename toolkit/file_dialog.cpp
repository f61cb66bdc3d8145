#include "toolkit/file_dialog.h"

namespace {

FileDialogService* current = nullptr;

}  // namespace

void setFileDialogService(FileDialogService* service) {
    current = service;
}

QString chooseFile(FileDialogMode mode, const QByteArray& caption, const QString& suggested) {
    return current ? current->choose(mode, caption, suggested) : QString();
}
