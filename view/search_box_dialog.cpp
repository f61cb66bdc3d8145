/*
 * Runs a modal search in which each change of the text asks the caller's rowsFor for matches and
 * refills the table. The text field keeps the keyboard focus and passes the row-moving keys on to
 * the table. The list of rows and the table are refilled together, so a table row's number is also
 * its index in the list. The answer is the chosen row's key, or an empty one when the dialog is
 * cancelled.
 */
#include "view/search_box_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "toolkit/text_codec.h"

namespace {

// The text typed: Up, Down, Page Up and Page Down go to the table of matches.
class TypedText : public QLineEdit {
public:
    TypedText(QTableWidget* hits, QWidget* parent) : QLineEdit(parent), m_hits(hits) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // The table takes no focus and would not get these keys by itself. Returning here
                // keeps the field from handling them as well.
                QApplication::sendEvent(m_hits, event);
                return;
            default:
                QLineEdit::keyPressEvent(event);
        }
    }

private:
    QTableWidget* m_hits;
};

}  // namespace

QByteArray SearchBoxDialog::ask(const SearchBox& box) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("SearchBox"));
    dialog.setWindowTitle(fromCp949(box.caption));
    auto* layout = new QVBoxLayout(&dialog);

    auto* hits = new QTableWidget(0, int(box.headings.size()), &dialog);
    hits->setObjectName(QStringLiteral("Hits"));
    QStringList headings;
    for (const QByteArray& heading : box.headings) {
        headings << fromCp949(heading);
    }
    hits->setHorizontalHeaderLabels(headings);
    hits->verticalHeader()->hide();
    hits->setSelectionBehavior(QAbstractItemView::SelectRows);
    hits->setSelectionMode(QAbstractItemView::SingleSelection);
    hits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hits->setFocusPolicy(Qt::NoFocus);
    hits->setWordWrap(true);
    hits->horizontalHeader()->setStretchLastSection(true);

    auto* row = new QHBoxLayout;
    auto* prompt = new QLabel(fromCp949(box.prompt), &dialog);
    auto* typed = new TypedText(hits, &dialog);
    typed->setObjectName(QStringLiteral("Typed"));
    prompt->setBuddy(typed);
    row->addWidget(prompt);
    row->addWidget(typed, 1);
    layout->addLayout(row);
    layout->addWidget(hits);

    QList<SearchRow> rows;
    // Captures the locals by reference, which holds because exec() returns before they go out of
    // scope. Setting an item deletes the one it replaces, and a smaller row count drops the
    // surplus rows.
    auto list = [&] {
        rows = box.rowsFor(toCp949(typed->text()));
        hits->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            for (int column = 0; column < hits->columnCount(); ++column) {
                auto* item = new QTableWidgetItem(fromCp949(rows[r].cells.value(column)));
                item->setToolTip(item->text());
                hits->setItem(r, column, item);
            }
        }
        hits->resizeColumnToContents(0);
        hits->resizeColumnToContents(1);
        hits->resizeRowsToContents();
        if (!rows.isEmpty()) {
            hits->selectRow(0);
        }
    };
    QObject::connect(typed, &QLineEdit::textChanged, &dialog, list);
    QByteArray chosen;
    auto open = [&] {
        // With no matches the current row is -1, so Enter does nothing and the dialog stays open.
        const int r = hits->currentRow();
        if (r >= 0 && r < rows.size()) {
            chosen = rows[r].key;
            dialog.accept();
        }
    };
    QObject::connect(typed, &QLineEdit::returnPressed, &dialog, open);
    QObject::connect(hits, &QTableWidget::cellDoubleClicked, &dialog, open);
    // textChanged fires only on a change, so the first list, for the text still empty, is filled
    // here.
    list();
    dialog.resize(720, 380);
    typed->setFocus();
    dialog.exec();
    return chosen;
}
