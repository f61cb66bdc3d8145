/*
 * Asks the user to tick rows of a table, in a modal dialog built afresh for each call. Every row
 * starts ticked. The caller's list is rewritten only when the answer is Taken, with one entry per
 * row in the table's order; after Other or Cancelled it is left as it was.
 */
#include "view/row_choice_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"
#include "view/widget_factory.h"

RowAnswer RowChoiceDialog::choose(const RowChoice& choice, QList<bool>* ticked) {
    QWidget* parent = QApplication::activeWindow();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RowChoice"));
    dialog.setWindowTitle(fromCp949(choice.caption));
    auto* layout = new QVBoxLayout(&dialog);

    auto* text = new QLabel(fromCp949(choice.text), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* table = new QTableWidget(int(choice.rows.size()), int(choice.headings.size()), &dialog);
    table->setObjectName(QStringLiteral("Rows"));
    QStringList headings;
    for (const QByteArray& heading : choice.headings) {
        headings << fromCp949(heading);
    }
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // The values keep a few pixels from the cells' borders.
    table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 6px; }"));
    // A value too long for its column loses its middle, so its start and end stay readable; the
    // tooltip set below holds all of it.
    table->setTextElideMode(Qt::ElideMiddle);
    for (int row = 0; row < choice.rows.size(); ++row) {
        for (int column = 0; column < choice.headings.size(); ++column) {
            // A row with fewer values than there are headings gets empty cells, since value()
            // accepts an index past the end.
            auto* item = new QTableWidgetItem(fromCp949(choice.rows[row].value(column)));
            item->setToolTip(item->text());
            if (column == 0) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            } else {
                item->setFlags(Qt::ItemIsEnabled);
            }
            table->setItem(row, column, item);
        }
    }
    // Column widths are measured from the cells, so this has to follow the loop that fills them;
    // the dialog's width is summed from them below.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);

    const UiTexts& texts = uiTexts();
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(fromCp949(texts.ok), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(fromCp949(texts.cancel), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    setAccelerator(ok, 'O');
    setAccelerator(cancel, 'C');
    ok->setDefault(true);
    bool other = false;
    if (!choice.other.isEmpty()) {
        QPushButton* button =
            buttons->addButton(fromCp949(choice.other), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("Other"));
        // A button with ActionRole makes the box emit neither accepted nor rejected, so this one
        // closes the dialog itself. It ends exec() just as Cancel does, and only the flag tells
        // Other from Cancelled afterwards.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
            other = true;
            dialog.reject();
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // As large as the table wants, never larger than the screen's free area: the table
    // scrolls beyond that.
    int width = table->verticalHeader()->width() + 2 * table->frameWidth() + 24;
    for (int column = 0; column < table->columnCount(); ++column) {
        width += table->columnWidth(column);
    }
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row) {
        height += table->rowHeight(row);
    }
    const QRect area =
        (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    // The label wraps, so its height depends on the width it is asked for. Columns adding up to
    // 300 are raised to 420, which makes the dialog 444 wide; 600 makes it 624.
    const QSize wanted(qMax(width, 420) + 24, height + text->heightForWidth(qMax(width, 420)) +
                                                  buttons->sizeHint().height() + 60);
    // With a free area of 1000 by 800 the dialog opens at 900 by 720 at most, yet can be enlarged
    // to the full area.
    dialog.resize(wanted.boundedTo(area.size() * 9 / 10));
    dialog.setMaximumSize(area.size());

    if (dialog.exec() != QDialog::Accepted) {
        return other ? RowAnswer::Other : RowAnswer::Cancelled;
    }
    ticked->clear();
    for (int row = 0; row < table->rowCount(); ++row) {
        ticked->append(table->item(row, 0)->checkState() == Qt::Checked);
    }
    return RowAnswer::Taken;
}
