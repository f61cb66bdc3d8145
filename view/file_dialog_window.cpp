#include "view/file_dialog_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"
#include "view/toolkit_language.h"

namespace {

// The language file is never offered as a configuration script.
class NoLanguageFile : public QSortFilterProxyModel {
protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return sourceModel()->data(index).toString() != QLatin1String("language.cfg");
    }
};

}  // namespace

QString FileDialogWindow::choose(FileDialogMode mode, const QByteArray& caption,
                                 const QString& suggested) {
    useToolkitLanguage();
    QFileDialog dialog(QApplication::activeWindow(), fromCp949(caption));
    // The toolkit's own dialog, so that it follows the language file and hides language.cfg.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new NoLanguageFile);
    dialog.setNameFilter(fromCp949(uiTexts().scriptFiles) + QStringLiteral(" (*.cfg)"));
    dialog.setDefaultSuffix(QStringLiteral("cfg"));
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(suggested);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setObjectName(QStringLiteral("FileDialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}
