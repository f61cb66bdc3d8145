#include "view/file_dialog_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>

#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"
#include "view/toolkit_language.h"

namespace {

// The files as the dialog lists them: never the language file, which is no configuration
// script, and sizes and dates in the window's language rather than the system's.
class ScriptFileList : public QSortFilterProxyModel {
public:
    enum Column { Name, Size, Type, Modified };

    explicit ScriptFileList(const QLocale& locale) : m_locale(locale) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != Size && index.column() != Modified)) {
            return QSortFilterProxyModel::data(index, role);
        }
        const QModelIndex file = mapToSource(index);
        if (index.column() == Modified) {
            return m_locale.toString(files->lastModified(file), QLocale::ShortFormat);
        }
        return files->isDir(file) ? QString() : sizeText(files->size(file));
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // The row belongs to the source model, so the name is read there and not through the
        // proxy.
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return sourceModel()->data(index).toString() != QLatin1String("language.cfg");
    }

private:
    QString sizeText(qint64 bytes) const {
        const UiTexts& texts = uiTexts();
        if (bytes < 1024) {
            return fromCp949(texts.sizeInBytes).arg(m_locale.toString(bytes));
        }
        const bool mega = bytes >= 1024 * 1024;
        const double amount = double(bytes) / (mega ? 1024.0 * 1024.0 : 1024.0);
        return fromCp949(mega ? texts.sizeInMegabytes : texts.sizeInKilobytes)
            .arg(m_locale.toString(amount, 'f', amount < 10 ? 1 : 0));
    }

    QLocale m_locale;
};

// The detailed list's columns as wide as what they show; the dialog widens to show them.
void fitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) {
        return;
    }
    const auto fit = [view, &dialog] {
        int width = 0;
        for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
            view->resizeColumnToContents(column);
            // The header's own text too, with room for the sort mark.
            const int heading = view->header()->sectionSizeHint(column);
            view->setColumnWidth(column, qMax(view->columnWidth(column), heading) + 12);
            width += view->columnWidth(column);
        }
        const int wanted = dialog.width() - view->viewport()->width() + width + 4;
        if (wanted > dialog.width()) {
            dialog.resize(qMin(wanted, dialog.screen()->availableGeometry().width()),
                          dialog.height());
        }
    };
    // The folder is read, and the files' types and sizes found, while the dialog is open: the
    // columns fit again after each change, once the changes of a moment are in.
    auto* again = new QTimer(view);
    again->setSingleShot(true);
    QObject::connect(again, &QTimer::timeout, view, fit);
    const auto fitSoon = [again] { again->start(0); };
    QAbstractItemModel* model = view->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, again, fitSoon);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, again, fitSoon);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, again, fitSoon);
    QObject::connect(model, &QAbstractItemModel::modelReset, again, fitSoon);
    fit();
}

}  // namespace

QString FileDialogWindow::choose(FileDialogMode mode, const QByteArray& caption,
                                 const QString& suggested) {
    useToolkitLanguage();
    QFileDialog dialog(QApplication::activeWindow(), fromCp949(caption));
    // The toolkit's own dialog, so that it follows the language file and hides language.cfg.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QByteArray language = uiTexts().language;
    dialog.setProxyModel(new ScriptFileList(
        language.isEmpty() ? QLocale() : QLocale(QString::fromLatin1(language))));
    // The detailed list: a backup is told by its size and date.
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setNameFilter(fromCp949(uiTexts().scriptFiles) + QStringLiteral(" (*.cfg)"));
    dialog.setDefaultSuffix(QStringLiteral("cfg"));
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(suggested);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!suggested.isEmpty()) {
            dialog.setDirectory(suggested);
        }
    }
    dialog.setObjectName(QStringLiteral("FileDialog"));
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}
