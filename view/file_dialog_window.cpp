#include "view/file_dialog_window.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/text_codec.h"

QString FileDialogWindow::choose(FileDialogMode mode, const QByteArray& caption,
                                 const QString& suggested) {
    const QString filter = QStringLiteral("Configuration scripts (*.cfg *.txt);;All files (*)");
    QWidget* parent = QApplication::activeWindow();
    return mode == FileDialogMode::Save
               ? QFileDialog::getSaveFileName(parent, fromCp949(caption), suggested, filter)
               : QFileDialog::getOpenFileName(parent, fromCp949(caption), suggested, filter);
}
